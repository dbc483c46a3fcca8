#include "net/buffered_connection.h"

#include <cstring>

namespace vxm {

BufferedConnection::BufferedConnection(StreamRegistry* registry, const void* owner) : registry_(registry) {
  SetOwner(owner);
  // The registry's reference is the one that keeps the connection.
  if (registry_ != nullptr) {
    registry_->Add(this);
    Release();
  }
}

void BufferedConnection::MarkFinished() {
  if (finished_) return;
  finished_ = true;
  Cancel();
  // The registry's reference goes; a caller that still runs in this
  // connection holds one of its own.
  if (registry_ == nullptr || !registry_->Remove(id())) Release();
}

void BufferedConnection::SetState(int32_t state, bool suppressClosed) {
  if (state == state_) return;
  const int32_t old = state_;
  state_ = state;
  if (state == kConnected) {
    OnConnected(false);
    return;
  }
  if (state != kClosed) return;
  AddRef();  // the reports below may let the last other reference go
  if (old != kConnected) {
    OnConnected(true);
  } else if (!suppressClosed) {
    OnClosed();
  }
  Close();
  MarkFinished();
  Release();
}

bool BufferedConnection::AppendBytes(const uint8_t* bytes, size_t count) {
  if (state_ == kClosed) return false;
  return ring_.Append(bytes, count);
}

bool BufferedConnection::AppendText(const char* text) {
  if (text == nullptr) return state_ != kClosed;
  return AppendBytes(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

bool BufferedConnection::PutByte(uint8_t byte) { return AppendBytes(&byte, 1); }

void BufferedConnection::Flush() {
  if (state_ != kConnected || ring_.empty()) return;
  const uint8_t* first;
  const uint8_t* second;
  uint32_t firstCount, secondCount;
  ring_.Spans(&first, &firstCount, &second, &secondCount);
  const int64_t sent = SendBytes(first, firstCount);
  if (sent > 0) ring_.Consume(uint32_t(sent));
  if (sent == int64_t(firstCount) && secondCount != 0) {
    const int64_t more = SendBytes(second, secondCount);
    if (more > 0) ring_.Consume(uint32_t(more));
  }
  if (!ring_.empty()) WantWrite();
}

}  // namespace vxm
