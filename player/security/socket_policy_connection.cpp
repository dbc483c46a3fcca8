/*
 * Carries one policy fetch from connecting to a single report to the loader. OnConnected sends the
 * request, OnReceive passes bytes to OnData, and a zero byte, a close or a refused reply leads to
 * Finish. done_ is the latch: once it is set, later callbacks return without effect.
 */
#include "player/security/socket_policy_connection.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "net/policy_file.h"
#include "player/security/policy_loader.h"

namespace vxm {

namespace {

constexpr char kPolicyRequest[] = "<policy-file-request/>";  // sent with its zero byte: 23 bytes

}  // namespace

SocketPolicyConnection::SocketPolicyConnection(StreamRegistry* registry, const void* owner, PolicyLoader* loader,
                                               PolicyRecord* policy)
    : AsyncConnection(registry, owner), loader_(loader), policy_(policy) {}

SocketPolicyConnection::~SocketPolicyConnection() { MemFree(buffer_); }

SocketPolicyConnection* SocketPolicyConnection::Start(StreamRegistry* registry, const void* owner,
                                                      PolicyLoader* loader, PolicyRecord* policy,
                                                      const std::string& host, const std::string& address,
                                                      int32_t port) {
  // Checked before anything is allocated; without the upper limit the cast below would turn port
  // 65537 into 1.
  if (registry == nullptr || port < 1 || port > 65535) return nullptr;
  auto* connection = new SocketPolicyConnection(registry, owner, loader, policy);
  SocketAddress known;
  const bool started = known.Parse(address.c_str(), uint16_t(port))
                           ? connection->ConnectByAddress(known, host, port)
                           : connection->ConnectByName(host, port);
  if (!started) {
    connection->done_ = true;
    connection->MarkFinished();
    return nullptr;
  }
  return connection;
}

// done_ is set first, so an OnClosed that arrives while closing finds the work done and reports
// nothing. The extra reference keeps the object alive through MarkFinished.
void SocketPolicyConnection::Stop() {
  if (done_) return;
  done_ = true;
  loader_ = nullptr;
  policy_ = nullptr;
  AddRef();
  SetState(kClosed, true);
  Close();
  MarkFinished();
  Release();
}

void SocketPolicyConnection::Abort() {
  // Must come before Stop, which clears loader_.
  if (loader_ != nullptr) loader_->ConnectionEnded(policy_);
  Stop();
}

void SocketPolicyConnection::Finish(bool ok) {
  if (done_) return;
  // Stop clears these fields and may drop the last reference, so all that the report needs is
  // copied to locals first. strnlen ends the text at the first zero: "ab", zero, "cd" gives "ab".
  PolicyLoader* loader = loader_;
  PolicyRecord* policy = policy_;
  std::string text;
  if (ok && buffer_ != nullptr) text.assign(buffer_, strnlen(buffer_, length_));
  Stop();
  if (loader == nullptr) return;
  loader->ConnectionEnded(policy);
  loader->OnSocketPolicyLoaded(policy, ok, ok ? text.c_str() : nullptr);
}

void SocketPolicyConnection::OnConnected(bool failed) {
  if (done_) return;
  if (failed) {
    Finish(false);
    return;
  }
  if (loader_ != nullptr) loader_->OnSocketConnected(policy_, address().HostText().c_str());
  // The loader may have called Stop from OnSocketConnected; then no request is sent.
  if (done_) return;
  AppendBytes(reinterpret_cast<const uint8_t*>(kPolicyRequest), sizeof kPolicyRequest);
}

void SocketPolicyConnection::OnClosed() {
  // Closed before a zero byte: what came counts as the reply.
  Finish(length_ > 0);
}

void SocketPolicyConnection::OnReceive(bool error, const uint8_t* bytes, size_t count) {
  if (done_ || error || bytes == nullptr || count == 0) return;
  OnData(bytes, count);
}

void SocketPolicyConnection::OnData(const uint8_t* bytes, size_t count) {
  if (length_ + count >= PolicyLoader::kMaxSocketReply) {
    // Written before Finish, because Finish clears policy_.
    if (policy_ != nullptr) policy_->error = kPolicyReplyTooLarge;
    Finish(false);
    return;
  }
  // The extra byte is for the zero: 999 bytes fit a capacity of 1000, while 1000 bytes need 1001
  // and get 2000.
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
  // Searching the new bytes is enough, since a zero in an earlier chunk would have ended the
  // fetch.
  if (std::memchr(bytes, 0, count) != nullptr) {
    Finish(true);
    return;
  }
  if (!headerChecked_) {
    // Runs once, on the first chunk that does not complete the reply.
    headerChecked_ = true;
    if (!PolicyFile::LooksLikePolicy(buffer_, length_)) {
      if (policy_ != nullptr) policy_->error = kPolicyReplyNotPolicy;
      Finish(false);
    }
  }
}

}  // namespace vxm
