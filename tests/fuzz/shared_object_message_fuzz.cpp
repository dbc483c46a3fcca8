// Hands arbitrary bytes to a player's remote shared object as messages from
// its server (type 19), first as they are and then with a valid header for
// that object in front, so the events themselves are reached.
// fuzz-links: vxm_builtins
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/script/script_object.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "server/connection/net_connection.h"
#include "server/settings/storage_services.h"

namespace {

// One empty frame: header, a zero rectangle, 12 fps, ShowFrame, End.
constexpr uint8_t kMovie[] = {'M', 'X', 'V', 8, 17, 0, 0, 0, 0x00, 0x00, 0x0C, 0x01, 0x00, 0x40, 0x00, 0x00, 0x00};

struct Fixture {
  vxm::PlayerGlobals globals;
  vxm::Player* player = nullptr;
  vxm::ScriptValue holder = vxm::ScriptValue::Undefined();
  vxm::NetConnection* connection = nullptr;
  vxm::StorageServices* services = nullptr;
  vxm::SharedObject* object = nullptr;

  Fixture() {
    player = new vxm::Player(&globals);
    if (!player->Init() || !player->PlayRootMovieBytes(kMovie, sizeof kMovie, "http://example.com/m.vxm")) return;
    services = vxm::StorageServices::Of(*player);
    if (services == nullptr || !holder.AssignNewObject(*player)) return;
    // The connection's script object lives in a timeline variable, as a
    // movie's would: the collector does not scan this fixture.
    if (player->levelZero() == nullptr || player->levelZero()->scriptObject == nullptr) return;
    player->levelZero()->scriptObject->PutByName(*player, "nc", holder, 0);
    connection = new vxm::NetConnection(*player, holder.Object());
    vxm::ScriptValue so = vxm::ScriptValue::Undefined();
    if (!so.AssignNewObject(*player)) return;
    object = services->registry.Create(so.Object());
    if (object != nullptr) so.Object()->setClassCode(vxm::kClassSharedObject);
    so.Clear();  // the peer holds it
    if (object == nullptr) return;
    object->name = "so";
    object->flags = vxm::kSharedObjectPersistsOnServer;
    object->connection = connection;
    object->awaitingUse = false;
    if (!object->CreateData()) object = nullptr;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture* fixture = new Fixture;
  if (fixture->object == nullptr) {
    std::fprintf(stderr, "no remote shared object to feed\n");
    std::abort();
  }
  // The bytes alone, in a buffer of exactly their size.
  const std::vector<uint8_t> raw(data, data + size);
  fixture->services->registry.DeliverSyncMessage(fixture->connection, raw.data(), raw.size());
  // The same bytes as the events of a message to the object.
  std::vector<uint8_t> message = {0, 2, 's', 'o', 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0};
  message.insert(message.end(), data, data + size);
  fixture->object->awaitingUse = size > 0 && (data[0] & 1) != 0;
  fixture->services->registry.DeliverSyncMessage(fixture->connection, message.data(), message.size());
  // The object keeps working: what changed goes out (nowhere) and is dropped.
  fixture->object->SendChanges(true);
  fixture->object->awaitingReply = false;
  return 0;
}
