// Receiving half of the chunk layer: reads the server's handshake, reassembles
// chunks of interleaved chunk streams into messages, handles the protocol
// control messages itself and reports the rest of the protocol as events.
#pragma once

#include <cstdint>

#include "server/chunks/chunk_channel.h"
#include "server/chunks/handshake.h"
#include "media/sound/stream_message.h"

namespace vxm {

// Events raised through ChunkReader::onEvent (context, event, argument, value).
enum ChunkEvent : int {
  kEventSendAcknowledgement = 1,  // argument: a new message with the 4-byte count; receiver owns it
  kEventPeerAcknowledgement = 2,  // argument: the type 3 message (still the reader's)
  kEventOldVersion = 3,
  kEventUserControl = 5,          // argument: the type 4 message (still the reader's)
  kEventVersion = 6,              // value: the version byte, sign-extended
  kEventPeerBlock = 7,            // argument: S1; value: milliseconds it took to arrive
  kEventEcho = 8,                 // argument: S2
  kEventPeerBandwidth = 9,        // argument: the type 6 message (still the reader's)
  kEventWindowSize = 10,          // value: the new window
};

// Returns the bytes copied (0 to count) and says whether more input remains.
using ChunkInput = uint32_t (*)(void* context, uint8_t* buffer, uint32_t count, bool* moreInput);
using ChunkEventHandler = void (*)(void* context, int event, void* argument, int32_t value);

class ChunkReader {
 public:
  // Limits against a hostile peer.
  static constexpr uint32_t kMaxMessageLength = 0xA00000;  // 10 MiB
  static constexpr uint32_t kMaxChunkSize = 0xFFFFFF;
  static constexpr int kMaxChannels = 1024;
  static constexpr uint64_t kMaxBufferedBytes = 32u << 20;  // over all partial messages

  explicit ChunkReader(ClockFunction clock);
  ~ChunkReader();
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  void SetInput(ChunkInput input, void* context) { input_ = input; inputContext_ = context; }
  void SetEventHandler(ChunkEventHandler handler, void* context) {
    onEvent_ = handler;
    eventContext_ = context;
  }

  // The next complete message that is not a protocol control message (the
  // caller owns it), or null when the input ran out or the reader failed.
  StreamMessage* Read(bool* moreInput);
  // Raises an acknowledgement when more than window >> shift bytes are unacknowledged.
  void MaybeAcknowledge(int shift);
  void FreeChannels();

  bool failed() const { return failed_; }
  int32_t chunkSize() const { return chunkSize_; }
  uint32_t window() const { return window_; }
  uint32_t received() const { return received_; }
  uint8_t version() const { return version_; }
  int channelCount() const { return channelCount_; }

 private:
  enum State : int { kBasicHeader = 1, kBasicHeaderRest, kMessageHeader, kExtendedTime, kPayload };

  void BeginStage(uint32_t bytes) { stageDone_ = 0; stageWanted_ = bytes; }
  bool ReadStage(uint8_t* destination, bool* moreInput);
  void Raise(int event, void* argument, int32_t value);
  ChunkChannel* FindOrAddChannel(uint32_t id);
  bool StartMessage(ChunkChannel* channel);
  void HandleControl(StreamMessage* message);
  void ForgetBuffered(const StreamMessage* message);
  void Fail() { failed_ = true; }

  ClockFunction clock_;
  ChunkChannel* channels_ = nullptr;
  ChunkChannel* current_ = nullptr;
  ChunkInput input_ = nullptr;
  void* inputContext_ = nullptr;
  int state_ = kBasicHeader;
  uint8_t basicHeader_[3] = {};
  uint32_t stageDone_ = 0;
  uint32_t stageWanted_ = 1;
  int32_t chunkSize_ = 128;
  uint8_t version_ = 0;
  uint32_t handshakeTimer_ = 0;
  uint32_t handshakeRemaining_ = 2 * kHandshakeBlockSize;
  uint8_t* handshakeBuffer_ = nullptr;
  void* eventContext_ = nullptr;
  ChunkEventHandler onEvent_ = nullptr;
  uint32_t window_ = 250000;
  uint32_t acknowledged_ = 0;
  uint32_t received_ = 0;
  bool acknowledgements_ = true;
  bool failed_ = false;
  int channelCount_ = 0;
  uint64_t buffered_ = 0;  // capacity of the messages in progress
};

}  // namespace vxm
