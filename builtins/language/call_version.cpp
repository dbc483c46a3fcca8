/*
 * Finds the movie version a native call runs for from the security owner of its this object, and
 * takes the player's current version whenever that lookup yields 0.
 */
#include "builtins/language/call_version.h"

#include "player/interpreter/native_call.h"
#include "core/script/script_object.h"
#include "player/player.h"
#include "core/script/security_context.h"

namespace vxm {

int ThisObjectMovieVersion(const NativeCall* call) {
  if (!call->thisValue.IsObject()) return 0;
  const SecurityContext* owner = call->thisValue.Object()->GetSecurityOwner();
  return owner != nullptr ? owner->version : 0;
}

int CallMovieVersion(const NativeCall* call) {
  int version = ThisObjectMovieVersion(call);
  return version != 0 ? version : call->player->GetCurrentVersion();
}

}  // namespace vxm
