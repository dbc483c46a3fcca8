/*
 * Pulls bytes from an input function and joins the chunks of interleaved streams into whole
 * messages. Read is a resumable state machine: version byte, handshake blocks, then for each chunk
 * the basic header, message header, extended time and payload. BeginStage sets how many bytes a
 * step needs and ReadStage gathers them, so when input runs short Read returns null and later
 * continues at the same point. Completed control messages go to HandleControl, which changes the
 * reader's settings or raises events.
 */
#include "server/chunks/chunk_reader.h"

#include "core/memory/mem_alloc.h"

namespace vxm {

namespace {

constexpr uint32_t kInitialBlock = 65536;

uint32_t ReadBigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

bool IsControlType(uint8_t type) { return type >= kMsgSetChunkSize && type <= kMsgPeerBandwidth; }

}  // namespace

ChunkReader::ChunkReader(ClockFunction clock) : clock_(clock) {
  handshakeBuffer_ = static_cast<uint8_t*>(MemAlloc(kHandshakeBlockSize));
  if (!handshakeBuffer_) Fail();
}

ChunkReader::~ChunkReader() {
  FreeChannels();
  MemFree(handshakeBuffer_);
}

// Destroy also disposes of unfinished messages, so the count of buffered bytes can go straight to
// 0.
void ChunkReader::FreeChannels() {
  while (ChunkChannel* channel = channels_) {
    channels_ = channel->next;
    ChunkChannel::Destroy(channel);
  }
  current_ = nullptr;
  channelCount_ = 0;
  buffered_ = 0;
}

// The handler takes over the message of kEventSendAcknowledgement, so without a handler it is
// disposed of here. Messages of the other events remain with HandleControl.
void ChunkReader::Raise(int event, void* argument, int32_t value) {
  if (onEvent_) {
    onEvent_(eventContext_, event, argument, value);
  } else if (event == kEventSendAcknowledgement) {
    StreamMessage::Dispose(static_cast<StreamMessage*>(argument));
  }
}

// True once the stage is complete, at once if it needs no bytes. Progress is kept between calls:
// if 4 bytes are wanted and 3 arrive, the next call asks for 1 at offset 3. An input that reports
// more than was asked fails the reader.
bool ChunkReader::ReadStage(uint8_t* destination, bool* moreInput) {
  if (stageWanted_ == 0) return true;
  uint32_t got = input_ ? input_(inputContext_, destination + stageDone_, stageWanted_, moreInput) : 0;
  if (!input_) *moreInput = false;
  if (got > stageWanted_) {
    Fail();
    return false;
  }
  stageDone_ += got;
  stageWanted_ -= got;
  // Handshake bytes pass through here too and so count towards acknowledgements.
  received_ += got;
  return stageWanted_ == 0;
}

ChunkChannel* ChunkReader::FindOrAddChannel(uint32_t id) {
  for (ChunkChannel* channel = channels_; channel; channel = channel->next) {
    if (channel->id == id) return channel;
  }
  if (channelCount_ >= kMaxChannels) return nullptr;
  ChunkChannel* channel = ChunkChannel::Create(id, nullptr, nullptr);
  if (!channel) return nullptr;
  channel->next = channels_;
  channels_ = channel;
  ++channelCount_;
  return channel;
}

void ChunkReader::ForgetBuffered(const StreamMessage* message) {
  if (!message) return;
  buffered_ = buffered_ >= message->capacity ? buffered_ - message->capacity : 0;
}

bool ChunkReader::StartMessage(ChunkChannel* channel) {
  uint32_t length = channel->LengthField();
  if (length > kMaxMessageLength) return false;
  StreamMessage* message = StreamMessage::New();
  if (!message) return false;
  // Read zeroes lastTime for a type 0 header, which makes that time absolute and the others
  // deltas. A type 0 time of 1000 and a delta of 20 give 1020; a type 3 header that starts another
  // message adds the stored 20 again, giving 1040.
  channel->lastTime += channel->TimeValue();
  channel->transferred = 0;
  message->SetType(channel->TypeField());
  message->SetTimestamp(channel->lastTime);
  message->SetStreamId(channel->HeaderStreamId());
  // A long message starts with one block and grows as its payload arrives, so an announced length
  // alone does not reserve all the memory.
  bool sized = length < kInitialBlock ? message->Resize(length) : message->Resize(kInitialBlock);
  if (!sized) {
    StreamMessage::Dispose(message);
    return false;
  }
  message->SetLength(length);
  buffered_ += message->capacity;
  // Attached before the limit is checked, so that a message over the limit is still freed with its
  // channel.
  channel->message = message;
  return buffered_ <= kMaxBufferedBytes;
}

// Returns the next complete message that is not a control message, which the caller then owns, or
// null when input runs short or the reader has failed.
StreamMessage* ChunkReader::Read(bool* moreInput) {
  *moreInput = true;
  for (;;) {
    if (failed_) return nullptr;

    if (version_ == 0) {
      if (!ReadStage(&version_, moreInput)) return nullptr;
      int8_t version = static_cast<int8_t>(version_);
      if (version > kProtocolVersion) {
        Fail();
        return nullptr;
      }
      Raise(kEventVersion, nullptr, version);
      if (version < kProtocolVersion) {
        acknowledgements_ = false;
        Raise(kEventOldVersion, nullptr, 0);
      }
      // An older version has no handshake blocks, so the next stage is the first byte of a basic
      // header.
      BeginStage(version_ == kProtocolVersion ? kHandshakeBlockSize : 1);
      continue;
    }

    if (version_ == kProtocolVersion && handshakeRemaining_ > 0) {
      // The count tells the two blocks apart: above one block's size the peer's own block is due,
      // at one block's size the echo.
      if (handshakeRemaining_ > kHandshakeBlockSize) {
        // Holds the start time, set again on each try until the first bytes arrive, and then the
        // duration passed with the event.
        if (stageDone_ == 0) handshakeTimer_ = clock_();
        if (!ReadStage(handshakeBuffer_, moreInput)) return nullptr;
        handshakeTimer_ = clock_() - handshakeTimer_;
        Raise(kEventPeerBlock, handshakeBuffer_, static_cast<int32_t>(handshakeTimer_));
        handshakeRemaining_ = kHandshakeBlockSize;
        BeginStage(kHandshakeBlockSize);
      } else {
        if (!ReadStage(handshakeBuffer_, moreInput)) return nullptr;
        Raise(kEventEcho, handshakeBuffer_, 0);
        MemFree(handshakeBuffer_);
        // The destructor frees this pointer too, so it must not keep the old address.
        handshakeBuffer_ = nullptr;
        handshakeRemaining_ = 0;
        state_ = kBasicHeader;
        BeginStage(1);
      }
      continue;
    }

    switch (state_) {
      case kBasicHeader: {
        if (current_) {
          Fail();
          return nullptr;
        }
        if (stageDone_ == 0) basicHeader_[1] = basicHeader_[2] = 0;
        if (!ReadStage(basicHeader_, moreInput)) return nullptr;
        state_ = kBasicHeaderRest;
        BeginStage(BasicHeaderExtraBytes(basicHeader_[0]));
        break;
      }
      case kBasicHeaderRest: {
        if (!ReadStage(basicHeader_ + 1, moreInput)) return nullptr;
        ChunkChannel* channel = FindOrAddChannel(DecodeChunkStreamId(basicHeader_));
        if (!channel) {
          Fail();
          return nullptr;
        }
        current_ = channel;
        uint32_t headerType = basicHeader_[0] >> 6;
        if (headerType == 0) channel->lastTime = 0;
        state_ = kMessageHeader;
        // A shorter header overwrites only the front of headerFields, and the rest stays from the
        // channel's last header. Type 2 replaces just the three time bytes and type 3 nothing.
        BeginStage(ChunkHeaderLength(headerType));
        break;
      }
      case kMessageHeader: {
        if (!ReadStage(current_->headerFields, moreInput)) return nullptr;
        state_ = kExtendedTime;
        // The test also sees a time field kept from an earlier header, so a type 3 chunk has the
        // four extra bytes too while the marker is stored.
        BeginStage(current_->HasExtendedTime() ? 4 : 0);
        break;
      }
      case kExtendedTime: {
        if (!ReadStage(current_->extendedTime, moreInput)) return nullptr;
        // A message in progress is continued and keeps the length, type and time it started with.
        if (!current_->message && !StartMessage(current_)) {
          Fail();
          return nullptr;
        }
        uint32_t left = current_->message->Length() - current_->transferred;
        uint32_t piece = static_cast<uint32_t>(chunkSize_);
        state_ = kPayload;
        // With a chunk size of 128, a message of 300 bytes arrives in pieces of 128, 128 and 44.
        BeginStage(left < piece ? left : piece);
        break;
      }
      case kPayload: {
        StreamMessage* message = current_->message;
        uint32_t length = message->Length();
        // Done plus wanted is the size of the whole piece, however much of it came in earlier
        // calls.
        uint32_t needed = current_->transferred + stageDone_ + stageWanted_;
        if (message->capacity < needed) {
          // Doubles up to the message length; comparing with half the length avoids overflow. For
          // 200000 bytes the capacity goes from 65536 to 131072 and then to 200000, unless the
          // piece needs more.
          uint32_t doubled = message->capacity > length / 2 ? length : message->capacity * 2;
          uint32_t grown = needed > doubled ? needed : doubled;
          if (grown > length) grown = length;
          uint32_t before = message->capacity;
          if (!message->Grow(grown)) {
            Fail();
            return nullptr;
          }
          buffered_ += message->capacity - before;
          if (buffered_ > kMaxBufferedBytes) {
            Fail();
            return nullptr;
          }
        }
        if (!ReadStage(message->data + current_->transferred, moreInput)) return nullptr;
        current_->transferred += stageDone_;
        ChunkChannel* channel = current_;
        // Must be null before the next basic header, where a current channel counts as a failure.
        current_ = nullptr;
        state_ = kBasicHeader;
        BeginStage(1);
        // An unfinished message waits in its channel while chunks of other streams are read.
        if (channel->transferred != length) break;
        channel->message = nullptr;
        channel->transferred = 0;
        // The message leaves the reader here, so its capacity no longer counts towards the limit.
        ForgetBuffered(message);
        if (channel->id == kControlChunkStream || IsControlType(message->Type())) {
          HandleControl(message);
          break;
        }
        return message;
      }
    }
  }
}

// Owns the message and disposes of it at the end, so event handlers must not keep the pointer. An
// unknown type on the control stream fails the reader.
void ChunkReader::HandleControl(StreamMessage* message) {
  uint32_t value = ReadBigEndian32(message->data);  // the guard bytes make short payloads read 0
  switch (message->Type()) {
    case kMsgSetChunkSize:
      // A size of 0 would make payload pieces empty, and no message could progress.
      if (value == 0 || value > kMaxChunkSize) Fail();
      else chunkSize_ = static_cast<int32_t>(value);
      break;
    case kMsgAbort:
      for (ChunkChannel* channel = channels_; channel; channel = channel->next) {
        // The value is a chunk stream id. Just the partial message goes; the header fields stay
        // for later compressed headers.
        if (channel->id == value && channel->message) {
          ForgetBuffered(channel->message);
          channel->DropMessage();
        }
      }
      break;
    case kMsgAcknowledgement:
      Raise(kEventPeerAcknowledgement, message, 0);
      break;
    case kMsgUserControl:
      Raise(kEventUserControl, message, 0);
      break;
    case kMsgWindowSize:
      window_ = value;
      Raise(kEventWindowSize, nullptr, static_cast<int32_t>(value));
      MaybeAcknowledge(1);
      break;
    case kMsgPeerBandwidth:
      Raise(kEventPeerBandwidth, message, 0);
      break;
    default:
      Fail();
      break;
  }
  StreamMessage::Dispose(message);
}

// Acknowledges once more than window_ >> shift bytes have come since the last time. With a window
// of 2500 and a shift of 1, that takes 1251 bytes.
void ChunkReader::MaybeAcknowledge(int shift) {
  if (!acknowledgements_) return;
  uint32_t unacknowledged = received_ - acknowledged_;
  if (unacknowledged <= window_ >> shift) return;
  // Restarts the count before 32 bits run out: with 1000 bytes unacknowledged, both counters
  // become 1000. ChunkWriter::OnAcknowledgement takes such a drop in the value as a restart.
  if (received_ > 0xEFFFFFFF) {
    received_ = unacknowledged;
    acknowledged_ = unacknowledged;
  }
  acknowledged_ = received_;
  StreamMessage* message = StreamMessage::New();
  if (!message) return;
  uint8_t bytes[4] = {static_cast<uint8_t>(acknowledged_ >> 24), static_cast<uint8_t>(acknowledged_ >> 16),
                      static_cast<uint8_t>(acknowledged_ >> 8), static_cast<uint8_t>(acknowledged_)};
  if (!message->Append(bytes, 4)) {
    StreamMessage::Dispose(message);
    return;
  }
  Raise(kEventSendAcknowledgement, message, 0);
}

}  // namespace vxm
