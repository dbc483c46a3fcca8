// The sandbox a movie's content plays in, by where it came from and what the
// local-security settings allow it.
#pragma once

#include <cstdint>

namespace vxm {

enum SandboxType : uint8_t {
  kSandboxRemote = 0,
  kSandboxLocalWithFile = 1,
  kSandboxLocalWithNetwork = 2,
  kSandboxLocalTrusted = 3,
};

}  // namespace vxm
