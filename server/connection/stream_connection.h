// StreamConnection: one live link to a streaming media server. It owns the
// TCP transport, the chunk reader and writer, the stream-0 command queue and
// two worker threads: the connection thread finds a way to the server (a
// proxy found by broadcast, the direct ports, then the HTTP tunnel) and
// paces the sending; the receive
// thread reads, assembles messages and routes them by stream id. Neither
// runs script: everything reaches the window thread through queues.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/thread.h"
#include "server/chunks/chunk_reader.h"
#include "server/chunks/chunk_writer.h"
#include "server/chunks/message_queue.h"
#include "server/connection/proxy_discovery.h"
#include "server/connection/tunnel_client.h"

namespace vxm {

class TcpSocket;

enum StreamProtocol : int { kProtocolRtmp = 1, kProtocolRemoting = 2, kProtocolRtmpt = 3, kProtocolRtmps = 4 };

// Where messages of stream ids other than 0 go: the streams of a connection.
// Called on the receive thread under the connection's routing lock.
class StreamRouter {
 public:
  // True when a stream of that id took the message (it owns it then).
  virtual bool RouteStreamMessage(StreamMessage* message) = 0;
  // User control events 0 (begin), 1 (end), 2 (dry), 4 (recorded) of a stream.
  virtual void OnStreamControl(int eventType, uint32_t streamId) = 0;

 protected:
  ~StreamRouter() = default;
};

// The options a movie sets on its NetConnection object before connect.
struct StreamConnectionOptions {
  std::string contentType = "application/x-qmr";
  bool combinePackets = false;
  uint16_t discoveryPort = 67;
  std::string uri;
  int32_t zone = 0;
  bool discoveryOnly = false;
  int32_t discoveryWait = 100;
};

class StreamConnection final : public QueueConnection, public TunnelOwner, public ProxyDiscoveryTarget {
 public:
  static constexpr uint32_t kReceiveBufferSize = 4096;
  static constexpr uint32_t kSendBufferSize = 8192;
  static constexpr uint32_t kSocketSendLimit = 4096;
  static constexpr uint32_t kTunnelSendLimit = 8192;
  // The receive thread of a tunnel is given this long to stop before the
  // session's "/close" goes out.
  static constexpr uint32_t kTunnelStopWaitMs = 2000;
  // A direct attempt gives up after this long.
  static constexpr uint32_t kConnectTimeoutMs = 10000;
  // Video and data messages held for streams not claimed yet, at most.
  static constexpr int kMaxUnclaimed = 256;
  static constexpr uint64_t kMaxUnclaimedBytes = 16u << 20;

  StreamConnection();
  ~StreamConnection();
  StreamConnection(const StreamConnection&) = delete;
  StreamConnection& operator=(const StreamConnection&) = delete;

  // The stream-0 exchange point, registered with the writer.
  MessageQueue& commands() { return commands_; }
  ChunkWriter& writer() { return writer_; }
  ChunkReader& reader() { return reader_; }

  // The two prepared connect commands (the connection owns them): the one
  // for a proxy route and the one for a direct route.
  void SetConnectCommands(StreamMessage* viaProxy, StreamMessage* direct);
  // Starts the connection thread. False when it could not be started.
  bool Start(const std::string& host, int32_t port, int protocol, const StreamConnectionOptions& options);
  // Any thread. 1: the connection has ended; 0: only the current transport
  // closes (a running receive thread then ends the connection itself).
  void Close(int reason);
  bool IsOpen() const { return !ended_.load(); }
  // Neither thread runs (any more).
  bool IsFinished() const;
  // The connect reply arrived: the command queue may send.
  void OpenGate();
  bool gateOpen();

  // The routing target of streams (null: none); under the routing lock.
  void SetRouter(StreamRouter* router);
  std::mutex& routingLock() { return routingLock_; }

  // QueueConnection
  Gate TakeConnectGate(StreamMessage** connectCommand) override;
  void Wake() override;
  StreamMessage* TakeUnclaimed(uint32_t streamId) override;
  // TunnelOwner
  void RequestIdle() override;
  // ProxyDiscoveryTarget
  void InterruptAttempt() override;
  bool StopRequested() override;

  // A copy of the discovered proxy that carries the connection, or null.
  std::unique_ptr<ProxyInfo> proxy();

  TunnelClient& tunnel() { return *tunnel_; }

  // Hands bytes to the reader and the routing as the receive thread does
  // with what it read (fuzzing and tests; not while the thread runs).
  void DeliverReceived(const uint8_t* bytes, size_t count);

  int unclaimedCount();
  bool tunnelled() const { return tunnelled_.load(); }
  // Host and port of each transport attempt, in order.
  std::vector<std::string> attempts();
  // The port that connected (0 until then).
  int32_t connectedPort() const { return connectedPort_.load(); }

  // Tests stand a loopback port in for a default port (1935, 443, 80).
  using PortMap = uint16_t (*)(uint16_t port);
  static void SetDefaultPortMap(PortMap map);

 private:
  struct StartRecord;
  static void ConnectionThreadMain(void* argument);
  static void ReceiveThreadMain(void* argument);
  static uint32_t ReadInput(void* context, uint8_t* buffer, uint32_t count, bool* moreInput);
  static uint32_t WriteOutput(void* context, const uint8_t* bytes, uint32_t count);
  static void OnChunkEvent(void* context, int event, void* argument, int32_t value);
  static bool StopConnecting(const void* context);

  void Run(StartRecord& start);
  bool OpenTransport(const std::string& host, int32_t port, int protocol);
  void SendLoop();
  bool Flush();
  void ReceiveLoop();
  void DispatchReceived();
  void RouteMessage(StreamMessage* message);
  void HoldUnclaimed(StreamMessage* message);
  void HandleUserControl(const StreamMessage* message);
  void MarkEnded();
  void ShutdownTransport();
  void NoteAttempt(const std::string& host, int32_t port, bool tunnel);

  MessageQueue commands_;
  ChunkReader reader_;
  ChunkWriter writer_;
  Thread connectionThread_;
  Thread receiveThread_;
  SyncEvent wakeEvent_;

  std::mutex stateLock_;  // guards unclaimed_, attempts_, proxy_
  std::atomic<bool> ended_{false};
  std::atomic<bool> interrupt_{false};  // the current attempt is to give up
  MessageList unclaimed_;
  uint64_t unclaimedBytes_ = 0;
  std::vector<std::string> attempts_;
  std::unique_ptr<ProxyInfo> proxy_;

  std::mutex gateLock_;
  enum class GateState { Open, Waiting, Holding };
  GateState gate_ = GateState::Waiting;  // no connect command handed out yet
  StreamMessage* gateMessage_ = nullptr;
  StreamMessage* connectViaProxy_ = nullptr;
  StreamMessage* connectDirect_ = nullptr;

  std::mutex routingLock_;
  StreamRouter* router_ = nullptr;

  std::mutex transportLock_;  // guards socket_ against a close from another thread
  std::unique_ptr<TcpSocket> socket_;
  std::unique_ptr<TunnelClient> tunnel_;
  std::atomic<bool> idleRequested_{false};
  std::atomic<bool> tunnelled_{false};
  std::atomic<int32_t> connectedPort_{0};
  bool combinePackets_ = false;
  std::string contentType_;

  uint8_t receiveBuffer_[kReceiveBufferSize];
  uint32_t receivePosition_ = 0;
  uint32_t receiveLength_ = 0;
  uint8_t sendBuffer_[kSendBufferSize];
  uint32_t sendUsed_ = 0;
  uint32_t sendBufferLimit_ = kSocketSendLimit;
  uint32_t lastFlushTime_ = 0;
};

// Connections whose owners have gone, kept until both of their threads have
// ended: then they are destroyed.
class RetiredConnections {
 public:
  RetiredConnections() = default;
  ~RetiredConnections();
  RetiredConnections(const RetiredConnections&) = delete;
  RetiredConnections& operator=(const RetiredConnections&) = delete;

  // Closes (reason 1) and keeps the connection.
  void Retire(StreamConnection* connection);
  // Destroys every finished connection and closes the others. With
  // shutdown, passes repeat until none is left or timeoutMs have passed.
  void Reap(bool shutdown, uint32_t timeoutMs = 5000);
  size_t count() const { return list_.size(); }

 private:
  std::vector<StreamConnection*> list_;
};

}  // namespace vxm
