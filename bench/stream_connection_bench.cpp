// A streaming connection to the tests' server on loopback that echoes data
// messages: messages and bytes per second through the connection's threads
// (both directions), and the process's CPU time per megabyte received (the
// server's share included: it runs in this process).
// bench-links: vxm_builtins
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>
#include <vector>

#include "server/connection/stream_connection.h"
#include "tests/server/test_stream_server.h"

namespace vxm {
namespace {

// Times rounds of 200 messages through a StreamConnection to a TestStreamServer that sends each
// one back. The connect reply must have been taken and the gate opened before the timed loop runs.
// Each round then sends its whole batch and waits for every echo before the next round starts. CPU
// time is the process's user plus system time, read just before and after that loop, so connecting
// and closing stay out of it.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_StreamConnectionDataEcho(benchmark::State& state) {
  const size_t textLength = static_cast<size_t>(state.range(0));
  constexpr int kMessagesPerRound = 200;
  test::TestStreamServer server;
  // As streaming servers do: a bandwidth the client paces its sending by.
  server.SetPeerBandwidth(50000000);
  // A connect command gets the server's acceptance and every other message comes back as data.
  // Empty messages are dropped first because values[0] is read next.
  server.SetHandler([](test::TestStreamServer& s, const std::vector<test::Amf>& values) {
    if (values.empty()) return;
    if (values[0].text == "connect") return s.AcceptConnect(values);
    s.Send(values, kMsgData);
  });
  if (!server.Start()) {
    state.SkipWithError("no loopback server");
    return;
  }
  StreamConnection c;
  const std::vector<uint8_t> connect = test::AmfEncode(
      {test::Amf::Str("connect"), test::Amf::Num(1), test::Amf::Obj({{"app", test::Amf::Str("echo")}})});
  c.SetConnectCommands(c.commands().MakeMessage(kMsgCommand, connect.data(), uint32_t(connect.size()), 0),
                       c.commands().MakeMessage(kMsgCommand, connect.data(), uint32_t(connect.size()), 0));
  StreamMessage* reply = nullptr;
  // The wait polls until the server's answer to connect arrives. The message taken is then this
  // function's to dispose of.
  if (!c.Start("127.0.0.1", server.port(), kProtocolRtmp, {}) ||
      !test::TestStreamServer::WaitFor([&] { return (reply = c.commands().TakeIncoming(kMsgCommand)) != nullptr; })) {
    state.SkipWithError("no connection");
    return;
  }
  StreamMessage::Dispose(reply);
  c.OpenGate();
  const std::vector<uint8_t> message = test::AmfEncode({test::Amf::Str("echo"), test::Amf::Str(std::string(textLength, 'e'))});
  uint64_t received = 0;
  int64_t messages = 0;
  const double cpuBefore = ProcessCpuSeconds();
  for (auto _ : state) {
    for (int i = 0; i < kMessagesPerRound; ++i) {
      c.commands().SendMessage(kMsgData, message.data(), uint32_t(message.size()), 0);
    }
    int echoed = 0;
    // Each call drains whatever has arrived. The count lives outside the lambda because a round's
    // echoes may come in over many calls.
    const bool done = test::TestStreamServer::WaitFor([&] {
      while (StreamMessage* m = c.commands().TakeIncoming(kMsgData)) {
        received += m->Length();
        ++echoed;
        StreamMessage::Dispose(m);
      }
      return echoed == kMessagesPerRound;
    }, 60000);
    if (!done) {
      state.SkipWithError("echoes missing");
      break;
    }
    messages += kMessagesPerRound;
  }
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  state.SetItemsProcessed(messages);
  state.SetBytesProcessed(int64_t(received));
  // A megabyte is 1e6 bytes here: 0.5 s of CPU for 250,000,000 bytes gives 500 / 250 = 2 ms per
  // MB. With nothing received the counter is 0, which avoids a division by zero.
  state.counters["cpu_ms_per_MB"] = received > 0 ? cpu * 1000.0 / (double(received) / 1e6) : 0;
  // The connection is given time to finish before c and then server are destroyed, in reverse
  // order of declaration.
  c.Close(1);
  test::TestStreamServer::WaitFor([&] { return c.IsFinished(); });
}
BENCHMARK(BM_StreamConnectionDataEcho)->Arg(100)->Arg(4000)->Arg(60000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vxm
