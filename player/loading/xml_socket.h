// XmlSocket: the connection behind one XMLSocket object. Messages are texts
// ended by one zero byte each way. The object links to its connection as
// native data (class code 1) with a finalizer that closes it; the
// connection reports to the object's onConnect, onData and onClose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/async_connection.h"

namespace vxm {

class AccessRequest;
class Player;
class ScriptObject;

constexpr uint8_t kXmlSocketClassCode = 1;

class XmlSocket : public AsyncConnection {
 public:
  // A message longer than this (a peer that never sends its zero byte)
  // closes the connection.
  static constexpr size_t kMaxMessage = 16u << 20;

  // The connection linked to an XML socket object, or null.
  static XmlSocket* Of(ScriptObject* object);
  // Asks for the access decision for host:port and connects once allowed.
  static void Connect(Player& player, ScriptObject* object, const std::string& host, int32_t port,
                      int32_t addressState);
  // The texts of one message: queued with the zero byte and flushed. Only
  // while connecting or connected; a message the ring cannot take closes
  // the connection (it cannot be sent whole).
  void SendMessage(const std::string& text);
  // The script's close: an open connection ends without onClose, an
  // attempt still running reports onConnect(false); then it is let go.
  void CloseByScript();
  // Unlinks from the object (when linked) and finishes.
  void Detach();

  void Abort() override;

  // Received bytes of the message not yet ended (tests).
  size_t pendingBytes() const { return receive_.size(); }

 protected:
  void OnConnected(bool failed) override;
  void OnClosed() override;
  void OnReceive(bool error, const uint8_t* bytes, size_t count) override;

 private:
  XmlSocket(Player& player, ScriptObject* object, int32_t addressState);
  ~XmlSocket() override;
  static void OnAccessDecided(AccessRequest& request, bool allowed, ScriptObject* object);
  static void Finalize(ScriptObject* object, uintptr_t data);
  void Unlink();
  void Deliver();
  bool Reporting() const;

  Player* player_;
  ScriptObject* object_;  // not counted: the object's finalizer unlinks it
  std::string receive_;
  int32_t addressState_;
};

}  // namespace vxm
