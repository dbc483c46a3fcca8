#include "platform/print/print_server.h"

#include <cups/cups.h>

#include <cerrno>
#include <cstring>

namespace vxm {

http_t* ConnectToPrintServer(std::string* error) {
  // Forget the server the library may have kept from an earlier call.
  cupsSetServer(nullptr);
  const char* server = cupsServer();
  http_t* http = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 10000, nullptr);
  if (http == nullptr && error != nullptr) {
    *error = std::string("cannot reach the print server ") + server + ": " + std::strerror(errno);
  }
  return http;
}

}  // namespace vxm
