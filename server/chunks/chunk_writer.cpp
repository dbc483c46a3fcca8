/*
 * Drives all output from Pump, one resumable step per call. In handshakeState_ 1 it sends the
 * client's blocks, in 2 it waits for the peer's block and echoes it, and after that it sends
 * chunks: ScheduleNext picks a channel, StartChunk chooses the header and FinishChunk accounts for
 * the payload. stageDone_ and stageWanted_ carry the position within the current piece from call
 * to call, so the output may accept any part of it. The lock is recursive because locked methods
 * call one another, as the destructor calls Reset.
 */
#include "server/chunks/chunk_writer.h"

#include "core/memory/mem_alloc.h"

namespace vxm {

namespace {

constexpr uint32_t kClientBlocksSize = 1 + kHandshakeBlockSize;  // C0 and C1
constexpr uint32_t kAudioChunkSize = 1024;

}  // namespace

ChunkWriter::ChunkWriter(ClockFunction clock) : clock_(clock) {
  lastAcknowledgementTime_ = clock_();
  ChunkChannel* control = ChunkChannel::Create(kControlChunkStream, &ChunkWriter::NextControlMessage, this);
  if (control) AddChannel(control, kShareControl, 0);
  control_ = control;
}

ChunkWriter::~ChunkWriter() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Removing a closed channel can queue an abort message, so this runs before Reset, which empties
  // the control queues.
  RemoveClosedChannels();
  // Owners close their channels first; whatever is left (the control channel
  // at least) goes with the writer.
  while (ChunkChannel* channel = channels_) {
    channels_ = channel->next;
    ChunkChannel::Destroy(channel);
  }
  control_ = nullptr;
  Reset();
  MemFree(peerBlock_);
  MemFree(clientBlocks_);
}

// Returns true once the current piece is out in full. If 1537 bytes are wanted and 1000 accepted,
// it leaves stageDone_ at 1000 and stageWanted_ at 537 and returns false; the next call must pass
// the same start pointer. Without an output nothing is accepted, yet progress is still set.
bool ChunkWriter::WriteStage(const uint8_t* bytes, bool* progress) {
  if (stageWanted_ == 0) return true;
  *progress = true;
  uint32_t accepted = output_ ? output_(outputContext_, bytes + stageDone_, stageWanted_) : 0;
  // Keeps stageWanted_ from wrapping below zero if the output reports more than it was offered.
  if (accepted > stageWanted_) accepted = stageWanted_;
  stageDone_ += accepted;
  stageWanted_ -= accepted;
  sent_ += accepted;
  return stageWanted_ == 0;
}

StreamMessage* ChunkWriter::Pump(bool* progress) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  *progress = false;

  if (handshakeState_ == 1) {
    if (!clientBlocks_) {
      clientBlocks_ = static_cast<uint8_t*>(MemAlloc(kClientBlocksSize));
      if (!clientBlocks_) return nullptr;
      clientBlocks_[0] = versionToSend_;
      BuildClientBlock(clientBlocks_ + 1, clock_());
      stageDone_ = 0;
      stageWanted_ = kClientBlocksSize;
    }
    // A partly accepted block is finished on later calls rather than lost.
    if (WriteStage(clientBlocks_, progress)) {
      handshakeSent_ = true;
      handshakeState_ = 2;
      MemFree(clientBlocks_);
      clientBlocks_ = nullptr;
      BeginStage(echoRemaining_);
    }
    return nullptr;
  }

  if (handshakeState_ == 2) {
    if (peerBlock_) {
      // echoRemaining_ holds the position between calls: with 536 bytes left, the stage resumes at
      // byte 1000 of 1536.
      stageDone_ = kHandshakeBlockSize - echoRemaining_;
      stageWanted_ = echoRemaining_;
      bool done = WriteStage(peerBlock_, progress);
      echoRemaining_ = stageWanted_;
      if (done) {
        MemFree(peerBlock_);
        peerBlock_ = nullptr;
        handshakeState_ = 3;
      }
    }
    return nullptr;
  }

  // With the initial values, output pauses once more than 250000 + 10 * 250000 = 2750000 bytes
  // have been sent, handshake included. The pause can fall inside a chunk, which later resumes at
  // the same byte.
  if (!acknowledgementPending_ && sent_ > sendLimit_ + 10 * uint64_t{window_}) return nullptr;

  if (!current_) {
    bool newMessage = false;
    ChunkChannel* channel = ScheduleNext(&newMessage);
    if (!channel) return nullptr;
    StartChunk(channel, newMessage);
  }

  ChunkChannel* channel = current_;
  for (;;) {
    switch (chunkState_) {
      case kBasicHeaderStage:
        if (!WriteStage(basicHeader_, progress)) return nullptr;
        chunkState_ = kMessageHeaderStage;
        BeginStage(ChunkHeaderLength(headerType_));
        break;
      case kMessageHeaderStage:
        if (!WriteStage(channel->headerFields, progress)) return nullptr;
        chunkState_ = kExtendedTimeStage;
        // Tested whatever the header type, so a type 3 continuation chunk repeats the extended
        // time. Without one the stage wants 0 bytes, and WriteStage passes it at once.
        BeginStage(channel->HasExtendedTime() ? 4 : 0);
        break;
      case kExtendedTimeStage: {
        if (!WriteStage(channel->extendedTime, progress)) return nullptr;
        // A 300-byte message at chunk size 128 goes out as 128, 128 and 44 bytes.
        uint32_t left = channel->message->Length() - channel->transferred;
        uint32_t piece = static_cast<uint32_t>(chunkSize_);
        chunkState_ = kPayloadStage;
        BeginStage(left < piece ? left : piece);
        break;
      }
      case kPayloadStage:
        // transferred must stay fixed until FinishChunk, because WriteStage adds stageDone_ to
        // this pointer itself.
        if (!WriteStage(channel->message->data + channel->transferred, progress)) return nullptr;
        return FinishChunk(channel);
    }
  }
}

// Picks the shortest header from which the peer can rebuild the message's fields, given the
// previous message on the channel. After a message at time 1000, one at 1020 with the same stream,
// length and type and a stored time value of 20 needs only type 3; a new length makes it type 1. A
// time of 990 gives delta -10 and forces type 0, which carries the absolute time. Continuation
// chunks keep type 3.
void ChunkWriter::StartChunk(ChunkChannel* channel, bool newMessage) {
  current_ = channel;
  headerType_ = 3;
  if (newMessage) {
    StreamMessage* message = channel->message;
    channel->transferred = 0;
    int32_t delta = static_cast<int32_t>(channel->messageTime - channel->lastTime);
    if (channel->HeaderStreamId() != channel->messageStreamId || channel->lastTime == 0 || delta < 0) {
      headerType_ = 0;
      channel->SetTypeField(message->Type());
      channel->SetHeaderStreamId(channel->messageStreamId);
      channel->SetLengthField(message->Length());
      channel->SetTimeField(channel->messageTime);
    } else if (channel->LengthField() != message->Length() || channel->TypeField() != message->Type()) {
      headerType_ = 1;
      channel->SetLengthField(message->Length());
      channel->SetTypeField(message->Type());
      channel->SetTimeField(static_cast<uint32_t>(delta));
    } else if (channel->TimeValue() != static_cast<uint32_t>(delta)) {
      headerType_ = 2;
      channel->SetTimeField(static_cast<uint32_t>(delta));
    }
  }
  basicHeaderLength_ = EncodeBasicHeader(basicHeader_, headerType_, channel->id);
  chunkState_ = kBasicHeaderStage;
  BeginStage(basicHeaderLength_);
}

StreamMessage* ChunkWriter::FinishChunk(ChunkChannel* channel) {
  StreamMessage* message = channel->message;
  uint32_t length = message->Length();
  channel->transferred += stageDone_;
  current_ = nullptr;
  // An empty message also ends here, after a single chunk without payload.
  if (channel->transferred >= length) {
    channel->lastTime = channel->messageTime;
    channel->message = nullptr;
    channel->transferred = 0;
    if (channel->id == kControlChunkStream) {
      OnControlSent(message);
      return nullptr;
    }
    return message;
  }
  if (message->Type() == kMsgAudio) {
    // An audio message that did not fit in one chunk asks for a larger chunk size: 400 bytes at
    // size 128 asks for 400, while 3000 bytes asks for 1024.
    uint32_t wanted = length < kAudioChunkSize ? length : kAudioChunkSize;
    if (static_cast<uint32_t>(chunkSize_) < wanted) SendChunkSize(wanted);
  }
  return nullptr;
}

// Drops queued control messages and forgets the chunk in progress, but keeps the registered
// channels, the handshake state and the byte counts.
void ChunkWriter::Reset() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  controlQueue_.DisposeAll();
  userControlQueue_.DisposeAll();
  current_ = nullptr;
  ResetHistory();
}

int32_t ChunkWriter::chunkSize() { std::lock_guard<std::recursive_mutex> hold(lock_); return chunkSize_; }
uint32_t ChunkWriter::window() { std::lock_guard<std::recursive_mutex> hold(lock_); return window_; }
uint64_t ChunkWriter::sent() { std::lock_guard<std::recursive_mutex> hold(lock_); return sent_; }
uint64_t ChunkWriter::sendLimit() { std::lock_guard<std::recursive_mutex> hold(lock_); return sendLimit_; }
int ChunkWriter::handshakeState() { std::lock_guard<std::recursive_mutex> hold(lock_); return handshakeState_; }
bool ChunkWriter::handshakeSent() { std::lock_guard<std::recursive_mutex> hold(lock_); return handshakeSent_; }
int32_t ChunkWriter::totalShare() { std::lock_guard<std::recursive_mutex> hold(lock_); return totalShare_; }
bool ChunkWriter::acknowledgementPending() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return acknowledgementPending_;
}

}  // namespace vxm
