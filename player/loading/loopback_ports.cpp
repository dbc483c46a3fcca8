/*
 * Keeps the connections in a plain array that Add and Close replace with a new one, swapped in
 * only after its allocation has succeeded, so a failure leaves the old entries in force.
 */
#include "player/loading/loopback_ports.h"

#include "core/memory/mem_alloc.h"

namespace vxm {

LoopbackPorts::~LoopbackPorts() {
  for (int32_t i = 0; i < count_; ++i) delete ports_[i].connection;
  MemFree(ports_);
}

bool LoopbackPorts::Add(int32_t id, LoopbackConnection* connection) {
  if (connection == nullptr) return false;
  // A taken id and a failed allocation both give null here, and so share the path that destroys
  // the connection.
  auto* grown = Find(id) == nullptr ? static_cast<Port*>(MemAlloc(sizeof(Port) * (count_ + 1))) : nullptr;
  if (grown == nullptr) {
    delete connection;
    return false;
  }
  for (int32_t i = 0; i < count_; ++i) grown[i] = ports_[i];
  grown[count_] = Port{id, connection};
  MemFree(ports_);
  ports_ = grown;
  ++count_;
  return true;
}

LoopbackConnection* LoopbackPorts::Find(int32_t id) const {
  for (int32_t i = 0; i < count_; ++i) {
    if (ports_[i].id == id) return ports_[i].connection;
  }
  return nullptr;
}

bool LoopbackPorts::Close(int32_t id) {
  int32_t at = -1;
  for (int32_t i = 0; i < count_ && at < 0; ++i) {
    if (ports_[i].id == id) at = i;
  }
  if (at < 0) return false;
  Port* smaller = nullptr;
  // Removing the last entry needs no allocation and leaves the null array that empty() tests for.
  if (count_ > 1) {
    smaller = static_cast<Port*>(MemAlloc(sizeof(Port) * (count_ - 1)));
    if (smaller == nullptr) return false;
    for (int32_t i = 0, j = 0; i < count_; ++i) {
      if (i != at) smaller[j++] = ports_[i];
    }
  }
  delete ports_[at].connection;
  MemFree(ports_);
  ports_ = smaller;
  --count_;
  return true;
}

}  // namespace vxm
