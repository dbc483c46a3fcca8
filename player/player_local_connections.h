// The player's local connections (the mailbox shared with the user's other
// players): made by the layer that owns them on first use, polled by the
// frame driver on every tick and let go at a reset and at the player's end.
#pragma once

namespace vxm {

class PlayerLocalConnections {
 public:
  virtual ~PlayerLocalConnections() = default;
  // Once a tick: moves at most one message in and one out.
  virtual void Poll() = 0;
  // The player lets go: deleted now, or when a poll that runs returns.
  virtual void Discard() = 0;
};

}  // namespace vxm
