// What a video display object is attached to besides its own embedded
// stream: a camera (kind 1) or a network stream (kind 2). The video keeps a
// pointer back to its source, which the source clears when it lets go.
#pragma once

namespace vxm {

class DisplayObject;

class VideoSource {
 public:
  virtual ~VideoSource() = default;
  virtual int SourceKind() const = 0;
  virtual void AttachVideo(DisplayObject* video) = 0;
  // The video is going (or takes another source): no script runs here.
  virtual void DetachVideo(DisplayObject* video) = 0;
};

}  // namespace vxm
