/*
 * Routes wave output calls to the SDL or the null back end. One process-wide atomic holds the
 * choice, and it is looked up on each capability query and each open. An open device keeps the
 * back end it came from, so changing the choice affects only later calls.
 */
#include "platform/audio/wave_out.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace vxm {

WaveOut* OpenSdlWaveOut(const WaveFormat& format, WaveOutCallback callback, void* instance);
bool GetSdlWaveOutCaps(uint32_t* formats);
WaveOut* OpenNullWaveOut(const WaveFormat& format, WaveOutCallback callback, void* instance,
                         bool record);
bool GetNullWaveOutCaps(uint32_t* formats);

namespace {

std::atomic<int>& Backend() {
  // The environment is read once, at first use; any value but "null" means SDL.
  static std::atomic<int> backend{[] {
    const char* choice = std::getenv("VXM_AUDIO");
    return choice != nullptr && std::strcmp(choice, "null") == 0 ? int(WaveBackend::kNull)
                                                                  : int(WaveBackend::kSdl);
  }()};
  return backend;
}

}  // namespace

void SetWaveBackend(WaveBackend backend) { Backend() = int(backend); }
WaveBackend GetWaveBackend() { return WaveBackend(Backend().load()); }

bool GetWaveOutCaps(uint32_t* formats) {
  // Checked here because both back ends write through the pointer unconditionally.
  if (formats == nullptr) return false;
  return GetWaveBackend() == WaveBackend::kNull ? GetNullWaveOutCaps(formats)
                                                : GetSdlWaveOutCaps(formats);
}

WaveOut* OpenWaveOutDevice(const WaveFormat& format, WaveOutCallback callback, void* instance,
                           bool record) {
  if (GetWaveBackend() == WaveBackend::kNull)
    return OpenNullWaveOut(format, callback, instance, record);
  // SDL devices cannot record, so record is dropped.
  return OpenSdlWaveOut(format, callback, instance);
}

// Each device stops its consumer and returns pending buffers as it dies.
void CloseWaveOutDevice(WaveOut* device) { delete device; }

}  // namespace vxm
