// Wave output over SDL2 audio: the SDL callback thread pulls the queue.
#include <SDL.h>

#include <mutex>
#include <new>

#include "platform/audio/queued_wave_out.h"

namespace vxm {
namespace {

bool InitSdlAudio() {
  static std::once_flag once;
  static bool ok = false;
  // Initialises once for the process, even with several threads asking; the first result, success
  // or failure, is what later calls get.
  std::call_once(once, [] { ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; });
  return ok;
}

class SdlDevice : public QueuedWaveOut {
 public:
  SdlDevice(const WaveFormat& format, WaveOutCallback callback, void* instance)
      : QueuedWaveOut(format, callback, instance) {}
  ~SdlDevice() override {
    Stop();  // joins the callback thread first
    Reset();
  }
  bool Open() {
    SDL_AudioSpec want{}, have{};
    want.freq = int(format_.sampleRate);
    want.format = format_.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = uint8_t(format_.channels);
    want.samples = 1024;
    want.callback = &SdlDevice::Pull;
    want.userdata = this;
    // Allowing no changes makes SDL convert to the hardware's format itself, so the queue's bytes
    // can be passed on as they are and have needs no check.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    // SDL opens devices paused; pulling begins here. Each pull asks for 1024 frames, about 23 ms
    // at 44100 Hz.
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }
  void Stop() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
  }

 private:
  static void Pull(void* self, Uint8* stream, int length) {
    // Runs on SDL's audio thread, and so do the done callbacks it leads to. Consume fills the
    // whole stream, with silence where needed.
    static_cast<SdlDevice*>(self)->Consume(stream, size_t(length > 0 ? length : 0));
  }
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

WaveOut* OpenSdlWaveOut(const WaveFormat& format, WaveOutCallback callback, void* instance) {
  if (!InitSdlAudio()) return nullptr;
  auto* device = new (std::nothrow) SdlDevice(format, callback, instance);
  if (device == nullptr) return nullptr;
  if (!device->Open()) {
    // Device id 0 makes Stop skip the close, and Reset finds an empty queue.
    delete device;
    return nullptr;
  }
  return device;
}

bool GetSdlWaveOutCaps(uint32_t* formats) {
  if (!InitSdlAudio()) return false;
  *formats = kWaveCapsAll;
  return true;
}

}  // namespace vxm
