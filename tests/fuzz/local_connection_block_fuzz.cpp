// A local-connection block as another process may have left it: the input
// is a slot message (a 16-bit length, then its bytes) followed by the
// names area. Names are looked up, added and removed, the block mended,
// and the message read and run through the receive step for a listener.
// fuzz-links: vxm_builtins
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/script/script_object.h"
#include "player/player.h"
#include "server/local_connection/local_connection_block.h"
#include "server/local_connection/local_connection_delivery.h"
#include "server/local_connection/local_connection_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vxm::Player* player = [] {
    auto* p = new vxm::Player(vxm::ProcessPlayerGlobals());
    p->Init();
    return p;
  }();
  std::vector<uint8_t> bytes(vxm::kLocalConnectionBlockSize, 0);
  vxm::LocalConnectionBlock block(bytes.data());
  block.Initialise();
  size_t length = size >= 2 ? size_t(data[0]) << 8 | data[1] : 0;
  const uint8_t* rest = data + (size >= 2 ? 2 : size);
  size_t left = size >= 2 ? size - 2 : 0;
  if (length > left) length = left;
  block.PutMessage(1, rest, length);
  const size_t names = left - length < vxm::kLocalConnectionNamesSize ? left - length : vxm::kLocalConnectionNamesSize;
  if (names > 0) std::memcpy(bytes.data() + vxm::kLocalConnectionNamesOffset, rest + length, names);

  const std::string target = vxm::ReadLocalConnectionTarget(*player, block.message(), block.length());
  for (const char* name : {target.c_str(), "_a", "x:y", "::3"}) {
    block.NameVersion(name);
    block.HasName(name);
    block.RemoveName(name);
    block.AddName(name);
  }
  block.Repair();
  block.AddName("_after");

  vxm::ScriptValue receiver = vxm::ScriptValue::Undefined();
  if (receiver.AssignNewObject(*player)) {
    vxm::DeliverLocalConnectionMessage(*player, receiver.Object(), block.message(), block.length());
  }
  receiver.Clear();
  return 0;
}
