// The process's cameras: enumerates the platform's video input devices and
// makes one binding and one capture device per device that can be opened,
// by consecutive index, the first time an index is asked for; measures the
// process's CPU load for the capture rate's adaptation.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vxm {

class CaptureBinding;
class CaptureDevice;
class VideoCaptureBackend;

class CaptureManager {
 public:
  // The platform's back end when none is given.
  explicit CaptureManager(VideoCaptureBackend* backend = nullptr);
  ~CaptureManager();
  CaptureManager(const CaptureManager&) = delete;
  CaptureManager& operator=(const CaptureManager&) = delete;

  // Devices are made up to the index the text names.
  void EnsureDevice(const std::string& indexText);
  // Null when no device has this index.
  CaptureDevice* FindDevice(const std::string& indexText);
  // The average of the last four load samples in percent.
  int GetCpuUsage();
  int createdCount();

  // Tests give the load readings: process CPU time in 100 ns units and the
  // millisecond tick count.
  using CpuReader = void (*)(uint64_t* cpu100ns, uint32_t* ticksMs);
  void SetCpuReader(CpuReader reader);

 private:
  std::mutex lock_;
  VideoCaptureBackend* backend_;
  int deviceCount_ = -1;
  int nextPosition_ = 0;
  std::vector<CaptureBinding*> bindings_;
  int created_ = 0;
  CpuReader cpuReader_;
  uint32_t lastTick_ = 0;
  uint64_t lastCpu_ = 0;
  uint32_t cpuSamples_[4] = {};
  uint32_t nextSample_ = 0;
};

}  // namespace vxm
