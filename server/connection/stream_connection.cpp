/*
 * Runs one RTMP connection, over a socket or an HTTP tunnel, on two threads. The connection thread
 * tries the transports in turn, arms the connect gate, starts the receive thread and then stays in
 * the send loop, pumping the chunk writer within a bandwidth budget. The receive thread feeds
 * incoming blocks to the chunk reader and routes the finished messages to the command queue, the
 * router or a bounded holding list. The threads meet through ended_, interrupt_ and wakeEvent_:
 * whoever changes something the send loop waits for must call Wake. RetiredConnections at the end
 * deletes closed connections once their threads are done.
 */
#include "server/connection/stream_connection.h"

#include <algorithm>
#include <cstring>

#include "core/base/cstring_utils.h"
#include "platform/net/tcp_socket.h"
#include "platform/system/clock.h"

namespace vxm {

namespace {

// The clock keeps 31 bits, so differences must be masked as well: from 0x7FFFFFF0 to 0x10 gives
// 0x20, or 32 ms, across the wrap.
constexpr uint32_t kClockMask = 0x7FFFFFFFu;
constexpr uint32_t kWaitForever = UINT32_MAX;

uint32_t MovieClock() { return timeGetTime() & kClockMask; }

// Process-wide hook that changes only the port put on the wire; attempts_ and connectedPort_ keep
// the port that was asked for.
std::atomic<StreamConnection::PortMap> gPortMap{nullptr};

uint16_t DefaultPort(uint16_t port) {
  StreamConnection::PortMap map = gPortMap.load();
  return map != nullptr ? map(port) : port;
}

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

// Copies of the arguments of Start, so the caller's strings and options need not outlive the call.
// The new thread owns the record; Start deletes it only when no thread was started.
struct StreamConnection::StartRecord {
  StreamConnection* connection;
  std::string host;
  int32_t port;
  int protocol;
  StreamConnectionOptions options;
};

void StreamConnection::SetDefaultPortMap(PortMap map) { gPortMap.store(map); }

// The reader, writer, tunnel and command queue are given this as their context, so the object has
// to stay at one address for its whole life.
StreamConnection::StreamConnection()
    : reader_(&MovieClock), writer_(&MovieClock), tunnel_(std::make_unique<TunnelClient>(this)) {
  writer_.SetTimeBase(MovieClock());
  reader_.SetInput(&StreamConnection::ReadInput, this);
  reader_.SetEventHandler(&StreamConnection::OnChunkEvent, this);
  writer_.SetOutput(&StreamConnection::WriteOutput, this);
  commands_.SetConnection(this);
  writer_.AddChannel(commands_.HandOverChannel(), kShareConnection, 2);
}

// The close comes first so that both loops can leave before the waits; the messages are disposed
// after that, because Run handles the connect commands on the connection thread.
StreamConnection::~StreamConnection() {
  Close(1);
  connectionThread_.StopAndWait(2000);
  receiveThread_.StopAndWait(2000);
  StreamMessage::Dispose(gateMessage_);
  StreamMessage::Dispose(connectViaProxy_);
  StreamMessage::Dispose(connectDirect_);
  unclaimed_.DisposeAll();
}

// Takes ownership of both messages. Call it before Start: Run picks one of them when a transport
// is open, and commands set after that point are merely kept until they are replaced or the
// connection is destroyed.
void StreamConnection::SetConnectCommands(StreamMessage* viaProxy, StreamMessage* direct) {
  std::lock_guard<std::mutex> hold(gateLock_);
  StreamMessage::Dispose(connectViaProxy_);
  StreamMessage::Dispose(connectDirect_);
  connectViaProxy_ = viaProxy;
  connectDirect_ = direct;
}

bool StreamConnection::Start(const std::string& host, int32_t port, int protocol,
                             const StreamConnectionOptions& options) {
  auto* record = new (std::nothrow) StartRecord{this, host, port, protocol, options};
  if (record == nullptr) return false;
  // Set before the thread starts, because OpenTransport reads combinePackets_ on that thread.
  combinePackets_ = options.combinePackets;
  contentType_ = options.contentType;
  tunnel_->SetContentType(options.contentType);
  if (!connectionThread_.Start(&StreamConnection::ConnectionThreadMain, record, kThreadPriorityNormal)) {
    delete record;
    MarkEnded();
    return false;
  }
  Wake();
  return true;
}

void StreamConnection::ConnectionThreadMain(void* argument) {
  std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(argument));
  record->connection->Run(*record);
}

void StreamConnection::ReceiveThreadMain(void* argument) { static_cast<StreamConnection*>(argument)->ReceiveLoop(); }

void StreamConnection::NoteAttempt(const std::string& host, int32_t port, bool tunnel) {
  std::lock_guard<std::mutex> hold(stateLock_);
  attempts_.push_back((tunnel ? "tunnel " : "") + host + ":" + std::to_string(port));
}

std::vector<std::string> StreamConnection::attempts() {
  std::lock_guard<std::mutex> hold(stateLock_);
  return attempts_;
}

// Polled by ConnectHost while it connects, so a Close from another thread can cut the attempt
// short.
bool StreamConnection::StopConnecting(const void* context) {
  const auto* self = static_cast<const StreamConnection*>(context);
  return self->ended_.load() || self->interrupt_.load();
}

bool StreamConnection::OpenTransport(const std::string& host, int32_t port, int protocol) {
  if (ended_.load()) return false;
  // Clears what an earlier Close(0) left behind, or this attempt would give up at once. ended_ is
  // not cleared, which makes Close(1) final.
  interrupt_.store(false);
  if (protocol == kProtocolRtmpt || protocol == kProtocolRtmps) {
    sendBufferLimit_ = kTunnelSendLimit;
    // Set before Open, so that a Close during the opening already reaches the tunnel's
    // StopReading.
    tunnelled_.store(true);
    NoteAttempt(host, port, true);
    const std::string address = host.empty() ? std::string("localhost") : host;
    const bool open = tunnel_->Open(address, DefaultPort(static_cast<uint16_t>(port)), protocol == kProtocolRtmps);
    if (!open || StopConnecting(this)) return false;
    connectedPort_.store(port);
    return true;
  }
  if (protocol != kProtocolRtmp) return false;
  sendBufferLimit_ = kSocketSendLimit;
  tunnelled_.store(false);
  const uint16_t wirePort = DefaultPort(static_cast<uint16_t>(port));
  NoteAttempt(host, port, false);
  // An empty host or exactly "localhost" is this machine, without a lookup.
  const std::string address = host.empty() || host == "localhost" ? std::string("127.0.0.1") : host;
  auto socket = std::make_unique<TcpSocket>();
  bool connected = socket->ConnectHost(address.c_str(), wirePort, kConnectTimeoutMs, &StreamConnection::StopConnecting,
                                       this, nullptr, 0);
  // With no-delay off, Nagle's algorithm may merge small sends into fewer packets.
  if (connected && combinePackets_) socket->SetNoDelay(false);
  // Close sets interrupt_ before it takes this lock. So either the check below sees the flag and
  // the new socket is dropped, or the socket is already published and Close shuts it down.
  std::lock_guard<std::mutex> hold(transportLock_);
  if (!connected || StopConnecting(this)) return false;
  socket_ = std::move(socket);
  connectedPort_.store(port);
  return true;
}

// RTMP without a port tries 1935, 443 and 80, then a discovered proxy, then the tunnel on port 80.
// A given port, or another protocol, gets one direct attempt and the proxy. After Close(1)
// OpenTransport fails at once, so the chain falls through to MarkEnded.
void StreamConnection::Run(StartRecord& start) {
  const int protocol = start.protocol;
  const bool portGiven = start.port >= 0;
  int32_t port = start.port;
  if (!portGiven) port = protocol == kProtocolRtmp ? 1935 : protocol == kProtocolRtmpt ? 80 : 443;
  const StreamConnectionOptions& options = start.options;

  // This machine and zone -1 are reached without asking for proxies.
  const bool discovery =
      !StrEqualNoCase(start.host.c_str(), "localhost") && start.host != "127.0.0.1" && options.zone != -1;
  ProxyDiscovery finder(this);
  if (discovery) {
    finder.SendQuery(options.discoveryPort, options.uri, options.zone, options.discoveryOnly, options.discoveryWait);
  }
  bool connected = false;
  if (!(discovery && options.discoveryOnly) && !finder.HasResult()) {
    connected = OpenTransport(start.host, port, protocol);
    if (!connected && protocol == kProtocolRtmp && !portGiven && !finder.HasResult()) {
      connected = OpenTransport(start.host, 443, protocol) || (!finder.HasResult() && OpenTransport(start.host, 80, protocol));
    }
  }
  bool viaProxy = false;
  if (discovery) {
    if (const ProxyInfo* proxy = finder.PickProxy()) {
      Close(0);  // a direct transport gives way to the proxy
      // The result replaces that of the direct attempt: when the proxy cannot be reached, the
      // direct transport is not taken up again, and only the tunnel below remains.
      connected = OpenTransport(proxy->host, proxy->port, protocol);
      if (connected) {
        std::lock_guard<std::mutex> hold(stateLock_);
        proxy_ = std::make_unique<ProxyInfo>(*proxy);
        viaProxy = true;
      }
    }
  }
  if (!connected && protocol == kProtocolRtmp && !portGiven) {
    connected = OpenTransport(start.host, 80, kProtocolRtmpt);  // the last resort: the tunnel
  }
  if (!connected) {
    MarkEnded();
    return;
  }

  {
    // Just one of the two commands survives, the one that fits the route taken. Without a command
    // there is nothing to wait for, and the gate opens right away.
    std::lock_guard<std::mutex> hold(gateLock_);
    gateMessage_ = viaProxy ? connectViaProxy_ : connectDirect_;
    StreamMessage::Dispose(viaProxy ? connectDirect_ : connectViaProxy_);
    connectViaProxy_ = nullptr;
    connectDirect_ = nullptr;
    gate_ = gateMessage_ != nullptr ? GateState::Holding : GateState::Open;
  }
  Wake();
  // If the receive thread does not start, ended_ is set and SendLoop returns on its first check.
  if (!receiveThread_.Start(&StreamConnection::ReceiveThreadMain, this, kThreadPriorityNormal)) MarkEnded();
  SendLoop();
  writer_.Reset();
  if (tunnelled_.load()) {
    // The session ends here, on this thread, once the reader has let go.
    tunnel_->StopReading();
    for (uint32_t waited = 0; receiveThread_.IsActive() && waited < kTunnelStopWaitMs; waited += 20) SleepMs(20);
    tunnel_->Close();
  }
}

// The budget is the writer's window in bytes per second times the time since the last flush:
// 1,000,000 over 20 ms allows 20,000 bytes. After more than 50 ms the floor is set to a twentieth
// of the window, here 50,000 bytes. Flushes are taken off the floor, so what is left of it can
// still go out in the next rounds, although little time has passed since the last flush.
void StreamConnection::SendLoop() {
  int64_t floor = 0;
  while (!ended_.load()) {
    const uint32_t now = MovieClock();
    const uint32_t elapsed = (now - lastFlushTime_) & kClockMask;
    const uint32_t window = writer_.window();
    int64_t budget = static_cast<int64_t>(uint64_t{window} * elapsed / 1000);
    if (elapsed > 50) floor = window / 20;
    budget = std::max(budget, floor);
    if (budget > 64) {
      // Stops when the buffer is full, the writer has nothing to give or the budget is passed. The
      // budget is checked after a pump, so the last step may overshoot it.
      while (sendUsed_ < sendBufferLimit_) {
        bool progress = false;
        StreamMessage::Dispose(writer_.Pump(&progress));
        if (!progress || static_cast<int64_t>(sendUsed_) > budget) break;
      }
    }
    // An RTMPT server can send only in replies, so an idle request gives it a chance to. The
    // exchange consumes the wish even when a reply is still due; it is then dropped, not
    // postponed.
    if (tunnelled_.load() && idleRequested_.exchange(false) && tunnel_->WaitingReplies() == 0) {
      static const uint8_t kZero = 0;
      if (tunnel_->Request("/idle", &kZero, 1) < 0) {
        MarkEnded();
        break;
      }
    }
    if (sendUsed_ > 0) {
      floor -= sendUsed_;
      budget -= sendUsed_;
      lastFlushTime_ = now;
      if (!Flush()) {
        MarkEnded();
        break;
      }
      if (budget <= 0) wakeEvent_.Wait(50);
    } else {
      // With budget to spare and nothing written, only Wake can bring new work, so the wait has no
      // limit. With too little budget, or a window of zero, the loop looks again after 50 ms.
      wakeEvent_.Wait(budget > 64 ? kWaitForever : 50);
    }
  }
}

// The buffer is emptied even when the send fails, as SendLoop then ends the connection and does
// not retry.
bool StreamConnection::Flush() {
  const bool sent = tunnelled_.load() ? tunnel_->Request("/send", sendBuffer_, sendUsed_) >= 0
                                      : socket_ != nullptr && socket_->Send(sendBuffer_, sendUsed_);
  sendUsed_ = 0;
  return sent;
}

// May take fewer bytes than offered, down to none when the buffer is full; the return value tells
// the writer how many went in.
uint32_t StreamConnection::WriteOutput(void* context, const uint8_t* bytes, uint32_t count) {
  auto* self = static_cast<StreamConnection*>(context);
  const uint32_t room = self->sendBufferLimit_ > self->sendUsed_ ? self->sendBufferLimit_ - self->sendUsed_ : 0;
  const uint32_t n = std::min(room, count);
  std::memcpy(self->sendBuffer_ + self->sendUsed_, bytes, n);
  self->sendUsed_ += n;
  return n;
}

// Serves the reader from the current block only and does not touch the transport; moreInput tells
// whether bytes of that block remain.
uint32_t StreamConnection::ReadInput(void* context, uint8_t* buffer, uint32_t count, bool* moreInput) {
  auto* self = static_cast<StreamConnection*>(context);
  const uint32_t left = self->receiveLength_ - self->receivePosition_;
  const uint32_t n = std::min(count, left);
  std::memcpy(buffer, self->receiveBuffer_ + self->receivePosition_, n);
  self->receivePosition_ += n;
  *moreInput = self->receivePosition_ < self->receiveLength_;
  return n;
}

void StreamConnection::ReceiveLoop() {
  for (;;) {
    const int64_t n = tunnelled_.load() ? tunnel_->Read(receiveBuffer_, sizeof receiveBuffer_)
                      : socket_ != nullptr ? socket_->Receive(receiveBuffer_, sizeof receiveBuffer_)
                                           : -1;
    if (n <= 0) break;  // the end of the stream, a failure, or a close from another thread
    receiveLength_ = static_cast<uint32_t>(n);
    receivePosition_ = 0;
    DispatchReceived();
    if (ended_.load() || reader_.failed()) break;
  }
  // Whatever ended the loop ends the whole connection, since the send loop watches ended_. The
  // reader's channels are freed here, on the thread that was using them.
  MarkEnded();
  reader_.FreeChannels();
}

// Feeds bytes through the same path as ReceiveLoop, in pieces of at most one buffer. It overwrites
// receiveBuffer_ and its positions, so it must not run while the receive thread does.
void StreamConnection::DeliverReceived(const uint8_t* bytes, size_t count) {
  while (count > 0 && !reader_.failed()) {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, sizeof receiveBuffer_));
    std::memcpy(receiveBuffer_, bytes, n);
    receiveLength_ = n;
    receivePosition_ = 0;
    DispatchReceived();
    bytes += n;
    count -= n;
  }
}

// Drains one block, which may complete several messages or none. Ownership of a finished message
// passes to RouteMessage.
void StreamConnection::DispatchReceived() {
  bool more = true;
  while (more && !reader_.failed()) {
    StreamMessage* message = reader_.Read(&more);
    if (message != nullptr) RouteMessage(message);
  }
  reader_.MaybeAcknowledge(1);
}

// Stream 0 carries the connection's own commands. For other streams a true result from the router
// means that it took the message; otherwise video and data are held for a stream that may claim
// them later with TakeUnclaimed.
void StreamConnection::RouteMessage(StreamMessage* message) {
  if (message->StreamId() == 0) {
    commands_.AddIncoming(message);
    return;
  }
  {
    std::lock_guard<std::mutex> hold(routingLock_);
    if (router_ != nullptr && router_->RouteStreamMessage(message)) return;
  }
  const uint8_t type = message->Type();
  if (type == kMsgVideo || type == kMsgData) {
    HoldUnclaimed(message);
  } else {
    StreamMessage::Dispose(message);  // audio (and anything else) for nobody
  }
}

void StreamConnection::HoldUnclaimed(StreamMessage* message) {
  std::lock_guard<std::mutex> hold(stateLock_);
  unclaimed_.Append(message);
  // Counts capacity, not length, and the same figure has to be subtracted on removal. The newest
  // message is not dropped, so one that exceeds kMaxUnclaimedBytes alone is still kept.
  unclaimedBytes_ += message->capacity;
  // A server that floods ids nobody claims loses its oldest messages.
  while (unclaimed_.head != message && (unclaimed_.Count() > kMaxUnclaimed || unclaimedBytes_ > kMaxUnclaimedBytes)) {
    StreamMessage* dropped = unclaimed_.TakeHead();
    unclaimedBytes_ -= dropped->capacity;
    StreamMessage::Dispose(dropped);
  }
}

// Removes the oldest held message of the stream and gives it to the caller. Calling again until
// null yields them in order of arrival.
StreamMessage* StreamConnection::TakeUnclaimed(uint32_t streamId) {
  std::lock_guard<std::mutex> hold(stateLock_);
  StreamMessage* previous = nullptr;
  for (StreamMessage* m = unclaimed_.head; m; previous = m, m = m->next) {
    if (m->StreamId() == streamId) {
      unclaimed_.TakeAfter(previous);
      unclaimedBytes_ -= m->capacity;
      return m;
    }
  }
  return nullptr;
}

int StreamConnection::unclaimedCount() {
  std::lock_guard<std::mutex> hold(stateLock_);
  return unclaimed_.Count();
}

// The router is called with routingLock_ held, so once this returns the old router gets no more
// calls and may be destroyed. For the same reason a router must not call this from inside its own
// callbacks, which would deadlock.
void StreamConnection::SetRouter(StreamRouter* router) {
  std::lock_guard<std::mutex> hold(routingLock_);
  router_ = router;
}

void StreamConnection::OnChunkEvent(void* context, int event, void* argument, int32_t value) {
  auto* self = static_cast<StreamConnection*>(context);
  if (event == kEventUserControl) {
    if (argument != nullptr) self->HandleUserControl(static_cast<const StreamMessage*>(argument));
    return;
  }
  // A refusal by the writer ends the connection for good; otherwise the send loop is woken, as the
  // event may have changed what it can send.
  if (!self->writer_.Notify(event, argument, value)) {
    self->Close(1);
    return;
  }
  self->Wake();
}

void StreamConnection::HandleUserControl(const StreamMessage* message) {
  const uint32_t length = message->Length();
  if (length < 2 || message->data == nullptr) return;
  const uint8_t* p = message->data;
  // The type is signed, so 0x8000 and above turn negative, pass the range check and end in the
  // default case.
  const int16_t type = static_cast<int16_t>(uint16_t{p[0]} << 8 | p[1]);
  if (type > 6 || length < 6) return;
  switch (type) {
    case 0:
    case 1:
    case 2:
    case 4: {
      std::lock_guard<std::mutex> hold(routingLock_);
      if (router_ != nullptr) router_->OnStreamControl(type, BigEndian32(p + 2));
      return;
    }
    case 6: {
      // A ping request is answered with type 7 and the same four bytes: 0 6 0 0 1 0 becomes 0 7 0
      // 0 1 0.
      const uint8_t response[6] = {0, 7, p[2], p[3], p[4], p[5]};
      writer_.SendUserControl(response, sizeof response);
      Wake();
      return;
    }
    default:
      return;
  }
}

// Hands the connect command out once, with its ownership, and then reports Closed until OpenGate,
// so that nothing else overtakes the connect.
QueueConnection::Gate StreamConnection::TakeConnectGate(StreamMessage** connectCommand) {
  std::lock_guard<std::mutex> hold(gateLock_);
  switch (gate_) {
    case GateState::Open:
      return Gate::Open;
    case GateState::Waiting:
      return Gate::Closed;
    case GateState::Holding:
      *connectCommand = gateMessage_;
      gateMessage_ = nullptr;
      gate_ = GateState::Waiting;
      return Gate::ConnectCommand;
  }
  return Gate::Closed;
}

void StreamConnection::OpenGate() {
  {
    std::lock_guard<std::mutex> hold(gateLock_);
    if (gate_ == GateState::Holding) return;  // the command has not gone out yet
    gate_ = GateState::Open;
  }
  // The send loop may be in its unlimited wait with messages held back behind the gate.
  Wake();
}

bool StreamConnection::gateOpen() {
  std::lock_guard<std::mutex> hold(gateLock_);
  return gate_ == GateState::Open;
}

void StreamConnection::Wake() { wakeEvent_.Set(); }

// Leaves ended_ clear, so Run can go on to its next attempt.
void StreamConnection::InterruptAttempt() { Close(0); }

bool StreamConnection::StopRequested() { return ended_.load(); }

// Returns a copy, which the caller can use without holding stateLock_.
std::unique_ptr<ProxyInfo> StreamConnection::proxy() {
  std::lock_guard<std::mutex> hold(stateLock_);
  return proxy_ != nullptr ? std::make_unique<ProxyInfo>(*proxy_) : nullptr;
}

void StreamConnection::MarkEnded() {
  // The flag goes before the wake; the other way round, the send loop could wake, find it unset
  // and go back to an unlimited wait.
  ended_.store(true);
  Wake();
}

// Shuts the socket down but does not free it, because the send and receive threads use socket_
// without this lock.
void StreamConnection::ShutdownTransport() {
  std::lock_guard<std::mutex> hold(transportLock_);
  if (socket_ != nullptr) socket_->Shutdown();
}

// Reason 1 ends the connection for good; other values stop only the current attempt or transport.
void StreamConnection::Close(int reason) {
  if (reason == 1) ended_.store(true);
  interrupt_.store(true);  // an attempt still connecting gives up
  ShutdownTransport();     // a blocked receive returns, and the receive thread ends the connection
  // The tunnel's reader gives up at its next look; the connection thread
  // sends the session's close (no HTTP request blocks the caller here).
  if (tunnelled_.load()) tunnel_->StopReading();
  Wake();
}

void StreamConnection::RequestIdle() {
  idleRequested_.store(true);
  Wake();
}

// The connection thread is checked first because it alone starts the receive thread: once it is
// inactive, no receive thread can appear after the second check.
bool StreamConnection::IsFinished() const { return !connectionThread_.IsActive() && !receiveThread_.IsActive(); }

RetiredConnections::~RetiredConnections() {
  Reap(true, 30000);
  // Threads that still run after that keep their connection: it is left
  // to them rather than freed under them.
  list_.clear();
}

// Takes ownership and returns without waiting for the threads; a later Reap deletes the
// connection.
void RetiredConnections::Retire(StreamConnection* connection) {
  if (connection == nullptr) return;
  connection->Close(1);
  list_.push_back(connection);
}

// Without shutdown this is a single pass that does not wait. With shutdown it repeats every 5 ms
// until the list is empty or the timeout has passed.
void RetiredConnections::Reap(bool shutdown, uint32_t timeoutMs) {
  const uint32_t start = MovieClock();
  for (;;) {
    for (size_t i = 0; i < list_.size();) {
      StreamConnection* connection = list_[i];
      if (shutdown) connection->Wake();
      if (connection->IsFinished()) {
        delete connection;
        // The index stays put here, since the next entry moves into the freed place.
        list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        connection->Close(1);
        ++i;
      }
    }
    if (!shutdown || list_.empty() || ((MovieClock() - start) & kClockMask) > timeoutMs) return;
    SleepMs(5);
  }
}

}  // namespace vxm
