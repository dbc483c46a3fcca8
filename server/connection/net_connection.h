// NetConnection: the native peer behind one script NetConnection object. It
// connects to a streaming server (rtmp, rtmpt, rtmps), to a remoting gateway
// over HTTP, or to nothing (a null connection); numbers calls and matches
// their replies to responders; answers the server's calls and delivers the
// status events. Window thread only: the streaming connection's threads
// reach it only through the connection's queues.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/script/script_value.h"
#include "server/connection/stream_connection.h"

namespace vxm {

class ConnectionStream;
class Player;
class RemotingClient;
class ScriptObject;
class UrlString;
class ValueStack;

constexpr uint8_t kNetConnectionClassCode = 15;

// A call waiting for its reply: the responder is kept alive by the record.
struct PendingCall;

class NetConnection final : public StreamRouter {
 public:
  // At most this many commands a frame, and values a command.
  static constexpr int kCommandsPerFrame = 16;
  static constexpr int kValuesPerCommand = 64;
  // Calls still waiting beyond this many lose their oldest (a server that
  // never answers cannot grow the list without bound).
  static constexpr int kMaxPendingCalls = 4096;

  NetConnection(Player& player, ScriptObject* object);
  ~NetConnection();
  NetConnection(const NetConnection&) = delete;
  NetConnection& operator=(const NetConnection&) = delete;

  // The peer linked to a NetConnection object (or one whose prototype chain
  // first meets the NetConnection class), or null.
  static NetConnection* Of(ScriptObject* object);
  // True when the object's first class-coded object along its prototype
  // chain is a NetConnection.
  static bool IsNetConnectionObject(Player& player, ScriptObject* object);

  Player& player() { return player_; }
  ScriptObject* scriptObject() const { return scriptObject_; }
  StreamConnection* connection() const { return connection_; }
  bool isNull() const { return isNull_; }
  bool isRemoting() const { return isRemoting_; }
  bool notifying() const { return notifying_; }
  const std::string& url() const { return url_; }

  // The natives.
  static void Connect(Player& player, ScriptObject* object, const ScriptValue* args, int count, ScriptValue* result);
  void Call(const ScriptValue* args, int count);
  void CloseByScript();

  // Frame servicing.
  void ProcessCommands();
  // True while the peer must stay in the player's list.
  bool StillNeeded() const;
  // The frame driver's removal of a peer whose streaming connection ended.
  void OnConnectionEnded();
  void HoldAll();
  void ClearHeldValues();
  // While the frame's servicing holds values, a shared object linked now is
  // held at once.
  void HoldSharedObject(ScriptObject* object);
  // Up to kSharedObjectMessagesPerFrame messages of type 19 go to the
  // shared objects they name.
  void ServiceSharedObjectMessages();
  static constexpr int kSharedObjectMessagesPerFrame = 16;

  // Status events.
  void NotifyStatus(const char* code, const char* level, const char* description, ScriptValue info);
  void SetConnected(bool connected);
  void OnClosed();
  bool IsConnected();

  // Remoting (an HTTP gateway): the clients, newest first; the newest
  // collects the calls of this frame.
  void StartRemoting(const std::string& url);
  bool RemotingCall(const ScriptValue* args, int count);
  void AddHeader(const ScriptValue* args, int count);
  void CloseRemoting();
  // The end of a frame: the newest client's packet goes out.
  void SendRemotingPacket();
  RemotingClient* FindRemotingClient(uint32_t serial) const;
  void RemoveRemotingClient(RemotingClient* client);
  const std::vector<RemotingClient*>& remotingClients() const { return remoting_; }
  // The responder of a pending call (undefined when none), and its removal.
  ScriptValue ResponderOf(uint32_t id) const;
  void DropPendingCall(uint32_t id);

  // The streams on this connection. A stream is added when made and
  // unlinked when its object goes; the rest go with the connection.
  void AddStream(ConnectionStream* stream);
  void UnlinkStream(ConnectionStream* stream);
  // The stream of this connection whose script object that is, or null.
  ConnectionStream* FindStream(const ScriptObject* object);
  void DeleteStreams();
  // The frame's service of every stream; true when one showed a picture.
  bool ServiceStreams();
  // Records a call waiting for its reply; its transaction id.
  uint32_t AddResponder(ScriptValue responder);
  // StreamRouter (the receive thread, under the connection's routing lock).
  bool RouteStreamMessage(StreamMessage* message) override;
  void OnStreamControl(int eventType, uint32_t streamId) override;

  // Hands the streaming connection to the player's retired list; null after.
  StreamConnection* TakeConnection();
  uint32_t nextTransactionId() const { return nextTransactionId_; }
  int pendingCallCount() const { return pendingCount_; }

 private:
  static void OnScriptObjectDied(ScriptObject* object, uintptr_t data);
  void Detach();
  bool BuildConnectMessages(const UrlString& url, const ScriptValue* extra, int extraCount);
  StreamMessage* BuildConnectMessage(const UrlString& url, bool viaProxy, const ScriptValue* extra, int extraCount);
  void ReadOptions(StreamConnectionOptions* options);
  void HandleCommand(ValueStack& values);
  void HandleConnectReply(const char* name, ValueStack& values);
  // The discovered proxy that carries the connection, as "vpadInfo".
  void PutProxyInfo();
  void HandleReply(const char* name, uint32_t id, ValueStack& values);
  void HandleServerCall(ScriptValue name, uint32_t id, ValueStack& values);
  void SendValues(const ScriptValue* values, int count);
  PendingCall* TakePendingCall(uint32_t id);
  void AddPendingCall(ScriptValue responder, uint32_t id);
  void FreePendingCalls();
  void PutReadOnly(const char* name, ScriptValue value);

  Player& player_;
  ScriptObject* scriptObject_;  // not counted: its finalizer detaches the peer
  std::string url_;
  StreamConnection* connection_ = nullptr;
  PendingCall* pendingCalls_ = nullptr;
  int pendingCount_ = 0;
  uint32_t nextTransactionId_ = 1;
  bool isNull_ = false;
  bool isRemoting_ = false;
  bool notifying_ = false;
  bool wasConnected_ = false;
  ValueStack* held_ = nullptr;
  std::vector<RemotingClient*> remoting_;
  std::mutex streamListLock_;  // taken inside the routing lock, never around it
  std::vector<ConnectionStream*> streams_;  // newest first
};

// Rebuilds a connect text against the movie's URL: "rtmp:/app" becomes
// "rtmp://host/app" (the movie's host, "localhost" for local movies),
// "rtmp::1936/app" "rtmp://host:1936/app"; a text without a scheme is
// taken as "http:". False when it cannot be made absolute.
bool NormalizeServerUrl(UrlString* url, const UrlString& base, bool baseIsLocal);
// A server URI completed as connect completes its text, against the URL of
// the movie that uses it; empty when it cannot be made absolute.
std::string CompleteServerUri(const std::string& text, const std::string& movieUrl);

}  // namespace vxm
