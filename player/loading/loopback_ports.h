// LoopbackPorts: the port connections of one player by port id, in an array
// sized to its count (freed when it becomes empty). The ports own their
// connections.
#pragma once

#include <cstdint>

namespace vxm {

// A connection that the loading subsystem opens on a loopback port.
class LoopbackConnection {
 public:
  virtual ~LoopbackConnection() = default;
};

class LoopbackPorts {
 public:
  LoopbackPorts() = default;
  ~LoopbackPorts();
  LoopbackPorts(const LoopbackPorts&) = delete;
  LoopbackPorts& operator=(const LoopbackPorts&) = delete;

  // Takes over the connection; false (the connection destroyed) when the id
  // is taken or memory runs out.
  bool Add(int32_t id, LoopbackConnection* connection);
  LoopbackConnection* Find(int32_t id) const;
  // Destroys the id's connection and drops its entry; false when the id is
  // absent or the smaller array cannot be made (nothing changes then).
  bool Close(int32_t id);
  int32_t count() const { return count_; }
  bool empty() const { return ports_ == nullptr; }

 private:
  struct Port {
    int32_t id;
    LoopbackConnection* connection;
  };
  Port* ports_ = nullptr;
  int32_t count_ = 0;
};

}  // namespace vxm
