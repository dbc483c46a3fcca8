// What a player keeps for its movies on the user's disk (shared objects) and
// the user's decisions (the settings): made by the layer that owns them on
// first use, and driven by the player once a frame, at a reset and at its end.
#pragma once

namespace vxm {

class ScriptObject;

class PlayerStorage {
 public:
  virtual ~PlayerStorage() = default;
  // Once a frame, after the timelines and actions.
  virtual void ServiceFrame() = 0;
  // Once a frame, before the timelines advance (questions to the user).
  virtual void ServiceDialog() = 0;
  // Reset and end of the player: every object is written (without asking)
  // and dropped, open questions go.
  virtual void Reset() = 0;
  // A local path the user's settings trust (its movies play localTrusted).
  virtual bool IsTrustedPath(const char* posixPath) = 0;
  // Whether the user's decision keeps the camera or microphone of this
  // script object from capturing; with ask, an open question is put to the
  // user (the answer comes on a later frame). Denied without settings.
  // The view changed (window size, zoom, scaling): the settings dialog, when
  // shown, is placed again.
  virtual void LayoutDialog() {}
  virtual bool IsCaptureDenied(ScriptObject* object, bool ask) {
    (void)object;
    (void)ask;
    return true;
  }
};

}  // namespace vxm
