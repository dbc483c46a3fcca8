/*
 * Keeps a process-wide mixer pointer and hooks a newly created mixer into the shared raster
 * tables, so that its buffers are refilled during scanning. While recording is on, a new mixer
 * gets the virtual clock and no timer, and AdvanceSoundTime moves refill, device and clock forward
 * together. An existing mixer is switched over only while its device is closed, so recording
 * should begin before that mixer opens it.
 */
#include "player/timeline/sound_service.h"

#include <atomic>

#include "media/sound/sound_mixer.h"
#include "platform/system/process_lock.h"
#include "platform/audio/wave_out.h"
#include "render/raster/raster_tables.h"

namespace vxm {
namespace {

std::atomic<SoundMixer*> g_processMixer{nullptr};
std::atomic<bool> g_recording{false};
// Only moves forward: a new recording clears the played audio but not this clock.
std::atomic<uint32_t> g_recordingClock{1};

void FillDuringScan(void* owner) { static_cast<SoundMixer*>(owner)->FillBuffers(); }

}  // namespace

SoundMixer* ProcessMixer() { return g_processMixer.load(); }

void SetProcessMixer(SoundMixer* mixer) { g_processMixer.store(mixer); }

SoundMixer* CreateProcessMixer() {
  auto* mixer = new SoundMixer();
  if (mixer == nullptr) return nullptr;
  if (g_recording.load()) {
    mixer->SetClock(&SoundRecordingClock);
    mixer->SetTimerEnabled(false);
  }
  mixer->Init();
  RasterTables* tables = SharedRasterTables();
  {
    // The owner and its callback change under one lock, so a reader holding it sees a matching
    // pair.
    ProcessLockGuard lock;
    tables->serviceOwner = mixer;
    tables->serviceDuringScan = &FillDuringScan;
  }
  SetProcessMixer(mixer);
  return mixer;
}

void DestroyProcessMixer(SoundMixer* mixer) {
  if (mixer == nullptr) return;
  {
    ProcessLockGuard lock;
    RasterTables* tables = SharedRasterTables();
    // A hook that a newer mixer has since installed is left alone.
    if (tables->serviceOwner == mixer) {
      tables->serviceDuringScan = nullptr;
      tables->serviceOwner = nullptr;
    }
    if (ProcessMixer() == mixer) SetProcessMixer(nullptr);
    mixer->Shutdown();
  }
  delete mixer;
}

void BeginSoundRecording() {
  ProcessLockGuard lock;
  SetWaveBackend(WaveBackend::kNull);
  NullWaveOut::SetVirtualTime(true);
  NullWaveOut::ClearRecording();
  NullWaveOut::SetMixLiveDevices(true);
  g_recording.store(true);
  SoundMixer* mixer = ProcessMixer();
  if (mixer != nullptr && !mixer->DeviceOpen()) {
    mixer->SetClock(&SoundRecordingClock);
    mixer->SetTimerEnabled(false);
  }
}

void EndSoundRecording() {
  g_recording.store(false);
  NullWaveOut::SetMixLiveDevices(false);
}

bool SoundRecordingActive() { return g_recording.load(); }

uint32_t SoundRecordingClock() { return g_recordingClock.load(); }

void AdvanceSoundTime(uint32_t ms) {
  while (ms > 0) {
    uint32_t step = ms < 10 ? ms : 10;
    SoundMixer* mixer = ProcessMixer();
    // The refill comes before each step: 25 ms runs as 10, 10 and 5, with three refills.
    if (mixer != nullptr) mixer->FillBuffers();
    NullWaveOut::Advance(step);
    g_recordingClock.fetch_add(step);
    ms -= step;
  }
}

bool WriteSoundRecording(const char* path) {
  if (path == nullptr) return false;
  return NullWaveOut::WriteRecordingWav(path);
}

}  // namespace vxm
