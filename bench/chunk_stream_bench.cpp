// Chunk-stream throughput over loopback TCP: our writer on one end, our
// reader on the other, 64 KiB video messages.
// bench-links: vxm_builtins
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/server/loopback_endpoint.h"

namespace vxm {
namespace {

// Sends rounds of equal messages from one loopback endpoint to another and times each round until
// the last has arrived. The client's queue is added before either end starts, and the received
// messages are taken and disposed of before the next round.
void BM_ChunkStreamLoopback(benchmark::State& state) {
  const uint32_t messageLength = static_cast<uint32_t>(state.range(0));
  // A round carries 4 MiB at either size, 64 messages of 65536 bytes or 4096 of 1024.
  const int messagesPerRound = static_cast<int>((4u << 20) / messageLength);
  test::LoopbackEndpoint client;
  test::LoopbackEndpoint server;
  if (!test::ConnectPair(client, server)) {
    state.SkipWithError("no loopback connection");
    return;
  }
  MessageQueue* video = client.AddQueue(kShareStreamVideo, 1);
  client.Start();
  server.Start();
  std::vector<uint8_t> payload(messageLength, 0x5A);
  for (auto _ : state) {
    for (int i = 0; i < messagesPerRound; ++i) {
      video->SendMessage(kMsgVideo, payload.data(), messageLength, static_cast<uint32_t>(i));
    }
    if (!server.WaitForMessages(messagesPerRound, 60)) {
      state.SkipWithError("messages did not arrive");
      break;
    }
    while (StreamMessage* m = server.TakeReceived()) StreamMessage::Dispose(m);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * messagesPerRound * messageLength);
  client.Stop();
  server.Stop();
}
// Real time is used because the sending thread mostly waits, which its CPU time would not show.
BENCHMARK(BM_ChunkStreamLoopback)->Arg(65536)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vxm
