// The writer's protocol control: control messages it queues, the reader's
// events it answers, the peer's acknowledgements and bandwidth requests.
#include "server/chunks/chunk_writer.h"

#include "core/memory/mem_alloc.h"

namespace vxm {

namespace {

// Floor for a bandwidth request: a peer that asks for 200 gets a window of 1000.
constexpr uint32_t kMinPeerWindow = 1000;

uint32_t ReadBigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

// Matches ChunkSource, with the writer as context. Messages in controlQueue_ go before those in
// userControlQueue_; when both are empty it returns null and leaves the outputs untouched.
StreamMessage* ChunkWriter::NextControlMessage(void* context, int32_t, uint32_t* streamId, uint32_t* time) {
  ChunkWriter* writer = static_cast<ChunkWriter*>(context);
  StreamMessage* message = writer->controlQueue_.TakeHead();
  if (!message) message = writer->userControlQueue_.TakeHead();
  if (message) {
    *streamId = message->StreamId();
    *time = message->Timestamp();
  }
  return message;
}

// Sends the value as four big-endian bytes, so 4096 becomes 00 00 10 00. The message is built
// before lock_ is taken and belongs to the queue afterwards. If memory runs out, nothing is
// queued.
void ChunkWriter::QueueControl(uint8_t type, uint32_t value) {
  StreamMessage* message = StreamMessage::New();
  if (!message) return;
  uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                      static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  message->SetType(type);
  if (!message->Append(bytes, 4)) {
    StreamMessage::Dispose(message);
    return;
  }
  std::lock_guard<std::recursive_mutex> hold(lock_);
  controlQueue_.Append(message);
}

// chunkSize_ stays as it is here and changes in OnControlSent, so chunks sent ahead of this
// message keep the old size.
void ChunkWriter::SendChunkSize(uint32_t size) { QueueControl(kMsgSetChunkSize, size); }
void ChunkWriter::SendWindowSize(uint32_t size) { QueueControl(kMsgWindowSize, size); }

void ChunkWriter::SendUserControl(const uint8_t* bytes, uint32_t count) {
  StreamMessage* message = StreamMessage::New();
  if (!message) return;
  message->SetType(kMsgUserControl);
  if (!message->Append(bytes, count)) {
    StreamMessage::Dispose(message);
    return;
  }
  std::lock_guard<std::recursive_mutex> hold(lock_);
  userControlQueue_.Append(message);
}

// Takes over the message. The new chunk size must not apply earlier, because the receiver switches
// when it has read this message.
void ChunkWriter::OnControlSent(StreamMessage* message) {
  if (message->Type() == kMsgSetChunkSize) {
    chunkSize_ = static_cast<int32_t>(ReadBigEndian32(message->data));
  } else if (message->Type() == kMsgAcknowledgement) {
    acknowledgementPending_ = false;
  }
  StreamMessage::Dispose(message);
}

// The argument is a message for events 1, 2 and 9 but the handshake block for event 7. Event 1
// hands its message to controlQueue_; events 2 and 9 only read theirs.
bool ChunkWriter::Notify(int event, void* argument, int32_t value) {
  StreamMessage* message = static_cast<StreamMessage*>(argument);
  switch (event) {
    case 1: {
      if (!message) return true;
      message->SetType(kMsgAcknowledgement);
      std::lock_guard<std::recursive_mutex> hold(lock_);
      controlQueue_.Append(message);
      acknowledgementPending_ = true;
      return true;
    }
    case 2:
      if (message) OnAcknowledgement(ReadBigEndian32(message->data));
      return true;
    case 6:
      return static_cast<uint8_t>(value) >= kProtocolVersion;
    case 7:
      OnPeerHandshake(static_cast<const uint8_t*>(argument), static_cast<uint32_t>(value));
      return true;
    case 8:
    case 10:
      return true;
    case 9:
      if (message) SetPeerBandwidth(static_cast<int32_t>(ReadBigEndian32(message->data)), message->data[4]);
      return true;
    default:
      return false;
  }
}

// Keeps an echo built from the peer's block, not the caller's buffer. If allocation fails, an
// earlier echo stays in place.
void ChunkWriter::OnPeerHandshake(const uint8_t* block, uint32_t duration) {
  if (!block) return;
  uint8_t* echo = static_cast<uint8_t*>(MemAlloc(kHandshakeBlockSize));
  if (!echo) return;
  BuildEchoBlock(echo, block, duration);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  MemFree(peerBlock_);
  peerBlock_ = echo;
}

// Works out sendLimit_, a position on the same scale as sent_, from the bytes still outstanding
// and from how fast data went out since the last acknowledgement.
void ChunkWriter::OnAcknowledgement(uint32_t value) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  uint32_t now = clock_();
  // Taken before a restart can lower sent_.
  int64_t sentSince = static_cast<int64_t>(sent_ - sentAtLastAcknowledgement_);
  sentAtLastAcknowledgement_ = sent_;
  if (value < peerAcknowledged_) {
    // The peer's counter restarted: restart ours from the same point.
    uint64_t restart = peerAcknowledged_ <= sent_ ? peerAcknowledged_ : sent_;
    // If 5000 was acknowledged, 5600 sent and the new value is 300, sent_ becomes 600 and 300
    // bytes count as outstanding. The cap at sent_ keeps the unsigned subtraction from wrapping.
    sent_ -= restart;
    sentAtLastAcknowledgement_ = sent_;
    sendLimit_ = 0;
  }
  peerAcknowledged_ = value;

  int64_t window = window_;
  // Negative when more than a window is outstanding; limit then stays 0 and sendLimit_ equals
  // sent_.
  int64_t room = int64_t{peerAcknowledged_} - static_cast<int64_t>(sent_) + window;
  uint32_t elapsed = (now - lastAcknowledgementTime_) & 0x7FFFFFFF;  // the movie clock has 31 bits
  int64_t allowed = static_cast<int64_t>(uint64_t{window_} * elapsed / 1000);
  lastAcknowledgementTime_ = now;
  int64_t excess = sentSince > allowed ? sentSince - allowed : 0;
  int64_t limit = 0;
  if (room >= 0) {
    // The larger bound wins. With window 1000 and room 700, byRoom is 201; if 800 bytes went out
    // in 500 ms, 500 were allowed, so the excess is 300 and byRate is 700. With sent_ at 5600 the
    // limit is 6300.
    int64_t byRoom = room - (window >> 1) + 1;
    int64_t byRate = window - excess;
    limit = byRoom > byRate ? byRoom : byRate;
  }
  int64_t absolute = limit + static_cast<int64_t>(sent_);
  sendLimit_ = absolute > 0 ? static_cast<uint64_t>(absolute) : 0;
}

// Type 0 sets the window and type 1 can only lower it: from 5000, a request for 8000 takes effect
// with type 0 but not with type 1. Other types act like type 0 if the last 0 or 1 was a 0, and
// otherwise do nothing.
void ChunkWriter::SetPeerBandwidth(int32_t value, uint8_t limitType) {
  if (value <= 0) return;
  uint32_t requested = static_cast<uint32_t>(value) < kMinPeerWindow ? kMinPeerWindow : static_cast<uint32_t>(value);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  uint32_t old = window_;
  if (limitType == 0 || limitType == 1) {
    lastLimitHard_ = limitType == 0;
    if (limitType == 0 || requested < old) window_ = requested;
  } else if (lastLimitHard_ && requested != old) {
    window_ = requested;
  }
  if (window_ != old) {
    sendLimit_ += window_;
    // QueueControl locks again, which works because lock_ is recursive.
    SendWindowSize(window_);
  }
}

}  // namespace vxm
