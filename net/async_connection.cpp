/*
 * Runs a socket connection without blocking, as a state machine that goes from resolving through
 * connecting to connected and closed. Lookup and socket notices arrive on other threads, where
 * PostNotice only packs them into registry messages; HandleMessage unpacks them and
 * HandleSocketMessage makes the state changes. Messages carry the connection's id instead of a
 * pointer, so a late one cannot reach a connection that is gone. Reading and writing are armed
 * again in the poller as they are needed.
 */
#include "net/async_connection.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "platform/net/network_poller.h"
#include "platform/window/window_messages.h"

namespace vxm {

namespace {

// On the network thread or a lookup worker: the notice becomes a message
// of the registry for the connection's id (dropped once it is finished).
void PostNotice(void* context, const SocketNotice& notice) {
  StreamMessage message;
  message.code = notice.message;
  message.id = notice.token;
  // The event takes the low half and the error the high half: event 2 with error 5 becomes
  // 0x00050002.
  message.value = int32_t((notice.event & 0xFFFF) | ((notice.error & 0xFFFF) << 16));
  if (notice.message == kMsgHostResolved && notice.error == 0) {
    message.bytes = static_cast<uint8_t*>(MemAlloc(sizeof notice.address));
    if (message.bytes == nullptr) {
      message.value = int32_t(uint32_t(0xFFFF) << 16);  // reported as a failed lookup
    } else {
      std::memcpy(message.bytes, &notice.address, sizeof notice.address);
    }
  }
  StreamRegistry::PostIfAlive(static_cast<StreamRegistry*>(context), message);
}

// Keeps the busy count up while a notice is handled.
class BusyScope {
 public:
  explicit BusyScope(std::atomic<int32_t>* busy) : busy_(busy) { busy_->fetch_add(1); }
  ~BusyScope() { busy_->fetch_sub(1); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  std::atomic<int32_t>* busy_;
};

}  // namespace

AsyncConnection::AsyncConnection(StreamRegistry* registry, const void* owner) : BufferedConnection(registry, owner) {}

AsyncConnection::~AsyncConnection() { Close(); }

// True means only that a connect or a lookup is under way; the outcome shows later in the state.
// The state is set before the lookup starts because its answer is acted on only in kResolving.
bool AsyncConnection::ConnectByName(const std::string& host, int32_t port) {
  SetState(kResolving);
  host_ = host;
  port_ = port;
  SocketAddress parsed;
  // A host that already is a numeric address needs no lookup.
  if (parsed.Parse(host.c_str(), uint16_t(port))) return ConnectByAddress(parsed, host, port);
  lookup_ = StartHostLookup(host.c_str(), &PostNotice, registry(), id());
  if (lookup_ != 0) return true;
  socket_.Close();
  return false;
}

bool AsyncConnection::ConnectByAddress(const SocketAddress& address, const std::string& host, int32_t port) {
  address_ = address;
  host_ = host;
  port_ = port;
  if (socket_.AsyncConnect(address) != 0) return false;
  // Write notices are not requested here; WantWrite arms them when there is something to send.
  watched_ = NetworkPoller::Instance().Watch(socket_.handle(), kSocketRead | kSocketConnect, &PostNotice,
                                             registry(), id());
  if (!watched_) {
    socket_.Close();
    return false;
  }
  SetState(kConnecting);
  return true;
}

void AsyncConnection::ForgetSocket() {
  // The poller knows the socket by its handle, so this has to run before the socket is closed.
  if (watched_) NetworkPoller::Instance().Forget(socket_.handle());
  watched_ = false;
}

// May be called repeatedly, and the destructor does so: the lookup id and the watch flag are
// cleared once dealt with. The state is left as it was.
void AsyncConnection::Close() {
  if (lookup_ != 0) CancelHostLookup(lookup_);
  lookup_ = 0;
  ForgetSocket();
  socket_.Close();
}

void AsyncConnection::WantWrite() {
  if (watched_) NetworkPoller::Instance().Arm(socket_.handle(), kSocketWrite);
}

void AsyncConnection::HandleMessage(const StreamMessage& message) {
  // Made unsigned before the shift, so an error of 0xFFFF comes out as 0xFFFF and not as a
  // sign-extended -1.
  const uint32_t value = uint32_t(message.value);
  uint32_t address = 0;
  if (message.code == kMsgHostResolved && message.bytes != nullptr) std::memcpy(&address, message.bytes, sizeof address);
  HandleSocketMessage(message.code, value & 0xFFFF, value >> 16, address);
}

void AsyncConnection::ReadAll() {
  // Everything waiting, in chunks; the network thread is asked again once
  // nothing more waits.
  uint8_t* buffer = static_cast<uint8_t*>(MemAlloc(kReadChunk));
  // If the buffer could not be allocated the loop is skipped and the read is armed again below,
  // leaving the data in the socket for a later notice.
  bool ended = false;
  // The state is tested before each read because OnReceive may close the connection in between.
  while (buffer != nullptr && state() == kConnected) {
    const int64_t n = socket_.ReadSome(buffer, kReadChunk);
    if (n == 0) break;
    if (n < 0) {
      // Of the negative results only -2 is reported to the receiver, with no bytes; all of them
      // end the connection.
      if (n == -2) OnReceive(true, buffer, 0);
      ended = true;
      break;
    }
    OnReceive(false, buffer, size_t(n));
  }
  MemFree(buffer);
  if (state() != kConnected) return;  // the receiver closed it
  if (ended) {
    SetState(kClosed);
  } else if (watched_) {
    // Armed only after the socket has been drained, so one notice covers all the data that was
    // waiting.
    NetworkPoller::Instance().Arm(socket_.handle(), kSocketRead);
  }
}

void AsyncConnection::HandleSocketMessage(uint32_t message, uint32_t event, uint32_t error, uint32_t address) {
  if (finished()) return;
  BusyScope busy(&busy_);
  AddRef();  // a report may let the registry's reference go
  if (message == kMsgHostResolved) {
    // The lookup has answered, so Close must no longer try to cancel it.
    lookup_ = 0;
    // An answer that comes after the state has moved on is ignored.
    if (state() == kResolving) {
      if (error != 0) {
        SetState(kClosed);
      } else {
        SocketAddress peer;
        peer.SetIpv4(address, uint16_t(port_));
        // A failed connect leaves the state at kResolving, so it is closed here.
        if (!ConnectByAddress(peer, host_, port_)) SetState(kClosed);
      }
    }
  } else if (message == kMsgSocketNotify) {
    switch (event) {
      case kSocketRead:
        if (state() == kConnected) ReadAll();
        break;
      case kSocketWrite:
        if (error == 0) Flush();
        break;
      case kSocketConnect:
        // A connect notice counts only while connecting; a repeated one would otherwise set the
        // state again.
        if (state() != kConnecting) break;
        if (error == 0) {
          SetState(kConnected);
          // A WantWrite made before the socket was watched armed nothing, so pending output is
          // flushed as soon as the connection stands.
          Flush();
        } else {
          SetState(kClosed);
        }
        break;
      case kSocketClose:
        SetState(kClosed);
        break;
      default:
        break;
    }
  }
  Release();
}

}  // namespace vxm
