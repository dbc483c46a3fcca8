/*
 * Drives the network poller and the host lookup with real loopback sockets and checks the notices
 * they deliver to a callback. The callback appends each notice to a locked log, and the test
 * thread waits on that log with a time limit. Read notices are one-shot: after one arrives, the
 * test drains the socket and arms it again before it expects another. A watch has to be forgotten
 * before its socket is closed or its log goes out of scope, since the poller was handed a raw
 * pointer to the log.
 */
#include "platform/net/network_poller.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net/stream_socket.h"
#include "platform/net/tcp_socket.h"
#include "platform/window/window_messages.h"

namespace vxm {
namespace {

// Collects notices from the network thread.
class NoticeLog {
 public:
  // Static so that it can be passed as a plain function pointer; the log itself travels in the
  // context argument.
  static void Sink(void* context, const SocketNotice& notice) {
    auto* log = static_cast<NoticeLog*>(context);
    std::lock_guard<std::mutex> guard(log->lock_);
    log->notices_.push_back(notice);
    log->changed_.notify_all();
  }
  // Waits (bounded) until a notice of the event kind came; the notices so far.
  std::vector<SocketNotice> WaitFor(uint32_t message, uint32_t event) {
    std::unique_lock<std::mutex> guard(lock_);
    // The predicate runs with the lock held and before the first wait, so a notice that came
    // earlier ends the call at once. After 10 seconds the call returns whatever was collected, so
    // callers must still check the result.
    changed_.wait_for(guard, std::chrono::seconds(10), [&] {
      for (const SocketNotice& n : notices_) {
        if (n.message == message && n.event == event) return true;
      }
      return false;
    });
    return notices_;
  }
  // Waits (bounded) until more than n notices came.
  std::vector<SocketNotice> WaitForMoreThan(size_t n) {
    std::unique_lock<std::mutex> guard(lock_);
    // With n taken from count(), this waits for a notice newer than that snapshot, whatever its
    // kind.
    changed_.wait_for(guard, std::chrono::seconds(10), [&] { return notices_.size() > n; });
    return notices_;
  }
  size_t count() {
    std::lock_guard<std::mutex> guard(lock_);
    return notices_.size();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<SocketNotice> notices_;
};

// Looks only at socket notices, not host lookups, and copies the error of the first match. Without
// a match *error keeps its old value.
bool Has(const std::vector<SocketNotice>& notices, uint32_t event, uint32_t* error = nullptr) {
  for (const SocketNotice& n : notices) {
    if (n.message == kMsgSocketNotify && n.event == event) {
      if (error != nullptr) *error = n.error;
      return true;
    }
  }
  return false;
}

TEST(NetworkPoller, ReportsConnectAndReadsUntilTheEnd) {
  TcpSocket listener;
  ASSERT_TRUE(listener.ListenLoopback());
  TcpSocket peer;
  // Accept runs on its own thread so that this one is free to start the connect.
  std::thread acceptor([&] { listener.Accept(&peer); });
  StreamSocket socket;
  SocketAddress address;
  ASSERT_TRUE(address.Parse("127.0.0.1", listener.port()));
  // 0 means the connect is under way and its outcome will come as a notice.
  ASSERT_EQ(socket.AsyncConnect(address), 0);
  NoticeLog log;
  NetworkPoller& poller = NetworkPoller::Instance();
  ASSERT_TRUE(poller.Watch(socket.handle(), kSocketRead | kSocketConnect, &NoticeLog::Sink, &log, 77));
  // Starts at 1 so that the check for 0 below proves the value was taken from the notice.
  uint32_t error = 1;
  auto notices = log.WaitFor(kMsgSocketNotify, kSocketConnect);
  ASSERT_TRUE(Has(notices, kSocketConnect, &error));
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(notices[0].token, 77u);
  acceptor.join();

  ASSERT_TRUE(peer.Send("ab", 2));
  ASSERT_TRUE(Has(log.WaitFor(kMsgSocketNotify, kSocketRead), kSocketRead));
  // More data does not report again until the read is armed anew.
  ASSERT_TRUE(peer.Send("cd", 2));
  // "cd" is already sent, but the read notice for "ab" has used up the arming, so the count must
  // stand still.
  const size_t before = log.count();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(log.count(), before);
  char buffer[8];
  int64_t got = 0;
  // Both sends have to be drained, 2 + 2 = 4 bytes, so that only the end of the stream is left to
  // report. The bytes may come in one read or several.
  while (got < 4) {
    const int64_t n = socket.ReadSome(buffer, sizeof buffer);
    ASSERT_GE(n, 0);
    got += n;
  }
  peer.Close();
  // Armed after the peer has closed: the pending end must be reported even though no more data
  // will come.
  poller.Arm(socket.handle(), kSocketRead);
  const std::vector<SocketNotice> after = log.WaitForMoreThan(before);
  ASSERT_GT(after.size(), before);
  // Notices are only appended, so index `before` is the first new one: with before = 2 it is the
  // third.
  EXPECT_EQ(after[before].event, kSocketRead);  // the end is read first
  EXPECT_EQ(socket.ReadSome(buffer, sizeof buffer), -1);
  poller.Forget(socket.handle());
  socket.Close();
}

TEST(NetworkPoller, ARefusedConnectReportsItsError) {
  TcpSocket probe;
  ASSERT_TRUE(probe.ListenLoopback());
  // Closing the listener leaves a port number on which nothing listens, which makes a connect to
  // it fail.
  const uint16_t port = probe.port();
  probe.Close();
  StreamSocket socket;
  SocketAddress address;
  ASSERT_TRUE(address.Parse("127.0.0.1", port));
  // A refusal can come at once (2) or later through the poller (0); an immediate success (1) would
  // make the test meaningless.
  const int started = socket.AsyncConnect(address);
  ASSERT_NE(started, 1);
  if (started == 2) return;  // refused at once: nothing to watch
  NoticeLog log;
  ASSERT_TRUE(NetworkPoller::Instance().Watch(socket.handle(), kSocketRead | kSocketConnect, &NoticeLog::Sink, &log, 5));
  uint32_t error = 0;
  ASSERT_TRUE(Has(log.WaitFor(kMsgSocketNotify, kSocketConnect), kSocketConnect, &error));
  EXPECT_NE(error, 0u);
  NetworkPoller::Instance().Forget(socket.handle());
}

TEST(NetworkPoller, ForgottenSocketsReportNothingMore) {
  TcpSocket listener;
  ASSERT_TRUE(listener.ListenLoopback());
  TcpSocket peer;
  std::thread acceptor([&] { listener.Accept(&peer); });
  StreamSocket socket;
  ASSERT_TRUE(socket.Connect("127.0.0.1", listener.port(), false));
  acceptor.join();
  NoticeLog log;
  NetworkPoller& poller = NetworkPoller::Instance();
  // The poller is a process-wide singleton, so the count is compared with its starting value
  // rather than with 0.
  const int watched = poller.WatchCount();
  ASSERT_TRUE(poller.Watch(socket.handle(), kSocketRead, &NoticeLog::Sink, &log, 9));
  EXPECT_EQ(poller.WatchCount(), watched + 1);
  poller.Forget(socket.handle());
  EXPECT_EQ(poller.WatchCount(), watched);
  // The data is sent after Forget, so a watch that was still live would show up in the log.
  ASSERT_TRUE(peer.Send("z", 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(log.count(), 0u);
}

TEST(HostLookup, LocalhostResolvesToLoopbackAndAnEmptyNameFails) {
  NoticeLog good, bad;
  ASSERT_NE(StartHostLookup("localhost", &NoticeLog::Sink, &good, 1), 0u);
  // This lookup starts and gets a nonzero id; its failure arrives later as an error in the notice.
  // The null name below is refused at the start with id 0.
  ASSERT_NE(StartHostLookup("", &NoticeLog::Sink, &bad, 2), 0u);
  auto found = good.WaitFor(kMsgHostResolved, 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].error, 0u);
  // The address is in network byte order, hence the htonl.
  EXPECT_EQ(found[0].address, htonl(INADDR_LOOPBACK));
  auto failed = bad.WaitFor(kMsgHostResolved, 0);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0].error, 0u);
  EXPECT_EQ(StartHostLookup(nullptr, &NoticeLog::Sink, &bad, 3), 0u);
}

TEST(HostLookup, ACancelledLookupReportsNothing) {
  NoticeLog log;
  const uint32_t id = StartHostLookup("localhost", &NoticeLog::Sink, &log, 1);
  ASSERT_NE(id, 0u);
  CancelHostLookup(id);
  // The snapshot is taken after the cancel, because the lookup races with it. Either count is fine
  // as long as it does not grow afterwards.
  const size_t atCancel = log.count();  // 0, or 1 when it had reported already
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(log.count(), atCancel);
  EXPECT_LE(atCancel, 1u);
}

}  // namespace
}  // namespace vxm
