// Collected allocation against malloc, incremental step length with 100 MB
// live, and a full collection of a million small objects.
// bench-links: vxm_core
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/page_heap.h"
#include "platform/system/clock.h"
#include "platform/system/thread_stack.h"

namespace vxm {
namespace {

constexpr int kBatch = 100000;

std::vector<uint32_t> SmallSizes() {
  std::mt19937 rng(42);
  std::vector<uint32_t> sizes(kBatch);
  for (auto& s : sizes) s = 16 + rng() % 241;  // 16..256 bytes
  return sizes;
}

// (a) Allocate a batch of 16..256-byte objects, drop them all, collect.
void BM_GcAllocAndCollect(benchmark::State& state) {
  auto sizes = SmallSizes();
  GarbageCollector* gc = new GarbageCollector;
  gc->SetStress(GcStressMode{});
  for (auto _ : state) {
    for (uint32_t s : sizes) benchmark::DoNotOptimize(gc->Alloc(s, kGcTraced));
    gc->Collect();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
  delete gc;
}
BENCHMARK(BM_GcAllocAndCollect)->Unit(benchmark::kMillisecond);

// (a) The same sizes through malloc and free.
void BM_MallocAndFree(benchmark::State& state) {
  auto sizes = SmallSizes();
  std::vector<void*> held(kBatch);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      held[i] = std::malloc(sizes[i]);
      benchmark::DoNotOptimize(held[i]);
    }
    for (void* p : held) std::free(p);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK(BM_MallocAndFree)->Unit(benchmark::kMillisecond);

// (a) Steady state: garbage only, collected by the incremental policy as pages run out.
void BM_GcAllocIncremental(benchmark::State& state) {
  auto sizes = SmallSizes();
  GarbageCollector* gc = new GarbageCollector;
  gc->SetStress(GcStressMode{});
  for (auto _ : state) {
    for (uint32_t s : sizes) benchmark::DoNotOptimize(gc->Alloc(s, kGcTraced));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
  state.counters["sweeps"] = gc->stats().sweeps;
  delete gc;
}
BENCHMARK(BM_GcAllocIncremental)->Unit(benchmark::kMillisecond);

// A live graph of small traced objects: a list with a random cross edge each.
struct Obj {
  Obj* next;
  Obj* cross;
  uint64_t payload[14];  // 128 bytes in all
};

Obj* BuildLive(GarbageCollector* gc, size_t count, uintptr_t* root) {
  std::mt19937 rng(7);
  std::vector<Obj*> all;
  all.reserve(count);
  Obj* head = nullptr;
  for (size_t i = 0; i < count; ++i) {
    Obj* o = static_cast<Obj*>(gc->Alloc(sizeof(Obj), kGcTraced));
    GcStore(o, &o->next, head);
    if (!all.empty()) GcStore(o, &o->cross, all[rng() % all.size()]);
    head = o;
    *root = uintptr_t(head);
    all.push_back(o);
  }
  return head;
}

// (b) The longest incremental marking step with 100 MB live.
void BM_IncrementalStepWith100MBLive(benchmark::State& state) {
  PageHeap* heap = new PageHeap;
  GarbageCollector* gc = new GarbageCollector(heap);
  gc->SetStress(GcStressMode{});
  uintptr_t rootWord = 0;
  GcRoot root(gc, &rootWord, sizeof(rootWord));
  const size_t count = (100u << 20) / sizeof(Obj);
  BuildLive(gc, count, &rootWord);
  double freq = double(PerformanceFrequency());
  for (auto _ : state) {
    uint64_t longest = 0, steps = 0;
    uint64_t t0 = ReadPerformanceCounter();
    gc->StartIncrementalMark();  // clears the marks, scans the roots, then one step
    uint64_t start = ReadPerformanceCounter() - t0;
    uint64_t finish = 0;
    while (gc->marking()) {
      bool last = gc->markStack().empty();
      uint64_t s = ReadPerformanceCounter();
      gc->IncrementalMark(GarbageCollector::kStepBudgetMs);
      uint64_t d = ReadPerformanceCounter() - s;
      if (last) {
        finish = d;  // the step that ran the final phase
      } else if (d > longest) {
        longest = d;
      }
      ++steps;
    }
    state.SetIterationTime(double(longest) / freq);
    state.counters["longest_step_ms"] = double(longest) * 1000 / freq;
    state.counters["start_ms"] = double(start) * 1000 / freq;
    state.counters["final_phase_ms"] = double(finish) * 1000 / freq;
    state.counters["steps"] = double(steps);
    state.counters["budget_ms"] = GarbageCollector::kStepBudgetMs;
  }
  root.Clear();
  delete gc;
  delete heap;
}
BENCHMARK(BM_IncrementalStepWith100MBLive)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A chain of a million 32-byte objects, its head stored at *slot only.
__attribute__((noinline)) void BuildChain(GarbageCollector* gc, uintptr_t* slot) {
  Obj* head = nullptr;
  for (int i = 0; i < 1000000; ++i) {
    Obj* o = static_cast<Obj*>(gc->Alloc(32, kGcTraced));
    GcStore(o, &o->next, head);
    head = o;
    *slot = uintptr_t(head);
  }
}

// (c) A full collection of one million small objects, all live or all dead.
void BM_FullCollectMillion(benchmark::State& state) {
  const bool live = state.range(0) != 0;
  PageHeap* heap = new PageHeap;
  GarbageCollector* gc = new GarbageCollector(heap);
  gc->SetStress(GcStressMode{});
  uintptr_t rootWord = 0;
  GcRoot root(gc, &rootWord, sizeof(rootWord));
  double freq = double(PerformanceFrequency());
  for (auto _ : state) {
    state.PauseTiming();
    uintptr_t* scratch = static_cast<uintptr_t*>(MemAlloc(8));  // not a root
    BuildChain(gc, live ? &rootWord : scratch);
    MemFree(scratch);
    ZeroDeadStack(CurrentStackPointer() - 64 * 1024);
    state.ResumeTiming();
    uint64_t t0 = ReadPerformanceCounter();
    gc->Collect();
    state.counters["collect_ms"] = double(ReadPerformanceCounter() - t0) * 1000 / freq;
    rootWord = 0;
  }
  root.Clear();
  delete gc;
  delete heap;
}
BENCHMARK(BM_FullCollectMillion)->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vxm
