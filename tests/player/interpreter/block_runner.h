// Runs an action block instruction by instruction through the dispatch
// table, with the try-record upkeep and with-scope pops before each
// instruction — enough of the interpreter loop for handler tests.
#pragma once

#include <cstdint>

#include "core/bytecode/action_format.h"
#include "core/memory/gc_root.h"
#include "player/interpreter/action_context.h"
#include "player/interpreter/action_table.h"
#include "player/actions/exception_actions.h"
#include "player/interpreter/interpreter_state.h"
#include "core/script/scope_link.h"
#include "core/script/value_stack.h"
#include "player/timeline/action_queue.h"
#include "player/player.h"
#include "tools/lib/movie_bytes.h"

namespace vxm::test {

// Collected objects a test keeps between runs: a root range the collector
// scans (fixture members live on the heap, where nothing is scanned).
class TestPins {
 public:
  explicit TestPins(GarbageCollector* gc) : root_(new GcRoot(gc, words_, sizeof(words_))) {}
  ~TestPins() { delete root_; }
  TestPins(const TestPins&) = delete;
  TestPins& operator=(const TestPins&) = delete;
  template <class T>
  T* Keep(T* pointer) {
    words_[next_++ % kCount] = reinterpret_cast<uintptr_t>(pointer);
    return pointer;
  }
  ScriptValue Keep(ScriptValue value) {
    words_[next_++ % kCount] = value.word;
    return value;
  }

 private:
  static constexpr int kCount = 1024;
  // Declared ahead of root_ because members initialise in declaration order: the array is zeroed
  // before the constructor hands its range to GcRoot.
  uintptr_t words_[kCount] = {};
  // Wraps modulo kCount, so the 1025th Keep overwrites slot 0 and the oldest entry is no longer
  // held here.
  int next_ = 0;
  GcRoot* root_;
};

struct BlockRun {
  ActionExit exit = ActionExit::kContinue;
  uint32_t executed = 0;
};

inline BlockRun RunBlock(Player& player, InterpreterState& state, ScriptContext* context, const tools::Bytes& block,
                         TimelineThread* target, RegisterFile registers, int version = 8) {
  BlockRun run;
  const ActionDispatch& dispatch = GetActionDispatch();
  uint32_t pc = 0;
  uint32_t skip = 0;
  const auto length = static_cast<uint32_t>(block.size());
  // Skipped records use up iterations too; reaching the limit returns with exit still kContinue.
  for (int guard = 0; guard < 100000; ++guard) {
    ActionContext cx{player, state, *state.stack(), *state.unwindStack(), context, nullptr, registers,
                     block.data(), length, {}, pc, target, version, false};
    if (context->tryRecords != nullptr || state.throwing.unwind != kUnwindNone) {
      if (!TryUpkeepAndUnwind(cx, pc)) {
        // A stop without an exit code of its own becomes kEndBlock, which sets it apart from
        // running off the end of the block, reported as kContinue.
        run.exit = cx.exit == ActionExit::kContinue ? ActionExit::kEndBlock : cx.exit;
        return run;
      }
      pc = cx.next;
    }
    ScopeLink* head = context->scopeChain;
    ScopeLink* kept = ScopeLink::PopToPosition(head, pc);
    if (kept != head) {
      // The kept link gains its reference before head is released, since dropping head may release
      // the links behind it. A null kept means every scope was popped.
      if (kept != nullptr) kept->AddRef();
      head->Release();
      context->scopeChain = kept;
    }
    if (!DecodeActionRecord(block.data(), length, pc, &cx.action) || cx.action.code == 0) return run;
    cx.next = cx.action.next;
    cx.skipCount = 0;
    // Skipped records are still decoded, because their length gives the next pc. With skipCount 2,
    // the next two records only advance pc and the third is dispatched.
    if (skip > 0) {
      --skip;
      pc = cx.next;
      continue;
    }
    ActionHandler h = dispatch.handlers[cx.action.code];
    // A code with no handler does nothing but still counts as executed.
    if (h != nullptr) h(cx);
    ++run.executed;
    skip = cx.skipCount;
    if (cx.exit != ActionExit::kContinue) {
      run.exit = cx.exit;
      return run;
    }
    // Read after the handler has run, so a handler that changes cx.next makes a branch.
    pc = cx.next;
  }
  return run;
}

}  // namespace vxm::test
