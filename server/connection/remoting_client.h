// RemotingClient: one AMF0 remoting packet of a NetConnection connected to
// an HTTP gateway. Calls of one frame collect in it as bodies (with the
// connection's headers); at the end of the frame it is posted through the
// player's URL request queue, and its reply is taken apart into calls of the
// responders' onResult and onStatus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/memory/gc_root.h"
#include "core/script/script_value.h"

namespace vxm {

class NetConnection;
class Player;
class ScriptObject;

constexpr uint8_t kRemotingTargetClassCode = 24;

// A collector root over its own memory: it keeps the connection's script
// object, which hears its status events even after close() detached it.
class RemotingClient : public GcRoot {
 public:
  struct Header {
    std::string name;
    std::vector<uint8_t> block;  // must-understand byte, u32 length, AMF0 value
  };

  RemotingClient(Player& player, NetConnection* connection, const std::string& url);
  ~RemotingClient() override;
  RemotingClient(const RemotingClient&) = delete;
  RemotingClient& operator=(const RemotingClient&) = delete;

  // Appends a call: its target (the method), its response text ("/" and
  // the call id) and its argument array in AMF0. Ignored once closed.
  void AddBody(const std::string& target, const std::string& response, const uint8_t* value, uint32_t length);
  // Adds or replaces (names compared without regard to ASCII case, in
  // place) a header; a null value removes it.
  void SetHeader(const std::string& name, bool mustUnderstand, const uint8_t* value, uint32_t length);
  void RemoveHeader(const std::string& name);
  void CopyHeadersFrom(const RemotingClient& other) { headers_ = other.headers_; }

  // The packet of what was collected (version 0, headers, bodies).
  std::vector<uint8_t> BuildPacket() const;
  // Posts the packet when there are bodies; true when it was queued (the
  // bodies are then dropped and a reply is awaited).
  bool SendPacket();
  // close(): the last packet, one status event, and no more bodies.
  void Close();
  // The reply has come (or the request failed with an HTTP status, 0 for none).
  void OnReply(const uint8_t* bytes, size_t count, bool succeeded, int32_t httpStatus);
  // The data-access decision refused the packet: it was never posted.
  void OnRefused();
  void NotifyStatus(const char* level, const char* code, const char* description, const char* details);

  ScriptObject* scriptObject() const { return object_.IsObject() ? object_.Object() : nullptr; }
  uint32_t serial() const { return serial_; }
  bool closed() const { return closed_; }
  uint32_t outstanding() const { return outstanding_; }
  size_t bodyCount() const { return bodies_.size(); }
  const std::string& url() const { return url_; }

 private:
  bool Dispatch(const std::string& target, ScriptValue value, bool fromBody, std::vector<uint32_t>* responseIds);
  void ParseReply(const uint8_t* bytes, size_t count);

  Player& player_;
  ScriptValue object_ = ScriptValue::Undefined();  // counted
  NetConnection* connection_;
  std::string url_;
  uint32_t serial_;
  std::vector<Header> headers_;
  std::vector<std::vector<uint8_t>> bodies_;
  bool closed_ = false;
  uint32_t outstanding_ = 0;
};

}  // namespace vxm
