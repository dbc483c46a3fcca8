// A connection to the print server: the one CUPS_SERVER names (a host or
// a local socket path), else the system's. Read each time a connection is
// made, so that a process can be moved to another server.
#pragma once

#include <string>

typedef struct _http_s http_t;

namespace vxm {

// A new connection (closed with httpClose); null with the reason.
http_t* ConnectToPrintServer(std::string* error);

}  // namespace vxm
