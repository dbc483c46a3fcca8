// The player's network connections to streaming servers and remoting
// gateways: made by the layer that owns them on first use, and driven by the
// player's frame driver, at a reset and at its end.
#pragma once

namespace vxm {

class PlayerConnections {
 public:
  virtual ~PlayerConnections() = default;
  // Once a frame, before the timelines: replies, server calls and status
  // events. True when new video was delivered and the screen should update.
  virtual bool ServiceBeforeTimelines() = 0;
  // Once a frame, after the timelines and actions: the calls collected for
  // remoting gateways go out.
  virtual void ServiceAfterTimelines() = 0;
  // Reset and end of the player: every connection closes, and each is
  // destroyed once its threads have ended.
  virtual void Reset() = 0;
};

}  // namespace vxm
