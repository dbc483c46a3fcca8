// One end of a chunk-stream link over a real TCP socket: a chunk writer fed
// by message queues and a reader whose events go to the writer, each driven by
// its own thread, as a streaming connection drives them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/system/clock.h"
#include "platform/net/tcp_socket.h"
#include "server/chunks/chunk_reader.h"
#include "server/chunks/chunk_writer.h"
#include "server/chunks/message_queue.h"

namespace vxm::test {

// Pairs a ChunkWriter and a ChunkReader with one TcpSocket. The sender thread pumps chunks into
// sendBuffer_ through Output and flushes them. The receiver thread fills block_ from the socket,
// lets the reader consume it through Input, and collects finished messages in received_. Reader
// events pass through OnEvent to the writer, apart from user control messages, which are kept for
// the test. Connect the socket first, for instance with ConnectPair, then call Start; Stop joins
// both threads.
class LoopbackEndpoint {
 public:
  LoopbackEndpoint() : reader_(&timeGetTime), writer_(&timeGetTime), timeBase_(timeGetTime()) {
    writer_.SetTimeBase(timeBase_);
    writer_.SetOutput(&LoopbackEndpoint::Output, this);
    reader_.SetInput(&LoopbackEndpoint::Input, this);
    reader_.SetEventHandler(&LoopbackEndpoint::OnEvent, this);
  }

  ~LoopbackEndpoint() {
    Stop();
    // Channels are closed here because ownedQueues_ is declared after writer_, so the queues are
    // destroyed while the writer still exists.
    for (MessageQueue* queue : queues_) writer_.CloseChannel(queue->channel());
    StreamMessage* m;
    while ((m = received_.TakeHead())) StreamMessage::Dispose(m);
  }

  TcpSocket& socket() { return socket_; }
  // The writer's clock at the start: a message queued at timeBase() + t
  // goes out stamped t.
  uint32_t timeBase() const { return timeBase_; }
  ChunkWriter& writer() { return writer_; }
  ChunkReader& reader() { return reader_; }
  int acknowledgementsSeen() const { return acknowledgementsSeen_; }
  bool refused() const { return refused_; }
  bool receiverEnded() const { return receiverEnded_; }
  // Payloads of the user control messages the peer sent.
  std::vector<std::vector<uint8_t>> userControls() {
    std::lock_guard<std::mutex> hold(lock_);
    return userControls_;
  }

  // A queue whose messages this end sends with the given share.
  MessageQueue* AddQueue(int32_t share, uint32_t streamId) {
    MessageQueue* queue = new MessageQueue;
    // A streamId of 0 leaves the queue without a stream of its own.
    if (streamId) {
      queue->SetOwnedByStream();
      queue->AssignStreamId(streamId);
    }
    ownedQueues_.emplace_back(queue);
    queues_.push_back(queue);
    writer_.AddChannel(queue->HandOverChannel(), share, 2);
    return queue;
  }

  void Start() {
    sender_ = std::thread([this] { SendLoop(); });
    receiver_ = std::thread([this] { ReceiveLoop(); });
  }

  void Stop() {
    stopping_ = true;
    // ReceiveLoop does not look at stopping_, so the socket has to be shut down before the joins
    // for a waiting Receive to return.
    socket_.Shutdown();
    // The joinable checks allow a second Stop, such as the destructor's, or one without a Start.
    if (sender_.joinable()) sender_.join();
    if (receiver_.joinable()) receiver_.join();
  }

  // Waits until `count` messages have arrived (or the time runs out).
  bool WaitForMessages(int count, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      {
        std::lock_guard<std::mutex> hold(lock_);
        // Messages already removed with TakeReceived no longer count towards the total.
        if (received_.Count() >= count) return true;
      }
      if (receiverEnded_) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  StreamMessage* TakeReceived() {
    std::lock_guard<std::mutex> hold(lock_);
    // The caller takes over the message and has to dispose of it; whatever is left goes in the
    // destructor.
    return received_.TakeHead();
  }

 private:
  // Chunks collect in a send buffer that goes out in one call when full, as
  // the connection's sender does it.
  static uint32_t Output(void* context, const uint8_t* bytes, uint32_t count) {
    LoopbackEndpoint* self = static_cast<LoopbackEndpoint*>(context);
    uint32_t room = static_cast<uint32_t>(sizeof self->sendBuffer_) - self->sendUsed_;
    // May take less than offered: with 4000 of 4096 bytes used, a 200-byte chunk gets 96 in, and
    // 96 is returned.
    uint32_t n = count < room ? count : room;
    std::memcpy(self->sendBuffer_ + self->sendUsed_, bytes, n);
    self->sendUsed_ += n;
    return n;
  }

  bool Flush() {
    bool sent = sendUsed_ == 0 || socket_.Send(sendBuffer_, sendUsed_);
    // Cleared after a failed send too, since SendLoop then ends.
    sendUsed_ = 0;
    return sent;
  }

  static uint32_t Input(void* context, uint8_t* buffer, uint32_t count, bool* more) {
    LoopbackEndpoint* self = static_cast<LoopbackEndpoint*>(context);
    uint32_t left = self->blockLength_ - self->blockUsed_;
    // With 900 of 1000 block bytes used, a request for 128 yields 100 and sets more to false,
    // which sends ReceiveLoop back to the socket.
    uint32_t n = count < left ? count : left;
    std::memcpy(buffer, self->block_ + self->blockUsed_, n);
    self->blockUsed_ += n;
    *more = self->blockUsed_ < self->blockLength_;
    return n;
  }

  static void OnEvent(void* context, int event, void* argument, int32_t value) {
    LoopbackEndpoint* self = static_cast<LoopbackEndpoint*>(context);
    // Counted here, and still passed on to the writer below.
    if (event == kEventPeerAcknowledgement) ++self->acknowledgementsSeen_;
    if (event == kEventUserControl) {
      const StreamMessage* m = static_cast<const StreamMessage*>(argument);
      std::lock_guard<std::mutex> hold(self->lock_);
      if (m != nullptr) self->userControls_.emplace_back(m->data, m->data + m->Length());
      return;
    }
    if (!self->writer_.Notify(event, argument, value)) self->refused_ = true;
  }

  void SendLoop() {
    while (!stopping_) {
      bool progress = true;
      while (progress && sendUsed_ < sizeof sendBuffer_) StreamMessage::Dispose(writer_.Pump(&progress));
      // Has to be read before Flush, which resets sendUsed_ to 0.
      bool idle = sendUsed_ == 0;
      if (!Flush()) break;
      if (idle) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }

  void ReceiveLoop() {
    for (;;) {
      int64_t n = socket_.Receive(block_, sizeof block_);
      if (n <= 0) break;
      blockLength_ = static_cast<uint32_t>(n);
      blockUsed_ = 0;
      // Starts true so that each new block gets at least one Read; the block is used up before the
      // next Receive overwrites it.
      bool more = true;
      while (more && !reader_.failed()) {
        StreamMessage* m = reader_.Read(&more);
        if (m) {
          // Locked only after Read returns: OnEvent takes the same non-recursive mutex on this
          // thread.
          std::lock_guard<std::mutex> hold(lock_);
          received_.Append(m);
        }
      }
      reader_.MaybeAcknowledge(1);
      if (reader_.failed()) break;
    }
    receiverEnded_ = true;
  }

  TcpSocket socket_;
  ChunkReader reader_;
  ChunkWriter writer_;
  uint32_t timeBase_;
  std::vector<std::unique_ptr<MessageQueue>> ownedQueues_;
  std::vector<MessageQueue*> queues_;
  std::thread sender_;
  std::thread receiver_;
  std::atomic<bool> stopping_{false};
  // Atomic because the test's thread polls it without lock_.
  std::atomic<bool> receiverEnded_{false};
  std::atomic<int> acknowledgementsSeen_{0};
  std::atomic<bool> refused_{false};
  uint8_t sendBuffer_[4096];
  uint32_t sendUsed_ = 0;
  uint8_t block_[4096];
  uint32_t blockLength_ = 0;
  uint32_t blockUsed_ = 0;
  // Guards received_ and userControls_, which the receiver thread fills while the test reads them.
  std::mutex lock_;
  MessageList received_;
  std::vector<std::vector<uint8_t>> userControls_;
};

// Connects two endpoints through a loopback listener.
inline bool ConnectPair(LoopbackEndpoint& client, LoopbackEndpoint& server) {
  TcpSocket listener;
  if (!listener.ListenLoopback()) return false;
  std::thread acceptor([&] { listener.Accept(&server.socket()); });
  bool connected = client.socket().ConnectLoopback(listener.port());
  // Joined before the server's socket is examined, because the acceptor thread writes to it.
  acceptor.join();
  return connected && server.socket().IsOpen();
}

}  // namespace vxm::test
