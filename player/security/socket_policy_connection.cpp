#include "player/security/socket_policy_connection.h"

#include <cstring>
#include <thread>

#include "core/memory/mem_alloc.h"
#include "net/policy_file.h"
#include "player/security/policy_loader.h"
#include "platform/tcp_socket.h"

namespace vxm {

namespace {

constexpr uint32_t kConnectTimeoutMs = 20000;
constexpr size_t kReceiveBytes = 4096;
constexpr char kPolicyRequest[] = "<policy-file-request/>";  // sent with its zero byte: 23 bytes

bool TaskCancelled(const void* task) { return static_cast<const StreamTask*>(task)->cancelled(); }

void PostMessage(StreamRegistry* registry, uint32_t id, uint32_t code, const void* bytes, size_t count, bool text) {
  StreamMessage message;
  message.code = code;
  message.id = id;
  message.value = int32_t(count);
  if (bytes != nullptr) {
    message.bytes = static_cast<uint8_t*>(MemAlloc(count + (text ? 1 : 0)));
    if (message.bytes == nullptr) {
      message.code = kSocketPolicyClosed;
      message.value = 0;
    } else {
      std::memcpy(message.bytes, bytes, count);
      if (text) message.bytes[count] = 0;
    }
  }
  StreamRegistry::PostIfAlive(registry, message);
}

}  // namespace

SocketPolicyConnection::SocketPolicyConnection(StreamRegistry* registry, PolicyLoader* loader, PolicyRecord* policy)
    : registry_(registry), loader_(loader), policy_(policy) {}

SocketPolicyConnection::~SocketPolicyConnection() { MemFree(buffer_); }

SocketPolicyConnection* SocketPolicyConnection::Start(StreamRegistry* registry, const void* owner,
                                                      PolicyLoader* loader, PolicyRecord* policy,
                                                      const std::string& host, const std::string& address,
                                                      int32_t port) {
  if (registry == nullptr) return nullptr;
  auto* connection = new SocketPolicyConnection(registry, loader, policy);
  connection->SetOwner(owner);
  registry->Add(connection);  // the registry's reference; the first one is the worker's
  connection->WorkerStarted();
  std::thread(&SocketPolicyConnection::Run, connection, address.empty() ? host : address, port).detach();
  return connection;
}

void SocketPolicyConnection::Run(SocketPolicyConnection* c, std::string host, int32_t port) {
  StreamRegistry* registry = c->registry_;
  const uint32_t id = c->id();
  TcpSocket socket;
  char peer[64] = {};
  if (port < 1 || port > 65535 ||
      !socket.ConnectHost(host.c_str(), uint16_t(port), kConnectTimeoutMs, &TaskCancelled, c, peer, sizeof peer)) {
    if (!c->cancelled()) PostMessage(registry, id, kSocketPolicyFailed, nullptr, 0, false);
  } else {
    PostMessage(registry, id, kSocketPolicyConnected, peer, std::strlen(peer), true);
    bool open = socket.Send(kPolicyRequest, sizeof kPolicyRequest);
    uint8_t bytes[kReceiveBytes];
    while (open && !c->cancelled()) {
      const int ready = socket.WaitReadable(50);
      if (ready == 0) continue;
      const int64_t n = ready > 0 ? socket.Receive(bytes, sizeof bytes) : -1;
      if (n <= 0) break;
      PostMessage(registry, id, kSocketPolicyData, bytes, size_t(n), false);
    }
    if (!c->cancelled()) PostMessage(registry, id, kSocketPolicyClosed, nullptr, 0, false);
  }
  socket.Close();
  c->WorkerEnded();
  c->Release();
}

void SocketPolicyConnection::Close() {
  if (done_) return;
  done_ = true;
  loader_ = nullptr;
  policy_ = nullptr;
  Cancel();
  registry_->Remove(id());  // the worker's reference keeps this alive until it ends
}

void SocketPolicyConnection::Abort() {
  if (loader_ != nullptr) loader_->ConnectionEnded(policy_);
  Close();
}

void SocketPolicyConnection::Finish(bool ok) {
  PolicyLoader* loader = loader_;
  PolicyRecord* policy = policy_;
  std::string text;
  if (ok && buffer_ != nullptr) text.assign(buffer_, strnlen(buffer_, length_));
  Close();
  if (loader == nullptr) return;
  loader->ConnectionEnded(policy);
  loader->OnSocketPolicyLoaded(policy, ok, ok ? text.c_str() : nullptr);
}

void SocketPolicyConnection::OnData(const uint8_t* bytes, size_t count) {
  if (length_ + count >= PolicyLoader::kMaxSocketReply) {
    if (policy_ != nullptr) policy_->error = kPolicyReplyTooLarge;
    Finish(false);
    return;
  }
  if (length_ + count + 1 > capacity_) {
    // Whole thousands of bytes, room for a final zero.
    const size_t capacity = ((length_ + count + 1 + 999) / 1000) * 1000;
    auto* grown = static_cast<char*>(MemAlloc(capacity));
    if (grown == nullptr) {
      Finish(false);
      return;
    }
    if (length_ != 0) std::memcpy(grown, buffer_, length_);
    MemFree(buffer_);
    buffer_ = grown;
    capacity_ = capacity;
  }
  std::memcpy(buffer_ + length_, bytes, count);
  length_ += count;
  buffer_[length_] = 0;
  if (std::memchr(bytes, 0, count) != nullptr) {
    Finish(true);
    return;
  }
  if (!headerChecked_) {
    headerChecked_ = true;
    if (!PolicyFile::LooksLikePolicy(buffer_, length_)) {
      if (policy_ != nullptr) policy_->error = kPolicyReplyNotPolicy;
      Finish(false);
    }
  }
}

void SocketPolicyConnection::HandleMessage(const StreamMessage& message) {
  if (done_) return;
  switch (message.code) {
    case kSocketPolicyConnected:
      if (loader_ != nullptr) loader_->OnSocketConnected(policy_, reinterpret_cast<const char*>(message.bytes));
      break;
    case kSocketPolicyFailed:
      Finish(false);
      break;
    case kSocketPolicyData:
      if (message.bytes != nullptr && message.value > 0) OnData(message.bytes, size_t(message.value));
      break;
    case kSocketPolicyClosed:
      // Closed before a zero byte: what came counts as the reply.
      Finish(length_ > 0);
      break;
    default:
      break;
  }
}

}  // namespace vxm
