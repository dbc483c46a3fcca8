// Property get and put on objects of 4, 16 and 256 properties (case-sensitive
// and case-insensitive rules), and interning of new and existing names.
// bench-links: vxm_core
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/memory/gc_root.h"
#include "core/memory/page_heap.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"

namespace vxm {
namespace {

// Measures property access and name interning inside a small script runtime that each benchmark
// sets up for itself. World brings up the heap, collector and runtime at one player version,
// interns 256 names and keeps them, with the latest object, reachable for the collector. The
// benchmarks build their objects through MakeObject and then work on the runtime directly.
struct World {
  PageHeap heap;
  GarbageCollector* gc;
  ScriptRuntime* rt;
  ScriptValue names[256];
  ScriptValue object;
  GcRoot* root;

  explicit World(int version) {
    gc = new GarbageCollector(&heap);
    rt = new ScriptRuntime(gc);
    rt->Init();
    rt->setCurrentVersion(version);
    rt->setTargetVersion(version);
    // One root spans both fields by their added sizes, so object must stay declared directly after
    // names. It is registered before the first name is interned, so a collection during the loop
    // finds the earlier ones.
    root = new GcRoot(gc, names, sizeof(names) + sizeof(object));
    for (int i = 0; i < 256; ++i) {
      names[i] = rt->InternNarrow(("property" + std::to_string(i)).c_str(), version);
    }
  }
  ~World() {
    // The root and the runtime were built on the collector and go before it; the heap, a member,
    // goes last.
    delete root;
    delete rt;
    delete gc;
  }
  ScriptObject* MakeObject(int properties) {
    ScriptObject* o = NewScriptObject(*rt, 4);
    // Storing the object in the rooted field first keeps it alive while the puts allocate. It also
    // drops the previous object, which becomes garbage. At most 256 properties are possible, one
    // per name.
    object = ScriptValue::Tagged(o, kTagObject);
    for (int i = 0; i < properties; ++i) o->PutProperty(*rt, names[i], ScriptValue::InlineInt(i), 0);
    return o;
  }
};

void BM_GetProperty(benchmark::State& state) {
  World world(static_cast<int>(state.range(1)));
  int n = static_cast<int>(state.range(0));
  ScriptObject* o = world.MakeObject(n);
  int i = 0;
  for (auto _ : state) {
    PropEntry* e = o->FindSlotForVersion(*world.rt, world.names[i]);
    benchmark::DoNotOptimize(e);
    // 7 shares no factor with 4, 16 or 256, so every property gets its turn; with 4 the order is
    // 0, 3, 2, 1.
    i = (i + 7) % n;
  }
}
BENCHMARK(BM_GetProperty)->ArgsProduct({{4, 16, 256}, {6, 7}});

void BM_PutExistingProperty(benchmark::State& state) {
  World world(static_cast<int>(state.range(1)));
  int n = static_cast<int>(state.range(0));
  ScriptObject* o = world.MakeObject(n);
  int i = 0;
  for (auto _ : state) {
    PropEntry* e = o->PutProperty(*world.rt, world.names[i], ScriptValue::InlineInt(i), 0);
    benchmark::DoNotOptimize(e);
    i = (i + 7) % n;
  }
}
BENCHMARK(BM_PutExistingProperty)->ArgsProduct({{4, 16, 256}, {6, 7}});

void BM_BuildObject(benchmark::State& state) {
  World world(7);
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ScriptObject* o = world.MakeObject(n);
    benchmark::DoNotOptimize(o);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BuildObject)->Arg(4)->Arg(16)->Arg(256);

void BM_InternExistingName(benchmark::State& state) {
  World world(8);
  int i = 0;
  for (auto _ : state) {
    // The World constructor interned this name at the same version, so every call finds it.
    ScriptValue v = world.rt->InternNarrow("property17", 8);
    benchmark::DoNotOptimize(v);
    ++i;
  }
}
BENCHMARK(BM_InternExistingName);

void BM_InternNewNames(benchmark::State& state) {
  World world(8);
  uint32_t i = 0;
  char text[32];
  for (auto _ : state) {
    // The counter makes each name new until it wraps after 2^32 turns. Formatting the text is part
    // of the measured time.
    snprintf(text, sizeof(text), "fresh%u", i++);
    ScriptValue v = world.rt->InternNarrow(text, 8);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_InternNewNames);

void BM_InternIndex(benchmark::State& state) {
  World world(8);
  int32_t i = 0;
  for (auto _ : state) {
    ScriptValue v = world.rt->InternIndex(i);
    benchmark::DoNotOptimize(v);
    // After the first 1,000 turns every index has been asked for before.
    i = (i + 1) % 1000;
  }
}
BENCHMARK(BM_InternIndex);

}  // namespace
}  // namespace vxm
