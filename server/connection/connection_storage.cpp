#include "server/connection/connection_storage.h"

#include "player/player.h"

namespace vxm {

ConnectionStorage* ConnectionStorage::Of(Player& player) { return static_cast<ConnectionStorage*>(player.storage()); }

}  // namespace vxm
