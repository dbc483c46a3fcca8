// What a clip's attachAudio plays besides its own sounds: a microphone or a
// network stream. The clip keeps a pointer back to its source, which the
// source clears when it lets go.
#pragma once

namespace vxm {

class TimelineThread;

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual void AttachAudio(TimelineThread* clip) = 0;
  // The clip is going (or takes another source): no script runs here.
  virtual void DetachAudio(TimelineThread* clip) = 0;
};

}  // namespace vxm
