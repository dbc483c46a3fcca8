// Named instance locks: a running program holds the lock of its name (an
// advisory lock on a file in the user's runtime folder) for as long as it
// runs; anyone can probe whether some process holds it, without keeping it.
#pragma once

#include <string>

namespace vxm {

// Whether another open of the lock (this process's or another's) holds it.
// Names are letters and digits only; any other name is never held.
bool IsInstanceLockHeld(const std::string& name);

// Takes the lock; the descriptor to close to let it go, or -1 when it is
// held already or cannot be made.
int HoldInstanceLock(const std::string& name);

}  // namespace vxm
