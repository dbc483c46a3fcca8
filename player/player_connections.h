// The player's network connections to streaming servers and remoting
// gateways: made by the layer that owns them on first use, and driven by the
// player's frame driver, at a reset and at its end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

class ScriptObject;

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
  // The reply to a remoting packet, for the request target that names its
  // client (httpStatus 0 when the request failed without one).
  virtual void OnRemotingReply(ScriptObject* target, const uint8_t* bytes, size_t count, bool succeeded,
                               int32_t httpStatus) = 0;
  // The data-access decision refused the packet of that request target: it
  // was never posted.
  virtual void OnRemotingRefused(ScriptObject* target) = 0;
  // A block of a video-stream load (request flag 0x4000) for its target
  // object, with the total the load announced (-1 unknown); no data marks
  // the end of the load. A target that is no stream lets the bytes go.
  virtual void OnVideoStreamData(ScriptObject* target, const uint8_t* data, int32_t length, int64_t total) = 0;
};

}  // namespace vxm
