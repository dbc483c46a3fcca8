// SecurityContext: the security domain a movie's scripts run under. Only
// what the queues, the import checks and the calls read: the domain-binding
// word, the deciding domain record, the movie version and the two flags of
// contexts made before a URL was known or copied from another one.
#pragma once

#include <cstdint>

namespace vxm {

struct SecurityContext {
  uint32_t domainWord = 0;       // copied into queued action records
  const void* domain = nullptr;  // deciding domain record; equal pointers = same domain
  int version = 0;               // version of the movie that owns the context
  bool exactDomains = false;
  uint8_t sandboxType = 0;       // 0 remote, 1 localWithFile, 2 localWithNetwork, 3 localTrusted
  bool system = false;           // the settings site's own context
  bool fileUrl = false;          // the context's movie came from a file URL
  bool provisional = false;      // made for content loaded before its URL was known
  bool derived = false;          // copied from another context
  // The security registry's record this context stands for (net's
  // SecurityContextRecord), or null for a context not bound to one.
  void* record = nullptr;
};

}  // namespace vxm
