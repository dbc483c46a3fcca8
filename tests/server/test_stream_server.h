// A streaming server of the tests' own on loopback, speaking the chunk
// stream through the player's wire layers (the handshake and the chunk
// layers are symmetric) and the commands through the tests' AMF0 codec.
// One session at a time; each received command goes to a handler, which
// answers with Send. By default "connect" is accepted. Shared-object
// messages (type 19) go to their own handler, which answers with
// SendSharedObject.
#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/loopback_endpoint.h"
#include "tests/server/test_amf.h"
#include "tests/server/test_shared_object_messages.h"

namespace vxm::test {

class TestStreamServer {
 public:
  using Handler = std::function<void(TestStreamServer& server, const std::vector<Amf>& command)>;
  using SharedObjectHandler = std::function<void(TestStreamServer& server, const SoMessage& message)>;

  TestStreamServer() = default;
  ~TestStreamServer() { Stop(); }

  // Before Start: what commands get (the default accepts connect and echoes nothing else).
  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  // Before Start: what shared-object messages get (recorded either way).
  void SetSharedObjectHandler(SharedObjectHandler handler) { soHandler_ = std::move(handler); }
  // Before Start: the chunk size and window the server announces after the handshake.
  void SetChunkSize(uint32_t size) { chunkSize_ = size; }
  void SetWindow(uint32_t window) { window_ = window; }
  // Before Start: the bandwidth (bytes a second) the server grants the client.
  void SetPeerBandwidth(uint32_t bytesPerSecond) { peerBandwidth_ = bytesPerSecond; }

  bool Start() {
    if (!listener_.ListenLoopback()) return false;
    acceptor_ = std::thread([this] { AcceptLoop(); });
    return true;
  }

  void Stop() {
    if (stopping_.exchange(true)) return;
    listener_.Shutdown();
    if (acceptor_.joinable()) acceptor_.join();
    listener_.Close();
  }

  uint16_t port() const { return listener_.port(); }

  // From a handler (or any thread while a session runs): one command or data message.
  void Send(const std::vector<Amf>& values, uint8_t type = kMsgCommand, uint32_t streamId = 0) {
    const std::vector<uint8_t> bytes = AmfEncode(values);
    SendBytes(type, bytes, streamId);
  }
  void SendBytes(uint8_t type, const std::vector<uint8_t>& bytes, uint32_t streamId = 0) {
    std::lock_guard<std::mutex> hold(sessionLock_);
    if (session_ == nullptr) return;
    MessageQueue* queue = QueueFor(streamId);
    queue->SendMessage(type, bytes.data(), uint32_t(bytes.size()), 0);
  }
  // The same, stamped `stamp` milliseconds on the wire.
  void SendStamped(uint8_t type, const std::vector<uint8_t>& bytes, uint32_t streamId, uint32_t stamp) {
    std::lock_guard<std::mutex> hold(sessionLock_);
    if (session_ == nullptr) return;
    QueueFor(streamId)->SendMessage(type, bytes.data(), uint32_t(bytes.size()), session_->timeBase() + stamp);
  }
  // A user control event of a stream: 0 begin, 1 end, 2 dry, 4 recorded.
  void SendStreamControl(uint16_t event, uint32_t streamId) {
    const uint8_t bytes[6] = {uint8_t(event >> 8), uint8_t(event), uint8_t(streamId >> 24), uint8_t(streamId >> 16),
                              uint8_t(streamId >> 8), uint8_t(streamId)};
    std::lock_guard<std::mutex> hold(sessionLock_);
    if (session_ != nullptr) session_->writer().SendUserControl(bytes, 6);
  }
  void SendSharedObject(const SoMessage& message) { SendBytes(kMsgSharedObject, SoEncode(message)); }
  // Messages of a stream id not yet taken by the server's writer.
  int OutgoingCount(uint32_t streamId) {
    std::lock_guard<std::mutex> hold(sessionLock_);
    return session_ == nullptr ? 0 : QueueFor(streamId)->OutgoingCount();
  }
  void SendPing(uint32_t time) {
    const uint8_t bytes[6] = {0, 6, uint8_t(time >> 24), uint8_t(time >> 16), uint8_t(time >> 8), uint8_t(time)};
    std::lock_guard<std::mutex> hold(sessionLock_);
    if (session_ != nullptr) session_->writer().SendUserControl(bytes, 6);
  }
  // Raw bytes straight onto the socket (garbage, a cut message).
  void SendRaw(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> hold(sessionLock_);
    if (session_ != nullptr) session_->socket().Send(bytes.data(), bytes.size());
  }
  // Ends the session once what was sent so far has left (bounded).
  void DrainThenDrop() {
    WaitFor([&] {
      std::lock_guard<std::mutex> hold(sessionLock_);
      return control_ == nullptr || control_->OutgoingCount() == 0;
    }, 5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    DropSession();
  }
  // Ends the session from the server's side.
  void DropSession() {
    std::lock_guard<std::mutex> hold(sessionLock_);
    if (session_ != nullptr) session_->socket().Shutdown();
  }

  // The "connect" reply of a server that accepts, for handlers to reuse.
  void AcceptConnect(const std::vector<Amf>& command) {
    Send({Amf::Str("_result"), Amf::Num(1), Amf::Nil(),
          Amf::Obj({{"level", Amf::Str("status")},
                    {"code", Amf::Str("NetConnection.Connect.Success")},
                    {"description", Amf::Str("Connection succeeded.")},
                    {"app", Amf::Str(command.size() > 2 ? command[2].MemberText("app") : "")}})});
  }

  std::vector<std::vector<Amf>> commands() {
    std::lock_guard<std::mutex> hold(recordLock_);
    return commands_;
  }
  // The shared-object messages received, decoded (an undecodable one is
  // kept with the name "<damaged>").
  std::vector<SoMessage> sharedObjectMessages() {
    std::lock_guard<std::mutex> hold(recordLock_);
    return soMessages_;
  }
  // What the client published: its audio and video messages, in order.
  struct Media {
    uint8_t type;
    uint32_t stamp, streamId, length;
    uint8_t head[8];  // the payload's first bytes (zeros past its end)
  };
  std::vector<Media> media() {
    std::lock_guard<std::mutex> hold(recordLock_);
    return media_;
  }
  std::vector<std::vector<uint8_t>> userControls() {
    std::lock_guard<std::mutex> hold(recordLock_);
    return userControls_;
  }
  int acknowledgements() const { return acknowledgements_.load(); }
  int sessions() const { return sessions_.load(); }
  int sessionsEnded() const { return sessionsEnded_.load(); }

  // Waits (at most timeoutMs) until pred holds.
  static bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  bool WaitForCommands(size_t count, int timeoutMs = 10000) {
    return WaitFor([&] { return commands().size() >= count; }, timeoutMs);
  }

 private:
  // One queue per stream id, so that a stream's messages keep their order.
  MessageQueue* QueueFor(uint32_t streamId) {
    if (streamId == 0) return control_;
    MessageQueue*& queue = streamQueues_[streamId];
    if (queue == nullptr) queue = session_->AddQueue(kShareConnection, streamId);
    return queue;
  }

  void AcceptLoop() {
    while (!stopping_) {
      auto endpoint = std::make_unique<LoopbackEndpoint>();
      if (!listener_.Accept(&endpoint->socket())) return;
      ++sessions_;
      MessageQueue* control = endpoint->AddQueue(kShareConnection, 0);
      if (chunkSize_ != 0) endpoint->writer().SendChunkSize(chunkSize_);
      if (window_ != 0) endpoint->writer().SendWindowSize(window_);
      if (peerBandwidth_ != 0) {
        const uint8_t bandwidth[5] = {uint8_t(peerBandwidth_ >> 24), uint8_t(peerBandwidth_ >> 16),
                                      uint8_t(peerBandwidth_ >> 8), uint8_t(peerBandwidth_), 2};
        control->SendMessage(kMsgPeerBandwidth, bandwidth, sizeof bandwidth, 0);
      }
      endpoint->Start();
      {
        std::lock_guard<std::mutex> hold(sessionLock_);
        session_ = endpoint.get();
        control_ = control;
      }
      Serve(*endpoint);
      {
        std::lock_guard<std::mutex> hold(sessionLock_);
        session_ = nullptr;
        control_ = nullptr;
        streamQueues_.clear();
      }
      endpoint->Stop();
      ++sessionsEnded_;
    }
  }

  void Serve(LoopbackEndpoint& endpoint) {
    size_t controlsSeen = 0;
    while (!stopping_) {
      StreamMessage* m = endpoint.TakeReceived();
      if (m == nullptr) {
        const auto controls = endpoint.userControls();
        {
          std::lock_guard<std::mutex> hold(recordLock_);
          for (; controlsSeen < controls.size(); ++controlsSeen) userControls_.push_back(controls[controlsSeen]);
        }
        acknowledgements_ = endpoint.acknowledgementsSeen();
        if (endpoint.receiverEnded()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      if (m->Type() == kMsgCommand || m->Type() == kMsgData) {
        std::vector<Amf> values = AmfDecodeAll(m->data, m->Length());
        {
          std::lock_guard<std::mutex> hold(recordLock_);
          commands_.push_back(values);
        }
        if (handler_) {
          handler_(*this, values);
        } else if (!values.empty() && values[0].text == "connect") {
          AcceptConnect(values);
        }
      }
      if (m->Type() == kMsgSharedObject) {
        SoMessage message;
        if (!SoDecode(std::vector<uint8_t>(m->data, m->data + m->Length()), &message)) message.name = "<damaged>";
        {
          std::lock_guard<std::mutex> hold(recordLock_);
          soMessages_.push_back(message);
        }
        if (soHandler_) soHandler_(*this, message);
      }
      if (m->Type() == kMsgAudio || m->Type() == kMsgVideo) {
        std::lock_guard<std::mutex> hold(recordLock_);
        Media media{m->Type(), m->Timestamp(), m->StreamId(), m->Length(), {}};
        std::memcpy(media.head, m->data, m->Length() < 8 ? m->Length() : 8);
        media_.push_back(media);
      }
      StreamMessage::Dispose(m);
    }
  }

  TcpSocket listener_;
  std::thread acceptor_;
  std::atomic<bool> stopping_{false};
  Handler handler_;
  SharedObjectHandler soHandler_;
  uint32_t chunkSize_ = 0;
  uint32_t window_ = 0;
  uint32_t peerBandwidth_ = 0;
  std::mutex sessionLock_;
  LoopbackEndpoint* session_ = nullptr;
  MessageQueue* control_ = nullptr;
  std::map<uint32_t, MessageQueue*> streamQueues_;
  std::mutex recordLock_;
  std::vector<std::vector<Amf>> commands_;
  std::vector<Media> media_;
  std::vector<std::vector<uint8_t>> userControls_;
  std::vector<SoMessage> soMessages_;
  std::atomic<int> acknowledgements_{0};
  std::atomic<int> sessions_{0};
  std::atomic<int> sessionsEnded_{0};
};

}  // namespace vxm::test
