// AMF0 framing of a 1,000-property object at the payload level: names and
// numbers written and read back through the byte stream (no script objects).
// bench-links: vxm_builtins
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "server/amf/amf0_payloads.h"

namespace vxm {
namespace {

// Times the AMF0 byte-stream calls in two loops that share one object layout. WriteObject lays
// down an object marker, then a name, a number marker and a number for each entry, and an end
// record. The encode loop runs it into a fresh stream each round, while the decode loop runs it
// once up front and then reads the same bytes back in the same order.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) names.push_back("property" + std::to_string(i));
  return names;
}

void WriteObject(ByteStream& s, const std::vector<std::string>& names) {
  AmfTransferMarker(s, kAmfObject);
  for (size_t i = 0; i < names.size(); ++i) {
    char* name = const_cast<char*>(names[i].c_str());
    AmfTransferName(s, &name);
    double value = static_cast<double>(i) * 1.5;
    AmfTransferMarker(s, kAmfNumber);
    AmfTransferNumber(s, value);
  }
  AmfWriteObjectEnd(s);
}

void BM_Amf0EncodeThousandPairs(benchmark::State& state) {
  std::vector<std::string> names = Names();
  for (auto _ : state) {
    ByteStream s;
    s.InitWrite();
    WriteObject(s, names);
    benchmark::DoNotOptimize(s.buffer);
    s.Release();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Amf0EncodeThousandPairs);

void BM_Amf0DecodeThousandPairs(benchmark::State& state) {
  std::vector<std::string> names = Names();
  ByteStream w;
  w.InitWrite();
  WriteObject(w, names);
  for (auto _ : state) {
    ByteStream s;
    // The reader works on w's own buffer up to its write cursor, so w is released only after the
    // loop.
    s.InitRead(w.buffer, w.cursor);
    // Takes the object marker off first, so that each pass below starts at a name.
    AmfTransferMarker(s, 0);
    double sum = 0;
    while (!s.error) {
      char* name = nullptr;
      AmfTransferName(s, &name);
      // Freed before the marker is looked at, because the name read ahead of the end marker has to
      // be freed too.
      MemFree(name);
      if (AmfTransferMarker(s, 0) == kAmfObjectEnd) break;
      double value = 0;
      AmfTransferNumber(s, value);
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
  w.Release();
}
BENCHMARK(BM_Amf0DecodeThousandPairs);

}  // namespace
}  // namespace vxm
