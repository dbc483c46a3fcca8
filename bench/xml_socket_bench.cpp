// bench-links: vxm_headless vxm_tools
// Messages of 100 bytes through loopback: into a movie's XMLSocket (played
// headless, every message handed to the object's onData), and for scale
// through a plain blocking socket pair split at the zero bytes by C++.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/net/tcp_socket.h"
#include "tests/platform/system/temp_folder.h"
#include "tools/headless/headless_run.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm {
namespace {

// Pushes one prepared buffer of zero-terminated messages over loopback TCP to two receivers. For
// the first, a movie is assembled action by action, written to a temporary file and played in this
// process while one thread serves the policy and another sends. The movie traces its count when
// the connection closes, and the benchmark looks for that number in the captured output. The
// second receiver splits the same bytes in a plain C++ loop. Either run is marked as failed if the
// count is wrong.
constexpr int kMessages = 100000;
constexpr size_t kMessageBytes = 100;  // with the zero byte

// All the messages in one buffer, each ended by its zero byte.
const std::string& Stream() {
  // Built on the first call and shared by both benchmarks: 100,000 x 100 = 10,000,000 bytes.
  static const std::string stream = [] {
    std::string all;
    for (int i = 0; i < kMessages; ++i) {
      std::string m = "<m n=\"" + std::to_string(i) + "\"/>";
      // The longest element, with number 99999, has 14 characters, so resize only ever pads. 99
      // characters plus the zero byte make 100.
      m.resize(kMessageBytes - 1, ' ');
      all += m;
      all.push_back('\0');
    }
    return all;
  }();
  return stream;
}

// s = new XMLSocket(); s.onData counts; s.onClose traces the count and
// quits; s.connect(host, port).
tools::Bytes CountingMovie(int port) {
  using tools::PushItem;
  tools::ActionAssembler a;
  a.Push({PushItem::String("n"), PushItem::Integer(0)}).Op("OpWriteVariable");
  // The name "s" stays at the bottom of the stack while the constructor call consumes the argument
  // count 0 and the class name. The new object then lies above the name, ready for
  // OpWriteVariable.
  a.Push({PushItem::String("s"), PushItem::Integer(0), PushItem::String("XMLSocket")}).Op("OpConstructNamed");
  a.Op("OpWriteVariable");
  a.Push(PushItem::String("s")).Op("OpReadVariable").Push(PushItem::String("onData"));
  // "n" is pushed twice: the read consumes one and leaves the value, and the other remains as the
  // target of the write after the increment. The message in d is not looked at.
  a.BeginFunction("", {"d"}).Push({PushItem::String("n"), PushItem::String("n")}).Op("OpReadVariable");
  a.Op("OpIncrement").Op("OpWriteVariable").EndFunction();
  a.Op("OpWriteMember");
  a.Push(PushItem::String("s")).Op("OpReadVariable").Push(PushItem::String("onClose"));
  a.BeginFunction("", {}).Push(PushItem::String("n")).Op("OpReadVariable").Op("OpTrace");
  a.OpenUrl("VXCommand:quit", "").EndFunction();
  a.Op("OpWriteMember");
  // Arguments are pushed last to first, then their count 2, the object and the method name.
  // Tracing the result takes it off the stack and leaves it in the output.
  a.Push({PushItem::Integer(port), PushItem::String("127.0.0.1"), PushItem::Integer(2), PushItem::String("s")});
  a.Op("OpReadVariable").Push(PushItem::String("connect")).Op("OpCallMember").Op("OpTrace");
  a.Push(PushItem::String("s")).Op("OpReadVariable").Push(PushItem::String("onConnect"));
  a.BeginFunction("", {"ok"}).Push(PushItem::String("ok")).Op("OpReadVariable").Op("OpTrace").EndFunction();
  a.Op("OpWriteMember");
  tools::MovieBuilder movie(8);
  movie.FrameRate(0x3C00);
  movie.tags().Tag(tools::EncodeMovieAttributes(0x1));  // a local movie that uses the network
  movie.tags().Tag(tools::EncodeFrameActions(a.End().Finish()));
  movie.tags().FrameEnd();
  return movie.Build();
}

// Serves the master socket policy (allowing the port) to each connection.
void ServePolicy(TcpSocket* listener, int connections, int port) {
  // Master only: no request for the port's own policy reaches the sender.
  const std::string policy =
      "<cross-domain-policy><site-control permitted-cross-domain-policies=\"master-only\"/>"
      "<allow-access-from domain=\"*\" to-ports=\"" + std::to_string(port) + "\"/></cross-domain-policy>" + '\0';
  for (int i = 0; i < connections; ++i) {
    TcpSocket c;
    if (!listener->Accept(&c)) return;
    char byte = 1;
    // Reads the request one byte at a time up to its zero byte, and also stops when the peer
    // closes or an error occurs. byte starts as 1 so that the loop is entered.
    while (byte != 0 && c.Receive(&byte, 1) == 1) {
    }
    // The size includes the zero byte appended to the policy, which marks its end for the
    // receiver.
    c.Send(policy.data(), policy.size());
  }
}

void BM_XmlSocketMessages100Bytes(benchmark::State& state) {
  const std::string path = vxm::test::TempRoot() + "/vxm_xml_socket_bench_" + std::to_string(::getpid()) + ".vxm";
  for (auto _ : state) {
    // The timer stays stopped while sockets, movie and threads are set up and again while the
    // output is checked, leaving only RunHeadless measured. Each iteration listens on new ports,
    // so the movie has to be rebuilt with the current one.
    state.PauseTiming();
    TcpSocket policy, server;
    if (!policy.ListenLoopback() || !server.ListenLoopback()) {
      state.SkipWithError("no loopback port");
      return;
    }
    const tools::Bytes movie = CountingMovie(server.port());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    std::thread policies(ServePolicy, &policy, 1, int(server.port()));
    // Blocks in Accept until the movie connects. Shutdown after the last message is what leads to
    // the movie's onClose, which traces the count and quits long before the frame limit.
    std::thread sender([&] {
      TcpSocket c;
      if (!server.Accept(&c)) return;
      c.Send(Stream().data(), Stream().size());
      c.Shutdown();
    });
    const std::string port = std::to_string(policy.port());
    std::string a0 = "vxm-run", a1 = "--frames", a2 = "10000000", a3 = "--socket-policy-port";
    std::string a4 = port, a5 = "--trace", a6 = path;
    // The named strings give argv writable storage and live until the iteration ends, so any
    // pointers the options keep into them hold through RunHeadless.
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data(), a6.data()};
    tools::HeadlessRunOptions options;
    std::FILE* sink = std::tmpfile();
    tools::ParseHeadlessArgs(7, argv, &options, sink);
    state.ResumeTiming();
    tools::RunHeadless(options, sink, sink);
    state.PauseTiming();
    std::string out(4096, '\0');
    std::rewind(sink);
    // Only the first 4,096 bytes of output are examined, so the count must be traced within them.
    out.resize(std::fread(out.data(), 1, out.size(), sink));
    std::fclose(sink);
    // The newline is part of the search, so a longer number that merely begins with 100000 does
    // not match.
    if (out.find("trace: " + std::to_string(kMessages) + "\n") == std::string::npos) {
      state.SkipWithError("messages lost");
    }
    // Both threads use sockets local to this iteration and must end before those are destroyed.
    sender.join();
    policies.join();
    state.ResumeTiming();
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * kMessages);
  state.SetBytesProcessed(state.iterations() * kMessages * int64_t(kMessageBytes));
}
BENCHMARK(BM_XmlSocketMessages100Bytes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BlockingSocketPairMessages100Bytes(benchmark::State& state) {
  for (auto _ : state) {
    TcpSocket listener, client, accepted;
    if (!listener.ListenLoopback()) {
      state.SkipWithError("no loopback port");
      return;
    }
    // Accept blocks until a client arrives, so it runs beside the connect call. Joining it before
    // the sender starts means accepted is filled in before it is used.
    std::thread acceptor([&] { listener.Accept(&accepted); });
    client.ConnectLoopback(listener.port());
    acceptor.join();
    // Sending needs its own thread: 10 MB may not fit in the socket buffers, and a single thread
    // would then block in Send with nobody reading.
    std::thread sender([&] {
      accepted.Send(Stream().data(), Stream().size());
      accepted.Shutdown();
    });
    int messages = 0;
    std::string pending;
    char buffer[1024];
    int64_t n;
    // Reads do not line up with messages: a full 1,024-byte buffer can hold ten messages and 24
    // bytes of the next, which pending carries into the following read. The loop ends when the
    // sender shuts down or Receive fails, and the count is checked afterwards.
    while ((n = client.Receive(buffer, sizeof buffer)) > 0) {
      for (int64_t i = 0; i < n; ++i) {
        if (buffer[i] == 0) {
          ++messages;
          benchmark::DoNotOptimize(pending.data());
          pending.clear();
        } else {
          pending.push_back(buffer[i]);
        }
      }
    }
    sender.join();
    if (messages != kMessages) state.SkipWithError("messages lost");
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
  state.SetBytesProcessed(state.iterations() * kMessages * int64_t(kMessageBytes));
}
BENCHMARK(BM_BlockingSocketPairMessages100Bytes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vxm
