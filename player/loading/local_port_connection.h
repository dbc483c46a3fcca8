// LocalPortConnection: a request-and-reply channel to a helper process on
// this machine: a blocking TCP connection to 127.0.0.1 on a port of 1024 or
// more. A request is a text and one zero byte; the reply is every byte up
// to the first zero byte. Every blocking step has a time limit and the
// reply a size limit, so a helper that never answers (or never stops) does
// not hold the window thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/net/stream_socket.h"
#include "player/loading/loopback_ports.h"

namespace vxm {

class LocalPortConnection : public LoopbackConnection {
 public:
  static constexpr uint32_t kConnectTimeMs = 2000;
  static constexpr uint32_t kSendTimeMs = 2000;
  static constexpr uint32_t kReplyTimeMs = 5000;
  static constexpr size_t kMaxReply = 1u << 20;

  // Refuses ports below 1024 and above 65535.
  bool Open(int32_t port);
  // Sends the text and its zero byte, then reads the reply; false when the
  // text did not go out whole or the reply did not end in time (what came
  // stays in reply).
  bool Exchange(const char* text, std::string* reply);

 private:
  bool ReadReply(std::string* reply);
  StreamSocket socket_;
};

}  // namespace vxm
