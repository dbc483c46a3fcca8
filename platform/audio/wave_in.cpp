// Wave input: a queue of capture buffers shared by the back ends, the null
// capture device (virtual time) and SDL2 capture.
#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/audio/wave_in.h"
#include "platform/audio/wave_out.h"

namespace vxm {
namespace {

// Mirror of the output queue: a source pushes bytes through Capture, and played counts the bytes
// filled. mutex_ guards the list and started_, and is released before the data callback runs, so
// the callback may add buffers again.
class QueuedWaveIn : public WaveIn {
 public:
  QueuedWaveIn(const WaveFormat& format, WaveInCallback callback, void* instance)
      : format_(format), callback_(callback), instance_(instance) {}
  int Prepare(WaveHeader* h) override {
    h->flags |= kWaveHeaderPrepared;
    return kWaveOk;
  }
  int Unprepare(WaveHeader* h) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (h->flags & kWaveHeaderQueued) return kWaveStillPlaying;
    h->flags &= ~uint32_t(kWaveHeaderPrepared);
    return kWaveOk;
  }
  int AddBuffer(WaveHeader* h) override {
    if (!(h->flags & kWaveHeaderPrepared)) return kWaveError;
    std::lock_guard<std::mutex> hold(mutex_);
    h->flags = (h->flags & ~uint32_t(kWaveHeaderDone)) | kWaveHeaderQueued;
    h->played = 0;
    h->next = nullptr;
    // Walks to the end so that buffers fill in the order added.
    WaveHeader** tail = &head_;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = h;
    return kWaveOk;
  }
  int Start() override {
    std::lock_guard<std::mutex> hold(mutex_);
    started_ = true;
    return kWaveOk;
  }
  int Stop() override {
    std::lock_guard<std::mutex> hold(mutex_);
    // Only pauses: a partly filled buffer stays queued with its count, and Start goes on filling
    // it from there.
    started_ = false;
    return kWaveOk;
  }
  int Reset() override {
    WaveHeader* list;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      started_ = false;
      // Detached before delivery, so buffers added by the callback join a new list. Partly filled
      // buffers go back too, with played telling how much they hold.
      list = head_;
      head_ = nullptr;
      for (WaveHeader* h = list; h != nullptr; h = h->next)
        h->flags = (h->flags & ~uint32_t(kWaveHeaderQueued)) | kWaveHeaderDone;
    }
    Deliver(list);
    return kWaveOk;
  }
  // Records bytes into the queued buffers while started.
  void Capture(const uint8_t* bytes, size_t length) {
    WaveHeader* doneHead = nullptr;
    WaveHeader** doneTail = &doneHead;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      // Sound arriving while stopped is dropped, not kept for the next Start.
      if (!started_) return;
      // Input may span buffers: 150 bytes into two empty 100-byte buffers complete the first and
      // leave the second at 50. Bytes that remain when the queue runs out are dropped.
      while (length > 0 && head_ != nullptr) {
        WaveHeader* h = head_;
        size_t room = h->length - h->played;
        size_t n = room < length ? room : length;
        std::memcpy(h->data + h->played, bytes, n);
        h->played += uint32_t(n);
        bytes += n;
        length -= n;
        if (h->played >= h->length) {
          head_ = h->next;
          h->next = nullptr;
          h->flags = (h->flags & ~uint32_t(kWaveHeaderQueued)) | kWaveHeaderDone;
          *doneTail = h;
          doneTail = &h->next;
        }
      }
    }
    Deliver(doneHead);
  }
  bool started() {
    std::lock_guard<std::mutex> hold(mutex_);
    return started_;
  }
  const WaveFormat& format() const { return format_; }

 private:
  void Deliver(WaveHeader* list) {
    while (list != nullptr) {
      // Saved first because the callback may queue this buffer again, which overwrites next.
      WaveHeader* next = list->next;
      list->next = nullptr;
      if (callback_ != nullptr) callback_(instance_, kWaveInData, list);
      list = next;
    }
  }

  WaveFormat format_;
  WaveInCallback callback_;
  void* instance_;
  std::mutex mutex_;
  WaveHeader* head_ = nullptr;
  bool started_ = false;
};

class NullCapture;

// devicesMutex guards all of these fields, not just the list. It is recursive because data
// callbacks run inside Advance and may call back into functions that lock it, such as SetSignal.
struct NullInState {
  std::recursive_mutex devicesMutex;
  std::vector<NullCapture*> devices;
  double hz = 440;
  double amplitude = 8000;
  std::vector<std::string> names{"Null Microphone"};
};

NullInState& InState() {
  static NullInState state;
  return state;
}

class NullCapture : public QueuedWaveIn {
 public:
  using QueuedWaveIn::QueuedWaveIn;
  // Leaves the list first, waiting for an Advance on another thread to end, so that no later one
  // finds this device. Reset then returns the buffers outside the lock.
  ~NullCapture() override {
    {
      std::lock_guard<std::recursive_mutex> hold(InState().devicesMutex);
      auto& d = InState().devices;
      for (size_t i = 0; i < d.size(); ++i)
        if (d[i] == this) {
          d.erase(d.begin() + long(i));
          break;
        }
    }
    Reset();
  }
  void AdvanceMs(uint32_t ms) {
    // A stopped device skips the time altogether, so phase_ stands still and the sine goes on
    // where it paused.
    if (!started()) return;
    const WaveFormat& f = format();
    // Same carry of thousandths of a frame as in the null output: at 22050 Hz, 1 ms gives 22
    // frames and leaves 50, so 20 such steps give 441 frames.
    uint64_t total = uint64_t(ms) * f.sampleRate + remainder_;
    remainder_ = total % 1000;
    uint64_t frames = total / 1000;
    std::vector<uint8_t> bytes(size_t(frames) * f.blockAlign);
    NullInState& s = InState();
    // phase_ counts frames over the device's life, which joins the sine smoothly from one call to
    // the next.
    for (uint64_t i = 0; i < frames; ++i, ++phase_) {
      double v = s.amplitude * std::sin(2 * 3.14159265358979 * s.hz * double(phase_) / f.sampleRate);
      // Every channel of a frame gets the same sample.
      for (int c = 0; c < f.channels; ++c) {
        size_t at = size_t(i) * f.blockAlign + size_t(c) * (f.bitsPerSample / 8);
        if (f.bitsPerSample == 16) {
          auto sample = int16_t(std::lround(v));
          std::memcpy(&bytes[at], &sample, 2);
        } else {
          // The amplitude is in 16-bit units and is scaled down around the 8-bit midpoint: 8000 /
          // 256 rounds to 31, so samples run from 97 to 159.
          bytes[at] = uint8_t(128 + std::lround(v / 256));
        }
      }
    }
    Capture(bytes.data(), bytes.size());
  }

 private:
  uint64_t remainder_ = 0;
  uint64_t phase_ = 0;
};

class SdlCapture : public QueuedWaveIn {
 public:
  using QueuedWaveIn::QueuedWaveIn;
  ~SdlCapture() override {
    // Closing the device ends SDL's callbacks, so nothing fills buffers while Reset returns them.
    // The subsystem is released last, and only if Open acquired it.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    Reset();
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool Open(int index) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // Set as soon as the subsystem is held, so that the destructor releases it even when opening
    // the device fails below.
    initialised_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = int(format().sampleRate);
    want.format = format().bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = uint8_t(format().channels);
    want.samples = 512;
    want.callback = [](void* self, Uint8* stream, int length) {
      static_cast<SdlCapture*>(self)->Capture(stream, size_t(length > 0 ? length : 0));
    };
    want.userdata = this;
    const char* name = SDL_GetAudioDeviceName(index, 1);
    // The 1 asks for a capture device; the final 0 makes SDL convert, so the bytes arrive in the
    // format requested.
    device_ = SDL_OpenAudioDevice(name, 1, &want, &have, 0);
    if (device_ == 0) return false;
    // SDL delivers sound from here on, but Capture discards it until Start is called.
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

 private:
  SDL_AudioDeviceID device_ = 0;
  bool initialised_ = false;
};

// Audio initialised for one query, and let go after it (the driver is
// chosen again at the next one).
class SdlAudioQuery {
 public:
  SdlAudioQuery() : ok_(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}
  ~SdlAudioQuery() {
    // SDL counts initialisations, so this gives back only the query's own hold and leaves an open
    // capture device running.
    if (ok_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};


}  // namespace

WaveBackend GetWaveInBackend() {
  if (const char* name = std::getenv("VXM_AUDIO_IN")) {
    if (std::strcmp(name, "null") == 0) return WaveBackend::kNull;
    if (std::strcmp(name, "sdl") == 0) return WaveBackend::kSdl;
  }
  // Reached when the variable is unset or holds any other word. The environment is read on each
  // call, so the answer is not fixed at startup.
  return GetWaveBackend();
}

int GetWaveInDeviceCount() {
  if (GetWaveInBackend() == WaveBackend::kNull) {
    std::lock_guard<std::recursive_mutex> hold(InState().devicesMutex);
    return int(InState().names.size());
  }
  SdlAudioQuery audio;
  if (!audio.ok()) return 0;
  int count = SDL_GetNumAudioDevices(1);
  // SDL returns a negative number when it cannot list the devices; callers see that as none.
  return count > 0 ? count : 0;
}

bool GetWaveInProductName(int index, char* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return false;
  std::string name;
  if (GetWaveInBackend() == WaveBackend::kNull) {
    std::lock_guard<std::recursive_mutex> hold(InState().devicesMutex);
    if (index < 0 || size_t(index) >= InState().names.size()) return false;
    name = InState().names[size_t(index)];
  } else {
    SdlAudioQuery audio;
    if (!audio.ok()) return false;
    const char* sdlName = SDL_GetAudioDeviceName(index, 1);
    if (sdlName == nullptr) return false;
    // Copied while audio is still held, since the name belongs to SDL and the query lets go at the
    // end of this block.
    name = sdlName;
  }
  // Long names are cut to leave room for the terminating zero: a capacity of 8 turns "Null
  // Microphone" into "Null Mi".
  size_t n = name.size() < capacity - 1 ? name.size() : capacity - 1;
  std::memcpy(out, name.data(), n);
  out[n] = 0;
  return true;
}

WaveIn* OpenWaveInDevice(int index, const WaveFormat& format, WaveInCallback callback,
                         void* instance) {
  if (GetWaveInBackend() == WaveBackend::kNull) {
    if (index < 0 || index >= GetWaveInDeviceCount()) return nullptr;
    auto* device = new (std::nothrow) NullCapture(format, callback, instance);
    if (device == nullptr) return nullptr;
    std::lock_guard<std::recursive_mutex> hold(InState().devicesMutex);
    // From here Advance reaches the device. The index only had to be in range; all null devices
    // record the same signal.
    InState().devices.push_back(device);
    return device;
  }
  auto* device = new (std::nothrow) SdlCapture(format, callback, instance);
  if (device == nullptr) return nullptr;
  if (!device->Open(index)) {
    // The destructor copes with a half-opened device: it closes and releases only what Open
    // obtained.
    delete device;
    return nullptr;
  }
  return device;
}

// The virtual destructor detaches the device from its source and calls Reset, so the data callback
// must still be usable here.
void CloseWaveInDevice(WaveIn* device) { delete device; }

namespace NullWaveIn {

void SetSignal(double hz, double amplitude) {
  std::lock_guard<std::recursive_mutex> hold(InState().devicesMutex);
  InState().hz = hz;
  InState().amplitude = amplitude;
}

void SetDeviceNames(const char* const* names, int count) {
  std::lock_guard<std::recursive_mutex> hold(InState().devicesMutex);
  // The strings are copied, so the caller's array may go afterwards. A count of 0 leaves no device
  // to open.
  InState().names.assign(names, names + count);
}

void Advance(uint32_t ms) {
  std::lock_guard<std::recursive_mutex> hold(InState().devicesMutex);
  // Iterates over a copy because a data callback may open a device, and growing the live vector
  // would invalidate the loop.
  std::vector<NullCapture*> devices = InState().devices;
  for (NullCapture* d : devices) d->AdvanceMs(ms);
}

}  // namespace NullWaveIn
}  // namespace vxm
