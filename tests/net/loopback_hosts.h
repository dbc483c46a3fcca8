// The test host names (a.test, b.test, ...) pointed at a server of this
// machine: the HTTP layer resolves each to 127.0.0.1 at the port.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/net/http_fetch.h"

namespace vxm::test {

// Installs the names as the HTTP layer's test overrides, trusting caFile
// besides the system's when one is given; SetHttpTestOverrides(nullptr,
// nullptr) clears them.
inline void ResolveToLoopback(uint16_t port, std::initializer_list<const char*> hosts, const char* caFile = nullptr) {
  std::vector<std::string> resolve;
  for (const char* host : hosts) resolve.push_back(std::string(host) + ":" + std::to_string(port) + ":127.0.0.1");
  std::vector<const char*> entries;
  for (const std::string& r : resolve) entries.push_back(r.c_str());
  entries.push_back(nullptr);
  SetHttpTestOverrides(caFile, entries.data());  // copied
}

}  // namespace vxm::test
