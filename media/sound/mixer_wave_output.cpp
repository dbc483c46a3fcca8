// The device side of the mixer: output format from the device's
// capabilities, opening and closing, buffer headers, the mixing timer and
// the done callback.
#include "core/base/fixed_math.h"
#include "media/sound/sound_mixer.h"
#include "media/sound/wave_format.h"
#include "platform/system/process_lock.h"

namespace vxm {
namespace {

constexpr int32_t kFortyFourPointOne = 0x2C1999;  // 44.1 in 16.16

}  // namespace

void SoundMixer::GetDeviceCaps(int32_t* bufferCount, int32_t* bufferSize, uint32_t* format) {
  *bufferCount = 4;
  *bufferSize = 8192;
  device_.store(nullptr);
  uint32_t f = (*format & 0xF0) | 0x0F;
  uint32_t caps = 0;
  if (!GetWaveOutCaps(&caps)) caps = 0;
  if (!(caps & kWaveCaps4M16) && ((f >> 2) & 3) > 2) f = (f & ~0x0Cu) | (2 << 2);
  if (!(caps & kWaveCaps2M16)) {
    if (((f >> 2) & 3) > 1) f = (f & ~0x0Cu) | (1 << 2);
    f &= ~2u;
  }
  if (!(caps & kWaveCaps2S16)) f &= ~1u;
  *format = f;
}

bool SoundMixer::OpenWaveOut(uint32_t format) {
  WaveOut* device = OpenWaveOutDevice(MakeWaveFormat(format), &SoundMixer::WaveOutCallback, this,
                                      true);
  if (device == nullptr) return false;
  device_.store(device);
  int32_t duration = FixedDiv(bufferFrames_, kFortyFourPointOne);
  timerPeriod_ = uint32_t(duration / 2);
  if (timerEnabled_) timer_.Start(timerPeriod_ > 0 ? timerPeriod_ : 1, &MixTimerCallback, this);
  return true;
}

bool SoundMixer::CloseWaveOut() {
  timer_.Stop();
  WaveOut* device = device_.exchange(nullptr);
  if (device != nullptr) {
    SleepMs(1);
    device->Reset();
    for (int32_t i = 0; i < bufferCount_; ++i)
      for (int tries = 0; tries < 50 && device->Unprepare(&headers_[i]) == kWaveStillPlaying; ++tries)
        SleepMs(1);
    CloseWaveOutDevice(device);
  }
  for (BufferRecord& r : records_) r.inUse.store(0);
  return true;
}

void SoundMixer::SetWaveHeader(BufferRecord* record) {
  WaveHeader& h = headers_[record->index];
  h = WaveHeader();
  h.data = record->data;
  h.length = record->bytes;
  h.user = record->index;
}

void SoundMixer::WriteBuffer(BufferRecord* record) {
  WaveOut* device = device_.load();
  if (device == nullptr) return;
  WaveHeader* h = &headers_[record->index];
  record->inUse.store(1);
  if (device->Prepare(h) != kWaveOk || device->Write(h) != kWaveOk) record->inUse.store(0);
}

void SoundMixer::UnprepareBuffer(BufferRecord* record) {
  WaveOut* device = device_.load();
  if (device != nullptr) device->Unprepare(&headers_[record->index]);
}

// The thread that stops the timer may hold the process lock while it waits
// for this thread, so the callback gives up its turn when the timer stops.
void SoundMixer::MixTimerCallback(void* context) {
  auto* mixer = static_cast<SoundMixer*>(context);
  while (!ProcessLockTryEnter()) {
    if (mixer->timer_.stopping()) return;
    SleepMs(1);
  }
  mixer->FillBuffers();
  ProcessLockLeave();
}

void SoundMixer::WaveOutCallback(void* mixer, uint32_t message, WaveHeader* header) {
  if (message == kWaveOutDone && header != nullptr)
    static_cast<SoundMixer*>(mixer)->OnBufferDone(uint32_t(header->user));
}

}  // namespace vxm
