// Sending half of the chunk layer: sends the client's handshake, then cuts the
// messages of every registered channel into chunks, choosing the next channel
// by its share of recent chunks, compressing headers against the previous
// message of each chunk stream, and holding back when the peer stops
// acknowledging within its window.
#pragma once

#include <cstdint>
#include <mutex>

#include "server/chunks/chunk_channel.h"
#include "server/chunks/handshake.h"
#include "media/sound/stream_message.h"

namespace vxm {

// Returns the number of bytes accepted, 0 to count.
using ChunkOutput = uint32_t (*)(void* context, const uint8_t* bytes, uint32_t count);

// Shares of the bandwidth by kind of channel.
enum : int32_t {
  kShareControl = 1000,
  kShareConnection = 10,
  kShareStreamAudio = 100,
  kShareStreamVideo = 1,
  kShareStreamData = 10,
};

class ChunkWriter {
 public:
  static constexpr int kHistoryLength = 100;

  explicit ChunkWriter(ClockFunction clock);
  ~ChunkWriter();
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  void SetOutput(ChunkOutput output, void* context) { output_ = output; outputContext_ = context; }
  void SetTimeBase(uint32_t timeBase) { timeBase_ = timeBase; }

  // Writes at most one chunk (or handshake block). Returns the message whose
  // last chunk was just written (the caller owns it), or null. `progress`
  // becomes true when anything was written or tried.
  StreamMessage* Pump(bool* progress);

  // Registers a channel, which the writer owns from then on.
  void AddChannel(ChunkChannel* channel, int32_t share, int32_t argument);
  // Marks a channel closed; it goes, aborting its message in progress, at the next scheduling.
  void CloseChannel(ChunkChannel* channel);
  void SendUserControl(const uint8_t* bytes, uint32_t count);
  void SendChunkSize(uint32_t size);
  void SendWindowSize(uint32_t size);
  // The writer's side of the reader's events; false ends the connection.
  bool Notify(int event, void* argument, int32_t value);
  void Reset();

  // Introspection for the connection and for tests.
  int32_t chunkSize();
  uint32_t window();
  uint64_t sent();
  uint64_t sendLimit();
  int handshakeState();
  bool handshakeSent();
  bool acknowledgementPending();
  int32_t totalShare();

 private:
  enum Stage : int { kBasicHeaderStage = 2, kMessageHeaderStage, kExtendedTimeStage, kPayloadStage };

  static StreamMessage* NextControlMessage(void* context, int32_t argument, uint32_t* streamId,
                                           uint32_t* time);
  bool WriteStage(const uint8_t* bytes, bool* progress);
  void BeginStage(uint32_t bytes) { stageDone_ = 0; stageWanted_ = bytes; }
  ChunkChannel* ScheduleNext(bool* newMessage);
  void RemoveClosedChannels();
  void ResetHistory();
  void StartChunk(ChunkChannel* channel, bool newMessage);
  StreamMessage* FinishChunk(ChunkChannel* channel);
  void OnControlSent(StreamMessage* message);
  void OnAcknowledgement(uint32_t value);
  void OnPeerHandshake(const uint8_t* block, uint32_t duration);
  void SetPeerBandwidth(int32_t value, uint8_t limitType);
  void QueueControl(uint8_t type, uint32_t value);

  ClockFunction clock_;
  std::recursive_mutex lock_;
  ChunkChannel* channels_ = nullptr;
  ChunkChannel* control_ = nullptr;
  ChunkChannel* current_ = nullptr;
  ChunkOutput output_ = nullptr;
  void* outputContext_ = nullptr;
  uint32_t history_[kHistoryLength] = {};
  int32_t historyIndex_ = 0;
  int32_t totalShare_ = 0;
  int chunkState_ = kBasicHeaderStage;
  uint8_t basicHeader_[3] = {};
  uint32_t basicHeaderLength_ = 0;
  uint32_t headerType_ = 0;
  uint32_t stageDone_ = 0;
  uint32_t stageWanted_ = 0;
  int32_t chunkSize_ = 128;
  MessageList controlQueue_;
  MessageList userControlQueue_;
  bool handshakeSent_ = false;
  uint32_t timeBase_ = 0;
  uint32_t window_ = 250000;
  uint32_t peerAcknowledged_ = 0;
  // 64-bit so that neither the count nor limit + 10 x window wraps.
  uint64_t sent_ = 0;
  bool acknowledgementPending_ = false;
  uint64_t sentAtLastAcknowledgement_ = 0;
  uint64_t sendLimit_ = 250000;
  uint32_t lastAcknowledgementTime_ = 0;
  int handshakeState_ = 1;
  uint8_t* peerBlock_ = nullptr;
  uint32_t echoRemaining_ = kHandshakeBlockSize;
  uint8_t versionToSend_ = kProtocolVersion;
  bool lastLimitHard_ = true;
  // C0 and C1, built on the first attempt and written until accepted in full.
  uint8_t* clientBlocks_ = nullptr;
  uint32_t clientBlocksDone_ = 0;
};

}  // namespace vxm
