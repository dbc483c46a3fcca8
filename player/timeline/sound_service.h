// The process's sound mixer as the player reaches it: made and hooked into
// the rasterizer (refills every 32 scanlines) when the player context is set
// up, unhooked and shut down when it goes; and the headless recording road
// (null device in virtual time) that test runs play sound through.
#pragma once

#include <cstdint>

namespace vxm {

class SoundMixer;

// An initialised mixer, installed as the process mixer and as the
// rasterizer's scan service; null without memory.
SoundMixer* CreateProcessMixer();
// Unhooks it, shuts it down and deletes it (null is ignored).
void DestroyProcessMixer(SoundMixer* mixer);

// The installed mixer, or null. Tests may install their own (null removes).
SoundMixer* ProcessMixer();
void SetProcessMixer(SoundMixer* mixer);

// Headless recording: every mixer made from now on (and the process mixer
// when its device is closed) plays into the null device in virtual time,
// refilled only by AdvanceSoundTime, and the device keeps what it played.
void BeginSoundRecording();
// Later mixers play to the device chosen before (the recording stays).
void EndSoundRecording();
// Refills the process mixer and lets the device play ms of audio, in steps
// of at most 10 ms.
void AdvanceSoundTime(uint32_t ms);
// The virtual clock of a recording run (the mixer reads it).
uint32_t SoundRecordingClock();
bool SoundRecordingActive();
// Writes what was played as a 44.1 kHz 16-bit stereo WAV file; false when it
// cannot be written.
bool WriteSoundRecording(const char* path);

}  // namespace vxm
