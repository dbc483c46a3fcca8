/*
 * Makes capture devices on demand under consecutive text indexes and averages the process's CPU
 * load. FindDevice first lets EnsureDevice create what is lacking, then searches the bindings. One
 * lock covers the device list and the load samples, so platform work on a new device's modes is
 * done after releasing it.
 */
#include "media/capture/capture_manager.h"

#include <cstdlib>
#include <new>

#include "media/capture/capture_binding.h"
#include "media/capture/capture_device.h"
#include "platform/capture/video_capture.h"
#include "platform/system/clock.h"
#include "platform/system/process_info.h"

namespace vxm {
namespace {

void ReadProcessLoad(uint64_t* cpu100ns, uint32_t* ticksMs) {
  *cpu100ns = ProcessCpuTime100ns();
  *ticksMs = timeGetTime();
}

}  // namespace

CaptureManager::CaptureManager(VideoCaptureBackend* backend)
    : backend_(backend != nullptr ? backend : GetVideoCaptureBackend()),
      cpuReader_(&ReadProcessLoad) {}

CaptureManager::~CaptureManager() {
  for (CaptureBinding* b : bindings_) {
    // The device goes first, since its destructor may still stop the stream through the binding.
    delete b->device();
    delete b;
  }
}

void CaptureManager::EnsureDevice(const std::string& indexText) {
  const long long asked = std::strtoll(indexText.c_str(), nullptr, 10);
  std::vector<CaptureDevice*> made;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The platform's list is read again on each call until a first device exists; from then on
    // positions and indexes stay fixed.
    if (created_ == 0) {
      deviceCount_ = backend_->Refresh();
      nextPosition_ = 0;
    }
    while (nextPosition_ < deviceCount_ && asked >= created_) {
      const int position = nextPosition_++;
      // With three positions of which the middle one fails to bind, the last becomes index 1.
      if (!backend_->Bind(position)) continue;  // indexes stay consecutive
      auto* binding = new (std::nothrow) CaptureBinding(this, backend_, position);
      if (binding == nullptr) break;
      auto* device = new (std::nothrow) CaptureDevice(std::to_string(created_), binding);
      if (device == nullptr) {
        delete binding;
        break;
      }
      binding->SetDevice(device);
      bindings_.push_back(binding);
      ++created_;
      made.push_back(device);
    }
  }
  // The defaults read the device's modes through the platform, outside the
  // manager's lock (the capture thread takes it for the load).
  for (CaptureDevice* device : made) device->SetDefaults();
}

CaptureDevice* CaptureManager::FindDevice(const std::string& indexText) {
  EnsureDevice(indexText);
  std::lock_guard<std::mutex> hold(lock_);
  for (CaptureBinding* b : bindings_)
    if (b->device()->index() == indexText) return b->device();
  return nullptr;
}

int CaptureManager::createdCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return created_;
}

void CaptureManager::SetCpuReader(CpuReader reader) {
  std::lock_guard<std::mutex> hold(lock_);
  cpuReader_ = reader != nullptr ? reader : &ReadProcessLoad;
  // Readings from two readers cannot be subtracted from each other, so the history starts over.
  lastTick_ = 0;
  lastCpu_ = 0;
  for (uint32_t& s : cpuSamples_) s = 0;
  nextSample_ = 0;
}

int CaptureManager::GetCpuUsage() {
  std::lock_guard<std::mutex> hold(lock_);
  uint64_t cpu = 0;
  uint32_t ticks = 0;
  cpuReader_(&cpu, &ticks);
  uint32_t usage = 0;
  // A millisecond is 10000 units of 100 ns, so units per millisecond divided by 100 are percent:
  // 5000000 units in 1000 ms give 50. Without elapsed time the sample is 0, which avoids a
  // division by zero.
  if (ticks != lastTick_)
    usage = uint32_t(uint32_t(cpu - lastCpu_) / (ticks - lastTick_)) / 100;
  lastTick_ = ticks;
  lastCpu_ = cpu;
  cpuSamples_[nextSample_] = usage;
  nextSample_ = (nextSample_ + 1) % 4;
  return int((cpuSamples_[0] + cpuSamples_[1] + cpuSamples_[2] + cpuSamples_[3]) / 4);
}

}  // namespace vxm
