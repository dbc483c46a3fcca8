// bench-links: vxm_media
// Camera frames: encoding 320x240 frames at quality 80 (frames per second),
// and the CPU share of capturing and encoding a test camera at 15 frames per
// second through the real capture pipeline (the process's CPU time over the
// wall time, reported as the counter cpu_percent).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "media/capture/capture_device.h"
#include "media/capture/capture_manager.h"
#include "media/capture/h263_video_encoder.h"
#include "media/sound/stream_message.h"
#include "platform/system/process_info.h"

namespace vxm {
namespace {

// A bottom-up 24-bit frame of a pattern that moves with n.
std::vector<uint8_t> MovingFrame(int w, int h, int n) {
  std::vector<uint8_t> frame(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = frame.data() + (size_t(y) * w + x) * 3;
      const bool square = (x - n * 3 + w) % w < w / 4 && y > h / 3 && y < h / 2;
      p[0] = uint8_t(square ? 40 : x * 255 / w);
      p[1] = uint8_t(square ? 220 : ((x + y) / 8 % 2) * 120 + 60);
      p[2] = uint8_t(square ? 250 : y * 255 / h);
    }
  return frame;
}

void BM_EncodeCameraFrames(benchmark::State& state) {
  const int w = 320, h = 240;
  std::vector<std::vector<uint8_t>> frames;
  for (int i = 0; i < 16; ++i) frames.push_back(MovingFrame(w, h, i));
  CaptureSettings settings;
  settings.quality = 80;
  settings.bandwidth = 0;
  H263VideoEncoder encoder;
  size_t n = 0, bytes = 0;
  for (auto _ : state) {
    EncoderInput input{&settings, w, h, 15.0f, frames[n % frames.size()].data()};
    int32_t motion = 0;
    StreamMessage* m = encoder.Encode(input, &motion);
    if (m != nullptr) bytes += m->Length();
    StreamMessage::Dispose(m);
    ++n;
  }
  state.SetItemsProcessed(int64_t(n));
  state.counters["bytes_per_frame"] = n > 0 ? double(bytes) / double(n) : 0;
}
BENCHMARK(BM_EncodeCameraFrames)->Unit(benchmark::kMillisecond);

// One second of a 320x240 test camera at 15 frames per second, each new
// frame encoded at quality 80 as a camera object would.
void BM_CaptureAndEncodeAt15Fps(benchmark::State& state) {
  setenv("VXM_TEST_CAMERAS", "Bench Camera=ball:320x240@30", 1);
  CaptureManager manager;
  CaptureDevice* device = manager.FindDevice("0");
  if (device == nullptr) {
    state.SkipWithError("no test camera");
    return;
  }
  device->SetMode(320, 240, 15, true);
  device->SetQuality(0, 80);
  H263VideoEncoder encoder;
  std::vector<uint8_t> copy(size_t(320) * 240 * 3);
  double cpuShare = 0;
  int encoded = 0;
  for (auto _ : state) {
    device->AddUser(1);
    const uint64_t cpuStart = ProcessCpuTime100ns();
    const auto wallStart = std::chrono::steady_clock::now();
    uint32_t last = device->lastCaptureTime();
    while (std::chrono::steady_clock::now() - wallStart < std::chrono::seconds(1)) {
      bool fresh = false;
      {
        BusyHold hold(device->busyGuard());
        if (hold.held() && device->frame() != nullptr && device->lastCaptureTime() != last) {
          last = device->lastCaptureTime();
          std::copy(device->frame(), device->frame() + copy.size(), copy.begin());
          fresh = true;
        }
      }
      if (fresh) {
        EncoderInput input{&device->settings(), 320, 240, 15.0f, copy.data()};
        int32_t motion = 0;
        StreamMessage::Dispose(encoder.Encode(input, &motion));
        ++encoded;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    cpuShare = 100.0 * double(ProcessCpuTime100ns() - cpuStart) / 1e7 / wall;
    device->AddUser(-1);
  }
  state.counters["cpu_percent"] = cpuShare;
  state.counters["frames_encoded"] = encoded;
  unsetenv("VXM_TEST_CAMERAS");
}
BENCHMARK(BM_CaptureAndEncodeAt15Fps)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vxm
