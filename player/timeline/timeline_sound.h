// The sound side of a timeline: its stream-sound state, the transform owner
// that the mixer asks for a channel's clip chain, and the SoundDef and
// SoundStart tags that the stream feeder met ahead of the shown frame, which
// the window thread runs (the feeder itself only hands over block data).
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/sound/sound_channel.h"

namespace vxm {

class DisplayList;
class AudioSource;
class StreamSoundPlayer;
class TimelineThread;

class TimelineSound : public SoundTransformOwner {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer) noexcept;

  explicit TimelineSound(TimelineThread* owner) : timeline(owner) {}

  int ClipTransforms(const SoundTransform** out, int max) const override;
  const SoundTransform& StateTransform() const override { return state.transform; }
  const SoundTransform& GlobalTransform() const override { return globalTransform; }
  SoundTransformOwner* RootOwner() override;

  // Window thread, under the process lock: the clip chain's transform and the
  // bytes, frames and clock the feeder may use.
  void Refresh();

  static constexpr int kMaxAheadTags = 32;

  TimelineThread* timeline;
  TimelineSoundState state;
  // What the feeder reads: copies made by the window thread.
  const uint8_t* feedData = nullptr;
  int32_t feedSize = 0;
  int32_t feedVersion = 0;
  int32_t feedFramesLoaded = 0;
  bool feedLoading = false;
  bool streamingLoad = false;  // a streaming-sound load (flag 0x800)
  bool rootMovie = false;
  uint32_t frameInterval = 1;
  int32_t bufferSeconds = 5;
  uint32_t (*clock)() = nullptr;
  // Combined transform of the clip chain (clip timelines up to the root).
  bool hasDisplayObject = false;
  SoundTransform chainTransform;
  SoundTransform globalTransform;
  // Tag starts of SoundDef/SoundStart tags met by the feeder, in order.
  int32_t aheadTags[kMaxAheadTags] = {};
  int aheadCount = 0;
  bool feedCorrupt = false;  // the feeder met an overrun
  uint16_t syncFlags = 0;    // the timeline's MP3 alignment bits, kept by the feeder
  StreamSoundPlayer* livePlayer = nullptr;  // of attachAudio
  AudioSource* audioSource = nullptr;       // what attachAudio attached
};

// The duration in ms of one block of a stream channel's sound (samples per
// block scaled to 44 kHz, times 10 / 441); 0 when it has none.
int32_t StreamSoundFrameMs(const SoundChannel* channel);

// Window thread, once per frame tick: runs the tags the feeders met ahead
// and refreshes what every feeder and transform owner reads.
void ServiceTimelineSounds(DisplayList& list);

}  // namespace vxm
