// AMF0 encode and decode of an object of 1,000 number and text properties.
//
// bench-links: vxm_builtins
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "core/memory/page_heap.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "server/amf/amf_serializer.h"

namespace {

// Times the AMF serializer on live script objects. One runtime, built on the first call of Runtime
// and shared by both benchmarks, holds the source object in slot 0 and takes decoded objects in
// slot 1, with a collector root over both slots.
struct BenchRuntime {
  vxm::PageHeap heap;
  // The members depend on their order: the collector is given the heap's address and the runtime
  // the collector's.
  vxm::GarbageCollector gc{&heap};
  vxm::ScriptRuntime rt{&gc};
  vxm::ScriptValue slots[2];
  vxm::GcRoot* root = nullptr;
  BenchRuntime() {
    rt.Init();
    // Both slots get a valid value before the root over them exists.
    for (vxm::ScriptValue& v : slots) v.SetUndefined();
    root = new vxm::GcRoot(&gc, slots, sizeof(slots));
    slots[0].AssignNewObject(rt);
    vxm::ScriptObject* o = slots[0].Object();
    for (int i = 0; i < 1000; ++i) {
      std::string name = "property" + std::to_string(i);
      vxm::ScriptValue v;
      // Even entries hold numbers, entry 4 for example 6.0, and odd ones text.
      if (i % 2 == 0) v.SetNumber(rt, i * 1.5);
      else v.SetStringCopy(rt, name.c_str(), 8);
      o->PutProperty(rt, rt.InternNarrow(name.c_str(), 8), v, 0);
    }
  }
};

BenchRuntime& Runtime() {
  static BenchRuntime* bench = new BenchRuntime;
  return *bench;
}

void BM_Amf0EncodeObject1000(benchmark::State& state) {
  BenchRuntime& b = Runtime();
  for (auto _ : state) {
    vxm::AmfSerializer writer(b.rt, false);
    writer.TransferValue(&b.slots[0], true);
    benchmark::DoNotOptimize(writer.stream().cursor);
  }
}
BENCHMARK(BM_Amf0EncodeObject1000);

void BM_Amf0DecodeObject1000(benchmark::State& state) {
  BenchRuntime& b = Runtime();
  vxm::AmfSerializer writer(b.rt, false);
  writer.TransferValue(&b.slots[0], true);
  std::vector<uint8_t> bytes(writer.stream().buffer, writer.stream().buffer + writer.stream().cursor);
  for (auto _ : state) {
    vxm::AmfSerializer reader(bytes.data(), static_cast<uint32_t>(bytes.size()), b.rt, false);
    // Decoding into slot 1 leaves the source object alone, and each round replaces the value of
    // the last.
    reader.TransferValue(&b.slots[1], true);
    benchmark::DoNotOptimize(b.slots[1].word);
  }
}
BENCHMARK(BM_Amf0DecodeObject1000);

}  // namespace
