// The name-lookup epoch: a counter that every change able to alter where a
// name is found moves on (entries added, removed or given attributes, objects
// and scope links destroyed, security contexts, super links and text-variable
// names set, names swept). A cached lookup answer holds only while the epoch
// it was made in stands. One counter per thread: a player runs on one.
#pragma once

#include <cstdint>

namespace vxm {

// Initial-exec: the executable's own block, read without a call (every
// library that uses it is linked statically).
[[gnu::tls_model("initial-exec")]] inline thread_local uint64_t gNameLookupEpoch = 1;

inline uint64_t NameLookupEpoch() { return gNameLookupEpoch; }
inline void BumpNameLookupEpoch() { ++gNameLookupEpoch; }

}  // namespace vxm
