/*
 * Ties a sprite's load to the script object that takes its bytes: the load flag and an object
 * target identify such a load, its blocks go to the player's connections, and cancelling works by
 * the same target object.
 */
#include "player/loading/video_stream_loads.h"

#include "core/script/script_object.h"
#include "net/stream_registry.h"
#include "player/actions/url_requests.h"
#include "player/loading/url_stream.h"
#include "player/player.h"
#include "player/player_connections.h"
#include "player/movie/sprite.h"

namespace vxm {

namespace {

ScriptObject* TargetObject(const Sprite* sprite) {
  const ScriptValue target = sprite->load.target.LookThrough();
  return target.IsObject() ? target.Object() : nullptr;
}

}  // namespace

bool IsVideoStreamLoad(const Sprite* sprite) {
  return sprite != nullptr && (sprite->loadFlags & kRequestVideoStream) != 0 && TargetObject(sprite) != nullptr;
}

void DeliverVideoStreamData(Sprite* sprite, const uint8_t* data, size_t count) {
  Player* player = sprite->player != nullptr ? sprite->player->AsPlayer() : nullptr;
  ScriptObject* target = TargetObject(sprite);
  if (player == nullptr || target == nullptr || player->connections() == nullptr) return;
  // Only blocks with data are dropped here; the end of a failed answer, with null data, still goes
  // through.
  if (data != nullptr && sprite->load.httpStatus >= 400) return;  // an error page, not the file
  // A count above 0x7FFFFFFF does not fit and becomes 0. Empty blocks stop at the next line, since
  // length 0 with null data means the end.
  const int32_t length = data != nullptr && count <= 0x7FFFFFFF ? int32_t(count) : 0;
  if (data != nullptr && length == 0) return;
  player->connections()->OnVideoStreamData(target, length > 0 ? data : nullptr, length, sprite->load.announced);
}

void CancelVideoStreamLoads(Player& player, ScriptObject* target) {
  if (target == nullptr) return;
  // Requests still queued have no stream yet, so the registry alone would not reach them.
  if (player.urlRequests != nullptr) player.urlRequests->RemoveForTarget(target);
  StreamRegistry* streams = player.globals() != nullptr ? player.globals()->streams : nullptr;
  if (streams == nullptr) return;
  streams->CancelByTargetObject(target);
}

}  // namespace vxm
