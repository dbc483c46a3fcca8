// Fixtures for the stream buffers: media messages made in memory, a stream
// that records what the buffers ask of it, and its status events.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "media/codec/mpeg_audio_header.h"
#include "media/sound/stream_message.h"
#include "server/stream/buffer_events.h"
#include "server/stream/playout_buffer.h"

namespace vxm {

inline StreamMessage* MakeStreamMessage(uint8_t type, uint32_t stamp, const std::vector<uint8_t>& payload) {
  StreamMessage* m = StreamMessage::New();
  if (m == nullptr) return nullptr;
  m->SetType(type);
  m->SetTimestamp(stamp);
  m->SetStreamId(1);
  if (!m->Resize(uint32_t(payload.size()))) {
    StreamMessage::Dispose(m);
    return nullptr;
  }
  if (!payload.empty()) std::memcpy(m->data, payload.data(), payload.size());
  return m;
}

// A video message of a frame type (1 key, 2 inter, 3 disposable) and codec 2.
inline StreamMessage* VideoFrame(uint32_t stamp, uint8_t frameType, uint32_t bytes = 16) {
  std::vector<uint8_t> payload(bytes, 0x55);
  payload[0] = uint8_t(frameType << 4 | 2);
  return MakeStreamMessage(kMsgVideo, stamp, payload);
}

inline uint32_t FrameTypeOf(const StreamMessage* m) { return m->Length() > 0 ? m->data[0] >> 4 : 0; }

// An audio message: the format byte, then frames of 16-bit samples of one value.
inline StreamMessage* AudioBlock(uint32_t stamp, uint8_t format, uint32_t frames, int16_t value = 0) {
  uint32_t bytesPerFrame = uint32_t(BytesPerFrame(format));
  std::vector<uint8_t> payload(1 + size_t(frames) * bytesPerFrame);
  payload[0] = format;
  for (size_t i = 1; i + 1 < payload.size(); i += 2) std::memcpy(&payload[i], &value, 2);
  return MakeStreamMessage(kMsgAudio, stamp, payload);
}

// A payload to be sent at a time (milliseconds).
struct TimedPayload {
  uint32_t stamp;
  std::vector<uint8_t> bytes;
};

// MP3 data of 44.1 kHz cut into payloads of `frames` MPEG frames after the
// format byte, each stamped by the samples before it, up to maxSamples.
inline std::vector<TimedPayload> Mp3Payloads(const std::vector<uint8_t>& mp3, uint8_t format, int frames,
                                             uint32_t maxSamples = 0xFFFFFFFF) {
  std::vector<TimedPayload> out;
  size_t at = 0;
  uint32_t samples = 0;
  while (at + 4 <= mp3.size() && samples < maxSamples) {
    size_t start = at;
    uint32_t messageSamples = 0;
    for (int frame = 0; frame < frames && at + 4 <= mp3.size(); ++frame) {
      MpegAudioFrameInfo info;
      if (!ParseMpegAudioHeader(&mp3[at], &info)) break;
      at += info.frameBits / 8;
      messageSamples += uint32_t(info.samplesPerFrame);
    }
    if (at == start || at > mp3.size()) break;
    TimedPayload p{samples * 10 / 441, std::vector<uint8_t>(1 + at - start)};
    p.bytes[0] = format;
    std::memcpy(&p.bytes[1], &mp3[start], at - start);
    out.push_back(std::move(p));
    samples += messageSamples;
  }
  return out;
}

inline StreamMessage* EmptyAudio(uint32_t stamp) { return MakeStreamMessage(kMsgAudio, stamp, {}); }

inline StreamMessage* DataMessage(uint32_t stamp, uint32_t bytes = 8) {
  return MakeStreamMessage(kMsgData, stamp, std::vector<uint8_t>(bytes, 2));
}

struct RecordingSink : BufferEventSink {
  std::vector<std::string> codes;
  void RaiseBufferStatus(const char* code, const char* level) override {
    codes.push_back(std::string(code) + "/" + level);
  }
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(codes);
    return taken;
  }
};

struct FakePlayoutOwner : PlayoutOwner {
  bool pausedOnVxs = false;
  int resets = 0;
  uint32_t audioCodec = 99;
  SoundMixer* mixer = nullptr;
  int32_t version = 8;
  SoundTransformOwner* transformOwner = nullptr;
  std::vector<std::pair<uint32_t, uint32_t>> refused;
  // Runs while the buffer starts its mixer channel (it asks the version then).
  std::function<void()> whileStarting;

  bool PausedOnVxs() override { return pausedOnVxs; }
  void OnPlayoutReset() override { ++resets; }
  void SetAudioCodec(uint32_t codec) override { audioCodec = codec; }
  SoundTransformOwner* AudioTransformOwner() override { return transformOwner; }
  SoundMixer* Mixer() override { return mixer; }
  void* Player() override { return nullptr; }
  int32_t MovieVersion() override {
    if (whileStarting) std::exchange(whileStarting, nullptr)();
    return version;
  }
  void OnAudioRefused(uint32_t messages, uint32_t milliseconds) override {
    refused.emplace_back(messages, milliseconds);
  }
};

}  // namespace vxm
