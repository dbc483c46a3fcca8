// Popping the script-context stack: only the pop that empties it (also the
// call pool's pop of a finished call made with no script running) frees the
// counted objects whose count fell to zero. Objects with a counted holder,
// and those the operand stack holds (directly or through a named cell),
// survive that reap; the operands' counts come back as they were.
//
// The reap also spares objects the machine stack refers to; these tests turn
// that scan off, so that a reap frees exactly what no count holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/rc_object.h"
#include "core/memory/ref_ptr.h"
#include "core/script/prop_entry.h"
#include "core/script/scope_link.h"
#include "core/script/script_object.h"
#include "core/script/value_stack.h"
#include "player/display/display_list.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/interpreter_state.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/timeline/action_queue.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/libgen/assembly_text.h"

namespace vxm::test {
namespace {

class ReapWatch : public GcCallback {
 public:
  using GcCallback::GcCallback;
  void OnReap(void* object) override { reaped.push_back(static_cast<const RcObject*>(object)); }
  bool Saw(const RcObject* o) const { return std::find(reaped.begin(), reaped.end(), o) != reaped.end(); }
  std::vector<const RcObject*> reaped;
};

class ScriptContextPopTest : public ::testing::Test {
 public:
  void SetUp() override {
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
    player_->collector()->SetReapSparesMachineStack(false);
    watch_ = new ReapWatch(player_->collector());
  }
  // Level 0 plays a movie of one frame whose script is the text (none when empty).
  void PlayMovie(const char* script) {
    tools::MovieBuilder movie(8);
    if (*script != 0) {
      std::vector<tools::SourceLine> lines = tools::SplitSourceText(script, "script");
      tools::ActionAssembler body;
      tools::StringPool pool;
      std::string error;
      ASSERT_TRUE(tools::AssembleBody(lines, body, pool, &error)) << error;
      tools::ActionAssembler block;
      block.ConstantPool(pool.strings());
      block.Raw(body.End().Finish());
      movie.tags().Tag(tools::EncodeFrameActions(block.Finish()));
    }
    movie.tags().FrameEnd();
    bytes_ = movie.Build();
    ASSERT_TRUE(p().PlayRootMovieBytes(bytes_.data(), bytes_.size()));
    p().currentContext = &p().levelZero()->security;
    ASSERT_NE(Global(), nullptr);
  }
  void TearDown() override {
    operands().Truncate(0);
    RefPtr::Release(&slot_);
    delete watch_;
    delete player_;
  }
  Player& p() { return *player_; }
  DisplayList& list() { return p().displayList(); }
  ValueStack& operands() { return *GetInterpreterState(p())->stack(); }
  ScriptObject* Global() { return p().GetGlobalObject(true); }
  ScriptValue Name(const char* text) { return p().InternCString(text); }
  void Push() {
    auto* context = new (p().collector()) ScriptContext(player_);
    ASSERT_NE(context, nullptr);
    list().PushScriptContext(context);
  }
  // A new object whose member "v" is the text, with one count.
  ScriptObject* Counted(const char* text) {
    ScriptObject* o = NewScriptObject(p(), 0);
    ScriptValue v;
    v.SetStringCopy(p(), text, 8);
    o->PutProperty(p(), Name("v"), v, 0);
    o->AddRef();
    return o;
  }
  // One whose only count went: it waits at zero in the table.
  ScriptObject* Dropped() {
    ScriptObject* o = Counted("dropped");
    o->Release();
    return o;
  }
  // A stack slot holding a named cell (the cell holds the object counted;
  // the slot takes no count of its own).
  void PushCell(ScriptObject* o) {
    ScriptValue cell;
    cell.AssignObject(p(), o);
    cell.AttachName(p(), Name("bound"));
    ASSERT_TRUE(cell.IsCell());
    ASSERT_TRUE(operands().Push(ScriptValue::Undefined()));
    operands().Slot(0) = cell;
  }
  static bool Listed(const ScriptObject* o) { return o->listed(); }
  static uint32_t Count(const ScriptObject* o) { return o->refCount(); }
  std::string Member(ScriptObject* o) {
    PropEntry* e = o->FindSlot(p(), Name("v"), true);
    if (e == nullptr || !e->value.IsStringOrName()) return "<none>";
    char* text = e->value.GetStringCopy(p());
    std::string s = text;
    MemFree(text);
    return s;
  }

  PlayerGlobals globals_;
  Player* player_ = nullptr;
  ReapWatch* watch_ = nullptr;
  RefPtr slot_;
  tools::Bytes bytes_;
};

TEST_F(ScriptContextPopTest, OnlyThePopThatEmptiesTheStackReaps) {
  list().PopScriptContext();  // an empty stack: nothing happens
  EXPECT_EQ(list().contextDepth, 0);
  Push();
  Push();
  ScriptObject* const dropped = Dropped();
  ASSERT_TRUE(Listed(dropped));
  list().PopScriptContext();
  EXPECT_EQ(list().contextDepth, 1);
  EXPECT_FALSE(watch_->Saw(dropped)) << "a context still runs";
  EXPECT_TRUE(Listed(dropped));
  list().PopScriptContext();
  EXPECT_EQ(list().contextDepth, 0);
  EXPECT_TRUE(watch_->Saw(dropped));
  EXPECT_EQ(p().collector()->ZeroCountEntries(), 0u);
}

// Each holder takes its count of the target, whose own count then goes:
// the holder's count alone keeps it through the reap that frees a dropped
// neighbour.
TEST_F(ScriptContextPopTest, EveryCountedHolderKeepsItsObjectThroughTheReap) {
  struct Holder {
    const char* what;
    std::function<void(ScriptContextPopTest&, ScriptObject*)> hold;
  };
  PlayMovie("");
  const std::vector<Holder> holders = {
      {"a member of a kept object",
       [](ScriptContextPopTest& t, ScriptObject* d) {
         t.Global()->PutProperty(t.p(), t.Name("heldMember"), ScriptValue::Tagged(d, kTagObject), 0);
       }},
      {"an element of a kept array",
       [](ScriptContextPopTest& t, ScriptObject* d) {
         ScriptObject* array = NewArrayObject(t.p(), 0);
         array->AppendElement(t.p(), ScriptValue::Tagged(d, kTagObject), 0);
         t.Global()->PutProperty(t.p(), t.Name("heldArray"), ScriptValue::Tagged(array, kTagObject), 0);
       }},
      {"the prototype of a kept object",
       [](ScriptContextPopTest& t, ScriptObject* d) {
         ScriptObject* child = NewScriptObject(t.p(), 0);
         t.Global()->PutProperty(t.p(), t.Name("heldChild"), ScriptValue::Tagged(child, kTagObject), 0);
         child->SetProto(t.p(), ScriptValue::Tagged(d, kTagObject), 0);
       }},
      {"the super link of a kept object",
       [](ScriptContextPopTest& t, ScriptObject* d) {
         ScriptObject* sub = NewScriptObject(t.p(), 0);
         t.Global()->PutProperty(t.p(), t.Name("heldSub"), ScriptValue::Tagged(sub, kTagObject), 0);
         sub->SetSuperLink(ScriptValue::Tagged(d, kTagObject));
       }},
      {"a scope link in a counted slot",
       [](ScriptContextPopTest& t, ScriptObject* d) {
         RefPtr::Assign(&t.slot_, PushScope(t.p(), d, nullptr, 0, 0));
       }},
      {"a counted slot",
       [](ScriptContextPopTest& t, ScriptObject* d) { RefPtr::Assign(&t.slot_, d); }},
      {"an operand",
       [](ScriptContextPopTest& t, ScriptObject* d) {
         ASSERT_TRUE(t.operands().Push(ScriptValue::Tagged(d, kTagObject)));
       }},
      {"a named cell on the operand stack", [](ScriptContextPopTest& t, ScriptObject* d) { t.PushCell(d); }},
  };
  for (const Holder& h : holders) {
    SCOPED_TRACE(h.what);
    watch_->reaped.clear();  // freed addresses come back
    Push();
    ScriptObject* const target = Counted(h.what);
    h.hold(*this, target);
    target->Release();
    ScriptObject* const dropped = Dropped();
    list().PopScriptContext();
    EXPECT_TRUE(watch_->Saw(dropped)) << "the reap ran";
    EXPECT_FALSE(watch_->Saw(target));
    EXPECT_EQ(Member(target), h.what);
    operands().Truncate(0);
  }
}

TEST_F(ScriptContextPopTest, TheOperandStackHoldsItsObjectsAcrossTheReap) {
  Push();
  ScriptObject* const direct = Counted("direct");
  ScriptObject* const uncounted = Counted("uncounted");
  ScriptObject* const inCell = Counted("in a cell");
  ScriptObject* const counted = Counted("counted");
  ScriptObject* const sticky = Counted("sticky");
  for (int i = 0; i < 0xFFFF; ++i) sticky->AddRef();
  for (ScriptObject* d : {direct, counted, sticky}) ASSERT_TRUE(operands().Push(ScriptValue::Tagged(d, kTagObject)));
  // A slot written in place, as the instruction loop does, takes no count.
  ASSERT_TRUE(operands().Push(ScriptValue::Undefined()));
  operands().Slot(0) = ScriptValue::Tagged(uncounted, kTagObject);
  PushCell(inCell);
  // The own counts go: only the stack (or its cell) holds direct, inCell
  // and uncounted, the last one at zero and listed.
  for (ScriptObject* d : {direct, uncounted, inCell}) d->Release();
  ASSERT_EQ(Count(direct), 1u);
  ASSERT_EQ(Count(inCell), 1u);
  ASSERT_EQ(Count(uncounted), 0u);
  ASSERT_TRUE(Listed(uncounted));
  ASSERT_EQ(Count(counted), 2u);
  list().PopScriptContext();
  for (ScriptObject* d : {direct, uncounted, inCell, counted, sticky}) EXPECT_FALSE(watch_->Saw(d));
  EXPECT_EQ(Member(uncounted), "uncounted");
  EXPECT_EQ(Member(inCell), "in a cell");
  // Counts as before the pop; the one at zero waits in the table again.
  EXPECT_EQ(Count(direct), 1u);
  EXPECT_EQ(Count(inCell), 1u);
  EXPECT_EQ(Count(uncounted), 0u);
  EXPECT_TRUE(Listed(uncounted));
  EXPECT_EQ(p().collector()->ZeroCountEntries(), 1u);
  EXPECT_EQ(Count(counted), 2u);
  EXPECT_TRUE(sticky->sticky());
  EXPECT_EQ(Count(sticky), 0xFFFFu);
  operands().Truncate(0);
  counted->Release();
}

// A script function called with no script running runs in the bottom
// context, which the call pool keeps when the call ends: that pop reaps
// too. The function makes 200 objects marked {dropped: true} and drops
// each; the last one goes with its activation.
constexpr const char kMaker[] = R"(
  function f()
    Push 0
    StoreRegister 1
    Drop
  more:
    Push r:1, 200
    Less
    LogicalNot
    JumpIf done
    Push "o", "dropped", true, 1
    MakeObject
    DeclareLocalValue
    Push r:1
    Increment
    StoreRegister 1
    Drop
    Jump more
  done:
  end
)";

// Counts the reaped script objects that have a member of the given name.
class MarkWatch : public GcCallback {
 public:
  MarkWatch(GarbageCollector* gc, Player* player, const char* mark)
      : GcCallback(gc), player_(player), mark_(player->InternCString(mark)) {}
  void OnReap(void* object) override {
    auto* o = dynamic_cast<ScriptObject*>(static_cast<RcObject*>(object));
    if (o != nullptr && o->FindSlot(*player_, mark_, true) != nullptr) ++marked;
  }
  int marked = 0;

 private:
  Player* player_;
  ScriptValue mark_;
};

TEST_F(ScriptContextPopTest, TheCallPoolsPopOfTheBottomContextReaps) {
  PlayMovie(kMaker);
  p().DoFrame(false);
  ASSERT_EQ(list().contextTop, nullptr);
  PropEntry* f = p().levelZero()->scriptObject->FindSlot(p(), Name("f"), true);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->value.IsObject());
  MarkWatch marks(p().collector(), player_, "dropped");
  ScriptValue result;
  ASSERT_TRUE(p().CallFunction(f->value.Object(), Global(), nullptr, 0, &result));
  EXPECT_EQ(list().contextTop, nullptr);
  // Each object the loop dropped; the last one stays with the activation,
  // which its scope reference keeps counted (the collector frees those).
  EXPECT_GE(marks.marked, 199);
}

}  // namespace
}  // namespace vxm::test
