/*
 * Records from one device on its own thread and hands encoded messages to the linked sinks. Run
 * reads a buffer, reopens the device if a new format is pending, and passes the samples to
 * ProcessBuffer, which applies gain, stamps the time and decides on silence; Encode and Distribute
 * follow. settingsLock_ guards gain, silence and echo settings, formatLock_ the format and device
 * buffer, encoderLock_ the encoder and lock_ the sink list. Where two are nested, encoderLock_ is
 * taken before formatLock_.
 */
#include "media/sound/microphone_capture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "media/sound/sound_format.h"
#include "media/sound/speech_codec.h"
#include "media/sound/stream_message.h"
#include "platform/system/clock.h"

namespace vxm {

// A null clock falls back to timeGetTime. The constructor leaves the 8 kHz format pending, so the
// first OpenDevice tries that one before lastGoodFormat_.
MicrophoneCapture::MicrophoneCapture(int deviceIndex, MicrophoneClock clock)
    : deviceIndex_(deviceIndex), clock_(clock != nullptr ? clock : &timeGetTime), device_(&deviceOwner_) {
  deviceOwner_.deviceIndex = deviceIndex;
  deviceOwner_.format = kDefaultFormat;
  // 11 kHz first, so that its format is the one to fall back to; then the
  // default 8 kHz.
  SetRate(11);
  lastGoodFormat_ = kFallbackFormat;
  SetRate(8);
}

MicrophoneCapture::~MicrophoneCapture() {
  // The thread is stopped first, because Run uses the device, the buffer and the encoder released
  // after it.
  thread_.StopAndWait(2000);
  CloseDevice();
  std::lock_guard<std::mutex> hold(encoderLock_);
  if (encoder_ != nullptr) SpeechCodec::DestroyEncoder(&encoder_);
}

// Rounds up to the next listed rate, so the steps must stay in ascending order: 12 gives rate 16
// and format 0x42, and anything above 22 gives 44.
uint32_t MicrophoneCapture::FormatForRate(int32_t khz, int32_t* rate) {
  struct Step {
    int32_t upTo, rate;
    uint32_t format;
  };
  static constexpr Step kSteps[] = {{5, 5, 0x62}, {8, 8, 0x52}, {11, 11, 0x66}, {16, 16, 0x42}, {22, 22, 0x6A}};
  for (const Step& s : kSteps)
    if (khz <= s.upTo) {
      if (rate != nullptr) *rate = s.rate;
      return s.format;
    }
  if (rate != nullptr) *rate = 44;
  return 0x6E;
}

// Gain 50 leaves samples unchanged (10^0), 100 multiplies by 10, and values just above zero by
// about 0.1. The negated comparison also sends NaN to 0, which mutes.
float MicrophoneCapture::GainFactor(double gain) {
  if (!(gain >= 0.001)) return 0;
  if (gain > 100) gain = 100;
  return float(std::pow(10.0, gain * 0.02 - 1));
}

// NaN and negative levels become 0. A timeout of -1 selects 2000 ms, other negative values 0.
void MicrophoneCapture::SetSilenceLevel(double level, int32_t timeoutMs) {
  if (!(level >= 0)) level = 0;
  if (level >= 100) level = 100;
  std::lock_guard<std::mutex> hold(settingsLock_);
  silenceLevel_ = level;
  silenceTimeout_ = timeoutMs == -1 ? 2000 : timeoutMs < 0 ? 0 : timeoutMs;
}

void MicrophoneCapture::SetRate(int32_t khz) {
  int32_t rate = 0;
  const uint32_t format = FormatForRate(khz, &rate);
  {
    // Dropping the encoder makes the next Encode create a new one. The open device is untouched
    // here: Run picks up the pending format after its next read.
    std::lock_guard<std::mutex> hold(encoderLock_);
    if (encoder_ != nullptr) SpeechCodec::DestroyEncoder(&encoder_);
  }
  std::lock_guard<std::mutex> hold(formatLock_);
  rate_ = rate;
  pendingFormat_ = int32_t(format);
}

void MicrophoneCapture::SetGain(double gain) {
  std::lock_guard<std::mutex> hold(settingsLock_);
  if (!(gain >= 0.001)) gain = 0;
  if (gain > 100) gain = 100;
  gain_ = gain;
  gainFactor_ = GainFactor(gain);
}

void MicrophoneCapture::SetEchoSuppression(bool on, bool fromSettings) {
  std::lock_guard<std::mutex> hold(settingsLock_);
  echoSuppression_ = on;
  echoFromSettings_ = fromSettings;
}

// Run calls the probe while holding settingsLock_, which is not recursive, so the probe must not
// call the setters or getters that take it.
void MicrophoneCapture::SetOutputProbe(OutputPlayingProbe probe, void* owner) {
  std::lock_guard<std::mutex> hold(settingsLock_);
  outputProbe_ = probe;
  outputOwner_ = owner;
}

double MicrophoneCapture::silenceLevel() {
  std::lock_guard<std::mutex> hold(settingsLock_);
  return silenceLevel_;
}

int32_t MicrophoneCapture::silenceTimeout() {
  std::lock_guard<std::mutex> hold(settingsLock_);
  return silenceTimeout_;
}

double MicrophoneCapture::gain() {
  std::lock_guard<std::mutex> hold(settingsLock_);
  return gain_;
}

bool MicrophoneCapture::echoSuppression() {
  std::lock_guard<std::mutex> hold(settingsLock_);
  return echoSuppression_;
}

bool MicrophoneCapture::echoFromSettings() {
  std::lock_guard<std::mutex> hold(settingsLock_);
  return echoFromSettings_;
}

int32_t MicrophoneCapture::rate() {
  std::lock_guard<std::mutex> hold(formatLock_);
  return rate_;
}

// A format waiting to be opened takes precedence; -1 means that none is pending.
uint32_t MicrophoneCapture::format() {
  std::lock_guard<std::mutex> hold(formatLock_);
  return pendingFormat_ >= 0 ? uint32_t(pendingFormat_) : deviceOwner_.format;
}

uint32_t MicrophoneCapture::samplesPerBlock() {
  std::lock_guard<std::mutex> hold(formatLock_);
  return SampleCountFor(deviceOwner_.format, 0);
}

void MicrophoneCapture::AddSink(MicrophoneSink* sink) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  sink->nextInCapture = sinks_;
  sinks_ = sink;
}

void MicrophoneCapture::RemoveSink(MicrophoneSink* sink) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (MicrophoneSink** link = &sinks_; *link != nullptr; link = &(*link)->nextInCapture)
    if (*link == sink) {
      *link = sink->nextInCapture;
      sink->nextInCapture = nullptr;
      return;
    }
}

// `leaving` means that one of the counted consumers is about to go, so a count of 1 then stops the
// thread as 0 does.
void MicrophoneCapture::UpdateThread(bool leaving) {
  int consumers = 0;
  {
    // Released before the wait below: the capture thread takes lock_ to reach the sinks and could
    // not finish while it was held here.
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (MicrophoneSink* s = sinks_; s != nullptr; s = s->nextInCapture) consumers += s->ConsumerCount();
  }
  if (consumers == 0 || (leaving && consumers < 2)) {
    if (thread_.IsActive()) thread_.StopAndWait(2000);
    return;
  }
  if (!thread_.IsActive()) thread_.Start(&ThreadMain, this, kThreadPriorityAboveNormal);
}

// Needs formatLock_ held and no buffer in place, since captureBuffer_ is overwritten. The buffer
// holds one block of the format; on failure device and buffer are both given up, so another format
// can be tried.
bool MicrophoneCapture::OpenFormat(uint32_t format) {
  deviceOwner_.format = format;
  const uint32_t bytes = uint32_t(BytesPerFrame(format)) * SampleCountFor(format, 0);
  captureBuffer_ = static_cast<uint8_t*>(MemAlloc(bytes));
  if (captureBuffer_ != nullptr && device_.Open(bytes)) {
    captureBytes_ = bytes;
    return true;
  }
  device_.Close();
  MemFree(captureBuffer_);
  captureBuffer_ = nullptr;
  captureBytes_ = 0;
  return false;
}

bool MicrophoneCapture::OpenDevice() {
  std::lock_guard<std::mutex> hold(formatLock_);
  const uint32_t wanted = pendingFormat_ >= 0 ? uint32_t(pendingFormat_) : deviceOwner_.format;
  pendingFormat_ = -1;
  bool opened = OpenFormat(wanted);
  // If the wanted format fails, the last one that opened is tried. deviceOwner_.format then names
  // what is really in use, and rate_ is derived from it.
  if (!opened) opened = OpenFormat(lastGoodFormat_);
  if (!opened) return false;
  const uint32_t format = deviceOwner_.format;
  const uint32_t codec = SoundCodecOf(format);
  rate_ = codec == kCodecSpeech8k ? 8 : codec == kCodecSpeech16k ? 16 : int32_t(kSoundRates[RateIndexOf(format)] / 1000);
  lastGoodFormat_ = format;
  return true;
}

void MicrophoneCapture::CloseDevice() {
  std::lock_guard<std::mutex> hold(formatLock_);
  device_.Close();
  MemFree(captureBuffer_);
  captureBuffer_ = nullptr;
  captureBytes_ = 0;
  // A zero start makes ProcessBuffer begin a new sample clock, as the old count belongs to the old
  // rate.
  clockStart_ = 0;
  clockSamples_ = 0;
}

void MicrophoneCapture::ThreadMain(void* self) { static_cast<MicrophoneCapture*>(self)->Run(); }

void MicrophoneCapture::Run() {
  if (!OpenDevice()) {
    // -1 tells readers of the level that nothing is being recorded.
    level_.store(-1);
    return;
  }
  // Starts out silent, so nothing is sent until a buffer reaches the threshold.
  silent_.store(true);
  quietSince_ = 0;
  // The device read ends once the thread is asked to stop.
  std::atomic<bool> stop{false};
  while (true) {
    stop.store(thread_.IsStopRequested());
    uint8_t* buffer;
    uint32_t bytes;
    {
      std::lock_guard<std::mutex> hold(formatLock_);
      buffer = captureBuffer_;
      bytes = captureBytes_;
    }
    bool gotData = false;
    if (buffer == nullptr || !device_.Read(buffer, &gotData, &stop)) break;
    if (!gotData) continue;
    buffersRead_.fetch_add(1);
    bool reopen = false;
    {
      std::lock_guard<std::mutex> hold(formatLock_);
      // Checked after the read, so the buffer just filled in the old format is dropped rather than
      // sent.
      reopen = pendingFormat_ >= 0;
    }
    if (reopen) {
      CloseDevice();
      if (!OpenDevice()) break;
      continue;
    }
    bool playing = false;
    {
      std::lock_guard<std::mutex> hold(settingsLock_);
      if (echoSuppression_ && outputProbe_ != nullptr) playing = outputProbe_(outputOwner_);
    }
    // Samples are 16-bit, hence half as many as bytes.
    ProcessBuffer(reinterpret_cast<int16_t*>(buffer), bytes / 2, playing);
  }
  CloseDevice();
  level_.store(-1);
}

void MicrophoneCapture::ProcessBuffer(int16_t* samples, uint32_t count, bool outputPlaying) {
  float gainFactor;
  double threshold;
  uint32_t timeout;
  bool echo;
  {
    std::lock_guard<std::mutex> hold(settingsLock_);
    gainFactor = gainFactor_;
    // Levels 0..100 map to a mean absolute sample of 0..4096; level 10 means 409.6.
    threshold = silenceLevel_ * 40.96;
    timeout = uint32_t(silenceTimeout_);
    echo = echoSuppression_;
  }
  // While the output plays, echo suppression halves the samples, so sound must be twice as loud to
  // pass the threshold. A mean of 600 after gain becomes 300 and stays below 409.6, yet level_
  // still reports about 600 because the factor is divided out.
  const double factor = echo && outputPlaying ? 0.5 : 1.0;
  double sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    double v = std::trunc(double(samples[i]) * gainFactor * factor);
    if (v > 32767) v = 32767;
    if (v < -32768) v = -32768;
    samples[i] = int16_t(v);
    sum += std::fabs(v);
  }
  const double mean = count > 0 ? sum / count : 0;
  level_.store(float(mean / factor));

  const uint32_t now = Now();
  // The signed difference keeps the comparison right when the 32-bit millisecond clock wraps. A
  // message is never stamped earlier than the one before.
  uint32_t time = int32_t(now - messageTime_) > 0 ? now : messageTime_;
  uint32_t sampleRate;
  {
    std::lock_guard<std::mutex> hold(formatLock_);
    sampleRate = SampleRateOf(deviceOwner_.format);
  }
  if (clockStart_ != 0 && sampleRate != 0) {
    // Time by samples delivered: 800 samples at 8000 Hz lie 100 ms after the start. While this
    // runs ahead of `time` it is used, which spaces messages evenly; otherwise the sample clock
    // restarts from `time`.
    const uint32_t clocked = clockStart_ + uint32_t(uint64_t(clockSamples_) * 1000 / sampleRate);
    if (int32_t(clocked - time) > 0) {
      time = clocked;
    } else {
      clockStart_ = time;
      clockSamples_ = 0;
    }
  } else {
    // Zero means that no clock is running, so a real time of 0 is stored as 1.
    clockStart_ = time != 0 ? time : 1;
    clockSamples_ = 0;
  }
  messageTime_ = time;
  // Added after stamping, so a message carries the time of its first sample and the next one
  // follows its last.
  clockSamples_ += count;

  // With silence level 0 every buffer passes, even one of zeros, and the stream never falls
  // silent.
  if (mean >= threshold) {
    if (silent_.load()) {
      silent_.store(false);
      MarkAllActivity();
    }
    quietSince_ = 0;
    Encode(samples, count, time);
    return;
  }
  if (silent_.load()) {
    // The next sound takes its time from the clock instead of continuing the old sample count.
    clockStart_ = 0;
    return;
  }
  if (quietSince_ == 0) quietSince_ = now != 0 ? now : 1;
  // Quiet buffers are still sent until the timeout has passed: quiet since 5000 with a timeout of
  // 2000 ends at 7000. With timeout 0 the first quiet buffer ends the sound.
  if (now - quietSince_ < timeout) {
    Encode(samples, count, time);
    return;
  }
  silent_.store(true);
  MarkAllActivity();
  // The end of the sound: a message without data.
  StreamMessage* end = StreamMessage::New();
  if (end != nullptr) {
    end->Resize(0);
    Distribute(end, time);
  }
  clockStart_ = 0;
}

// Builds one message: a format byte, then the encoded blocks. The encoder is created on demand; if
// that fails, this buffer is dropped and the next one tries again.
void MicrophoneCapture::Encode(const int16_t* samples, uint32_t count, uint32_t time) {
  StreamMessage* message = nullptr;
  {
    std::lock_guard<std::mutex> hold(encoderLock_);
    if (encoder_ == nullptr && SpeechCodec::CreateEncoder(&encoder_) != kSpeechOk) encoder_ = nullptr;
    if (encoder_ == nullptr) return;
    uint32_t format;
    {
      std::lock_guard<std::mutex> hold2(formatLock_);
      format = deviceOwner_.format;
    }
    // Rounds down: only whole blocks are encoded.
    const uint32_t blocks = count / kSpeechBlockSamples;
    message = StreamMessage::New();
    if (message == nullptr || !message->Resize(1 + blocks * kSpeechBlockBytes)) {
      StreamMessage::Dispose(message);
      return;
    }
    message->data[0] = uint8_t(format);
    for (uint32_t b = 0; b < blocks; ++b) {
      SpeechRequest request;
      request.samples = const_cast<int16_t*>(samples + b * kSpeechBlockSamples);
      request.sampleCount = kSpeechBlockSamples;
      request.bytes = message->data + 1 + b * kSpeechBlockBytes;
      request.byteCount = kSpeechBlockBytes;
      if (SpeechCodec::Encode(encoder_, &request) != kSpeechOk) {
        StreamMessage::Dispose(message);
        return;
      }
    }
  }
  // Sinks are called after encoderLock_ is released.
  Distribute(message, time);
}

// Takes ownership of the message. The last sink that accepts messages gets the original and the
// earlier ones get clones, so three takers cost two copies and a single taker none. A failed clone
// skips only that sink, and without takers the message is disposed of.
void MicrophoneCapture::Distribute(StreamMessage* message, uint32_t time) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  MicrophoneSink* last = nullptr;
  for (MicrophoneSink* s = sinks_; s != nullptr; s = s->nextInCapture)
    if (s->TakesMessages()) last = s;
  for (MicrophoneSink* s = sinks_; s != nullptr; s = s->nextInCapture) {
    if (!s->TakesMessages()) continue;
    if (s == last) {
      s->Publish(message, time);
      return;
    }
    if (StreamMessage* copy = message->Clone()) s->Publish(copy, time);
  }
  StreamMessage::Dispose(message);
}

void MicrophoneCapture::MarkAllActivity() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (MicrophoneSink* s = sinks_; s != nullptr; s = s->nextInCapture) s->MarkActivity();
}

}  // namespace vxm
