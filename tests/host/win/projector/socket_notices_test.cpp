// With a window, the network thread's notices of a connection travel as
// window messages 883 (socket events) and 884 (host lookups) through the
// window procedure, which hands them to the connection in order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/win/desktop/message_loop.h"
#include "host/win/projector/projector_app.h"
#include "net/async_connection.h"
#include "platform/system/clock.h"
#include "platform/net/tcp_socket.h"
#include "platform/window/window_messages.h"

namespace vxm {
namespace {

class HeardConnection : public AsyncConnection {
 public:
  HeardConnection(StreamRegistry* registry, const void* owner) : AsyncConnection(registry, owner) {}
  std::vector<std::string> heard;
  void OnConnected(bool failed) override { heard.push_back(failed ? "failed" : "connected"); }
  void OnReceive(bool error, const uint8_t* bytes, size_t count) override {
    if (!error) heard.push_back(std::string(reinterpret_cast<const char*>(bytes), count));
  }
  void OnClosed() override { heard.push_back("closed"); }
};

class SocketNoticesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform_.Init());
    app_ = new ProjectorApp(&platform_);
    ASSERT_TRUE(app_->Init());
    ASSERT_TRUE(app_->RegisterWindowClass());
    app_->UseWindowBackend(CreateHeadlessWindow());
    const char* argv[] = {"vexil"};
    ASSERT_TRUE(app_->CreateMainWindow(1, argv, nullptr));
  }
  void TearDown() override {
    delete app_;
    platform_.Shutdown();
  }
  // Runs the message loop until done() or ten seconds; the codes of the
  // socket messages the window procedure saw.
  std::vector<uint32_t> RunUntil(const std::function<bool()>& done) {
    struct Probe {
      ProjectorApp* app;
      const std::function<bool()>* done;
      std::vector<uint32_t> codes;
      uint32_t start;
    } probe{app_, &done, {}, timeGetTime()};
    app_->events().SetTimer(9, 10);  // keeps the loop turning
    auto procedure = [](const WindowMessage& message, void* context) -> intptr_t {
      auto* p = static_cast<Probe*>(context);
      if (message.code == kMsgSocketNotify || message.code == kMsgHostResolved) p->codes.push_back(message.code);
      const intptr_t result = p->app->WindowProc(message);
      if ((*p->done)() || timeGetTime() - p->start > 10000) p->app->events().PostQuitMessage(0);
      return result;
    };
    RunMessageLoop(&app_->events(), app_->trapAllKeysFlag(), procedure, &probe);
    app_->events().KillTimer(9);
    return probe.codes;
  }
  PlatformGlobals platform_;
  ProjectorApp* app_ = nullptr;
};

TEST_F(SocketNoticesTest, LookupConnectDataAndCloseComeThroughTheWindow) {
  TcpSocket listener;
  ASSERT_TRUE(listener.ListenLoopback());
  std::thread peer([&] {
    TcpSocket c;
    if (!listener.Accept(&c)) return;
    c.Send("hello", 5);
  });  // the peer's socket closes as the thread ends
  auto* connection = new HeardConnection(app_->globals()->streams, app_);
  connection->AddRef();  // the test's own reference
  ASSERT_TRUE(connection->ConnectByName("localhost", listener.port()));
  const std::vector<uint32_t> codes = RunUntil([&] { return connection->finished(); });
  peer.join();
  EXPECT_EQ(connection->heard, (std::vector<std::string>{"connected", "hello", "closed"}));
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), uint32_t(kMsgHostResolved));  // "localhost" was looked up first
  EXPECT_GE(codes.size(), 3u);                           // then connect, read (and the end)
  connection->Release();
}

}  // namespace
}  // namespace vxm
