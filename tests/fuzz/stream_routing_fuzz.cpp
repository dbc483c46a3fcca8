// Feeds arbitrary server bytes (behind a valid server handshake) to a
// streaming connection's reader and message routing: stream-0 commands,
// messages for a claimed stream, unclaimed video and data, user control
// events and protocol control, as a hostile server would send them.
// fuzz-links: vxm_builtins
#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/chunks/message_queue.h"
#include "server/connection/stream_connection.h"

namespace {

// Takes the messages of stream 1 and counts the control events.
class Router : public vxm::StreamRouter {
 public:
  bool RouteStreamMessage(vxm::StreamMessage* message) override {
    if (message->StreamId() != 1) return false;
    vxm::StreamMessage::Dispose(message);
    return true;
  }
  void OnStreamControl(int, uint32_t) override { ++events; }
  int events = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxm::StreamConnection connection;
  Router router;
  connection.SetRouter(&router);
  std::vector<uint8_t> handshake(1 + 2 * vxm::kHandshakeBlockSize, 0);
  handshake[0] = vxm::kProtocolVersion;
  connection.DeliverReceived(handshake.data(), handshake.size());
  // Pieces of the sizes the first input byte picks, as reads would split them.
  const size_t piece = size > 0 ? 1 + data[0] * 17 : 1;
  for (size_t at = size > 0 ? 1 : 0; at < size; at += piece) {
    connection.DeliverReceived(data + at, size - at < piece ? size - at : piece);
  }
  while (vxm::StreamMessage* m = connection.commands().TakeIncoming(-1)) vxm::StreamMessage::Dispose(m);
  vxm::MessageQueue stream;
  stream.SetOwnedByStream();
  stream.SetConnection(&connection);
  for (uint32_t id = 2; id < 6; ++id) stream.AssignStreamId(id);
  while (vxm::StreamMessage* m = stream.TakeIncoming(-1)) vxm::StreamMessage::Dispose(m);
  connection.SetRouter(nullptr);
  return 0;
}
