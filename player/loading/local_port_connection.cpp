/*
 * Connects a socket to the local machine and trades zero-terminated texts over it, with Open
 * setting the time limits that the sends and one-byte reads of Exchange rely on.
 */
#include "player/loading/local_port_connection.h"

#include <cstring>

#include "platform/system/clock.h"

namespace vxm {

bool LocalPortConnection::Open(int32_t port) {
  if (port < 1024 || port > 65535) return false;
  if (!socket_.Connect("127.0.0.1", uint16_t(port), false, kConnectTimeMs)) return false;
  return socket_.SetTimeouts(kSendTimeMs, kReplyTimeMs);
}

bool LocalPortConnection::Exchange(const char* text, std::string* reply) {
  reply->clear();
  const size_t length = std::strlen(text) + 1;  // with the zero byte
  size_t sent = 0;
  while (sent < length) {
    // A send may take only part of the text, so the loop goes on from the first unsent byte.
    const int64_t n = socket_.Send(text + sent, length - sent);
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return ReadReply(reply);
}

bool LocalPortConnection::ReadReply(std::string* reply) {
  const uint32_t start = timeGetTime();
  for (;;) {
    char byte = 0;
    if (socket_.Recv(&byte, 1) != 1) return false;  // failed, closed or silent too long
    if (byte == 0) return true;
    // Bounds a helper that keeps sending bytes but no zero. The unsigned difference stays right
    // when the millisecond clock wraps.
    if (reply->size() >= kMaxReply || timeGetTime() - start > kReplyTimeMs) return false;
    reply->push_back(byte);
  }
}

}  // namespace vxm
