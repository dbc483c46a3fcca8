// The null wave device: plays nothing audible, consumes buffers at the
// format's rate in real or virtual time and can keep what it played.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/audio/queued_wave_out.h"

namespace vxm {
namespace {

class NullDevice;

// Wherever both locks are held, devicesMutex is taken before mutex (open, Unregister, Advance);
// taking them the other way round could deadlock. It is recursive because done callbacks run
// inside Advance and may open another device on the same thread.
struct NullState {
  std::mutex mutex;
  // Held while virtual time advances so that a device cannot die meanwhile.
  std::recursive_mutex devicesMutex;
  std::vector<NullDevice*> devices;
  bool virtualTime = true;
  uint32_t caps = kWaveCapsAll;
  bool openFails = false;
  uint32_t refusedRate = 0;
  int openCount = 0;
  std::vector<uint8_t> recording;
  WaveFormat recordedFormat;
  bool mixLiveDevices = false;
};

NullState& State() {
  static NullState state;
  return state;
}

class NullDevice : public QueuedWaveOut {
 public:
  NullDevice(const WaveFormat& format, WaveOutCallback callback, void* instance, bool record,
             bool realTime)
      : QueuedWaveOut(format, callback, instance), record_(record) {
    // Started in the body, after every member the thread uses has been initialised. Without a
    // thread, only Advance moves the device.
    if (realTime) thread_ = std::thread([this] { Run(); });
  }
  ~NullDevice() override {
    // The order matters: leaving the list keeps a later Advance from finding a dying device, the
    // join ends the real-time consumer, and Reset then hands back what is still queued with nobody
    // pulling.
    Unregister();
    {
      std::lock_guard<std::mutex> hold(runMutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    Reset();
  }

  // Plays frames of audio (recording them when asked).
  void PlayFrames(uint64_t frames) {
    size_t bytes = size_t(frames) * format_.blockAlign;
    std::vector<uint8_t> chunk(bytes);
    // Consume fills the whole chunk, padding with silence, so an underrun still takes its time in
    // the recording. It runs before s.mutex is taken because done callbacks fire inside it and may
    // open a device, which locks s.mutex.
    Consume(chunk.data(), bytes);
    NullState& s = State();
    std::lock_guard<std::mutex> hold(s.mutex);
    if (record_) {
      s.recording.insert(s.recording.end(), chunk.begin(), chunk.end());
    } else if (s.mixLiveDevices) {
      MixIntoRecording(s, chunk.data(), frames);
    }
  }
  void AdvanceMs(uint32_t ms) {
    // Carries the thousandths of a frame from call to call so that short steps do not lose time.
    // At 44100 Hz, 5 ms is 220500: 220 frames play and 500 is kept; the next 5 ms gives 221000, so
    // 221 frames. The 64-bit product keeps long steps from overflowing.
    uint64_t total = uint64_t(ms) * format_.sampleRate + remainder_;
    remainder_ = total % 1000;
    PlayFrames(total / 1000);
  }

 private:
  void Unregister();
  void Run() {
    auto last = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> hold(runMutex_);
    // Times out about every 5 ms to play what has fallen due. The predicate reads stop_ under
    // runMutex_, so a stop signalled before the wait begins is still seen.
    while (!wake_.wait_for(hold, std::chrono::milliseconds(5), [this] { return stop_; })) {
      auto now = std::chrono::steady_clock::now();
      uint32_t ms = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
      if (ms == 0) continue;
      // Moves on by whole milliseconds rather than to now, so the fraction cut off by the cast
      // counts in the next round: after 7.6 ms, 7 are played and 0.6 stays due.
      last += std::chrono::milliseconds(ms);
      // Released while playing, so the destructor can set stop_ without waiting for the done
      // callbacks.
      hold.unlock();
      AdvanceMs(ms);
      hold.lock();
    }
  }

  // Adds what a device that does not record played to the recording, at
  // the recording's rate, from where the recording stood when it began.
  void MixIntoRecording(NullState& s, const uint8_t* chunk, uint64_t frames) {
    const WaveFormat& to = s.recordedFormat;
    // Samples are added as 16-bit values, so other recording formats are left alone. The zero
    // tests on blockAlign and sampleRate protect the divisions below.
    if (to.bitsPerSample != 16 || to.blockAlign == 0 || format_.sampleRate == 0 || frames == 0) return;
    if (!mixing_) {
      mixing_ = true;
      mixAt_ = s.recording.size() / to.blockAlign;
    }
    // Converts the frame count to the recording's rate and keeps the remainder. Playing 441 frames
    // at 44100 Hz into a 22050 Hz recording gives 220 with 22050 left over; the next 441 give 221.
    mixPhase_ += frames * to.sampleRate;
    const uint64_t out = mixPhase_ / format_.sampleRate;
    mixPhase_ %= format_.sampleRate;
    const size_t needed = size_t(mixAt_ + out) * to.blockAlign;
    // Grows with zeros, which are 16-bit silence, and never shrinks, so sound already recorded
    // there is added to.
    if (s.recording.size() < needed) s.recording.resize(needed, 0);
    for (uint64_t j = 0; j < out; ++j) {
      // Picks the source frame at or before each output frame, without interpolation. With 110
      // frames spread over 220, outputs 0 and 1 both take frame 0, and 2 and 3 take frame 1.
      const uint64_t from = j * frames / out;
      const uint8_t* at = chunk + from * format_.blockAlign;
      int32_t v;
      if (format_.bitsPerSample == 16) {
        int16_t sample;
        std::memcpy(&sample, at, 2);
        v = sample;
      } else {
        // Unsigned 8-bit samples are centred on 128: 128 becomes 0, 0 becomes -32768 and 255
        // becomes 32512.
        v = (int32_t(at[0]) - 128) * 256;
      }
      uint8_t* into = &s.recording[size_t(mixAt_ + j) * to.blockAlign];
      for (int c = 0; c < to.channels; ++c) {
        int16_t old;
        std::memcpy(&old, into + 2 * c, 2);
        // The sum is formed in 32 bits and clamped: 30000 plus 10000 is stored as 32767, where a
        // plain 16-bit cast would wrap to a negative sample.
        int32_t sum = int32_t(old) + v;
        const int16_t mixed = int16_t(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
        std::memcpy(into + 2 * c, &mixed, 2);
      }
    }
    mixAt_ += out;
  }

  bool record_;
  bool mixing_ = false;
  uint64_t mixAt_ = 0;
  uint64_t mixPhase_ = 0;
  uint64_t remainder_ = 0;
  std::mutex runMutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace

WaveOut* OpenNullWaveOut(const WaveFormat& format, WaveOutCallback callback, void* instance,
                         bool record) {
  NullState& s = State();
  bool realTime;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    if (s.openFails || (s.refusedRate != 0 && format.sampleRate == s.refusedRate)) return nullptr;
    // The mode is fixed at opening; a later SetVirtualTime neither starts nor stops this device's
    // thread.
    realTime = !s.virtualTime;
    ++s.openCount;
    if (record) s.recordedFormat = format;
  }
  auto* device = new (std::nothrow) NullDevice(format, callback, instance, record, realTime);
  if (device == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> devices(s.devicesMutex);
  std::lock_guard<std::mutex> hold(s.mutex);
  s.devices.push_back(device);
  return device;
}

void NullDevice::Unregister() {
  NullState& s = State();
  // Blocks while another thread is inside Advance, which holds this lock for its whole run.
  std::lock_guard<std::recursive_mutex> devices(s.devicesMutex);
  std::lock_guard<std::mutex> hold(s.mutex);
  for (size_t i = 0; i < s.devices.size(); ++i)
    if (s.devices[i] == this) {
      s.devices.erase(s.devices.begin() + long(i));
      break;
    }
}

bool GetNullWaveOutCaps(uint32_t* formats) {
  NullState& s = State();
  std::lock_guard<std::mutex> hold(s.mutex);
  *formats = s.caps;
  return true;
}

namespace NullWaveOut {

void SetVirtualTime(bool on) {
  std::lock_guard<std::mutex> hold(State().mutex);
  State().virtualTime = on;
}

void Advance(uint32_t ms) {
  NullState& s = State();
  std::lock_guard<std::recursive_mutex> hold(s.devicesMutex);
  // Works on a copy because s.mutex must be free while devices play: PlayFrames locks it, and a
  // callback that opens a device adds to the live list.
  std::vector<NullDevice*> devices;
  {
    std::lock_guard<std::mutex> list(s.mutex);
    devices.assign(s.devices.begin(), s.devices.end());
  }
  for (NullDevice* d : devices) d->AdvanceMs(ms);
}

void SetCaps(uint32_t formats) {
  std::lock_guard<std::mutex> hold(State().mutex);
  State().caps = formats;
}

void SetOpenFails(bool fail) {
  std::lock_guard<std::mutex> hold(State().mutex);
  State().openFails = fail;
}

void RefuseRate(uint32_t rate) {
  std::lock_guard<std::mutex> hold(State().mutex);
  State().refusedRate = rate;
}

int OpenCount() {
  std::lock_guard<std::mutex> hold(State().mutex);
  return State().openCount;
}

size_t RecordedBytes() {
  std::lock_guard<std::mutex> hold(State().mutex);
  return State().recording.size();
}

void CopyRecording(uint8_t* out, size_t offset, size_t length) {
  std::lock_guard<std::mutex> hold(State().mutex);
  const std::vector<uint8_t>& r = State().recording;
  // Positions past the end of the recording read as zero, so out is filled for its full length.
  for (size_t i = 0; i < length; ++i) out[i] = offset + i < r.size() ? r[offset + i] : 0;
}

WaveFormat RecordedFormat() {
  std::lock_guard<std::mutex> hold(State().mutex);
  return State().recordedFormat;
}

void SetMixLiveDevices(bool on) {
  std::lock_guard<std::mutex> hold(State().mutex);
  State().mixLiveDevices = on;
}

void ClearRecording() {
  std::lock_guard<std::mutex> hold(State().mutex);
  State().recording.clear();
  State().openCount = 0;
}

bool WriteRecordingWav(const char* path) {
  NullState& s = State();
  std::lock_guard<std::mutex> hold(s.mutex);
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const WaveFormat& f = s.recordedFormat;
  auto put32 = [file](uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, file);
  };
  auto put16 = [file](uint16_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, file);
  };
  uint32_t size = uint32_t(s.recording.size());
  std::fwrite("RIFF", 1, 4, file);
  // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk and 8
  // for the data chunk's header make 36, plus the samples.
  put32(36 + size);
  std::fwrite("WAVEfmt ", 1, 8, file);
  put32(16);
  // Format tag 1 is plain PCM, which needs only the 16-byte fmt chunk announced above.
  put16(1);
  put16(f.channels);
  put32(f.sampleRate);
  put32(f.avgBytesPerSec);
  put16(f.blockAlign);
  put16(f.bitsPerSample);
  std::fwrite("data", 1, 4, file);
  put32(size);
  // An empty recording writes only the header (fwrite takes no null buffer).
  bool ok = size == 0 || std::fwrite(s.recording.data(), 1, size, file) == size;
  // fclose comes first so that the file is closed even after a short write; it also flushes, so
  // its failure counts as a failed write.
  return std::fclose(file) == 0 && ok;
}

}  // namespace NullWaveOut
}  // namespace vxm
