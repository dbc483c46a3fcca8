/*
 * Runs the timer natives against a player whose clock is a plain variable and checks which
 * callbacks fire, in what order and with what arguments. The script functions are objects with a
 * native dispatcher, RecordA or RecordB, and these append to the fixture's list through a global
 * pointer because a dispatcher carries no fixture. A test sets timers with Set, moves time and
 * runs a pass with Frame, then compares the joined tags. SetUp has to point g_firings at the list
 * before a timer fires, or the firing goes unrecorded.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "builtins/language/native_dispatchers.h"
#include "core/memory/gc_root.h"
#include "player/interpreter/native_call.h"
#include "native_call_helper.h"
#include "natives_fixture.h"
#include "core/script/security_context.h"

namespace vxm::test {
namespace {

enum : int32_t { kSetInterval = 0, kClear = 1, kSetTimeout = 2 };

class ClockPlayer : public Player {
 public:
  using Player::Player;
  // The mask is applied on reading, so a test may add to now past the top of the clock and the
  // player sees it wrap.
  uint32_t ClockNow() override { return now & kClockMask; }
  uint32_t now = 1000;
};

struct Firing {
  std::string tag;
  int argc;
  double firstArgument;
  bool thisIsTarget;
};
// Points into the running fixture and is null between tests; Recorder then returns without
// touching anything.
std::vector<Firing>* g_firings = nullptr;
ScriptObject* g_expectedThis = nullptr;
// Clears the id in g_clearFromCallback from inside the callback when set.
double g_clearFromCallback = 0;

void Recorder(NativeCall* call, const char* tag) {
  if (g_firings == nullptr) return;
  bool thisIsTarget = call->thisValue.IsObject() && call->thisValue.Object() == g_expectedThis;
  g_firings->push_back({tag, call->argc, call->argc > 0 ? call->argv[0].NumberValue() : -1, thisIsTarget});
  // The firing is already recorded here, so a callback that clears its own timer still counts
  // once. Zero can mean "off" because ids start at 1.
  if (g_clearFromCallback != 0) {
    ScriptValue id;
    id.SetNumber(*call->player, g_clearFromCallback);
    CallNative(*call->player, &IntervalNatives, kClear, {id});
  }
}
void RecordA(NativeCall* call) { Recorder(call, "a"); }
void RecordB(NativeCall* call) { Recorder(call, "b"); }

class IntervalNativesTest : public NativesTest {
 protected:
  void SetUp() override {
    clock_ = new ClockPlayer(&globals_);
    // One object under two types: clock_ moves the time, player_ serves the helpers of the base
    // fixture, whose own SetUp is not called.
    player_ = clock_;
    ASSERT_TRUE(player_->Init());
    UseMovieVersion(8);
    g_firings = &firings_;
  }
  void TearDown() override {
    g_firings = nullptr;
    g_expectedThis = nullptr;
    g_clearFromCallback = 0;
    NativesTest::TearDown();
  }
  ScriptValue Function(NativeDispatcher dispatcher) {
    ScriptValue f = NewObjectValue();
    f.Object()->SetNativeDispatcher(dispatcher);
    return f;
  }
  // Gives the new timer's id, or -1 when the native returns no number, which is how the tests see
  // that nothing was made.
  double Set(int32_t index, std::initializer_list<ScriptValue> args) {
    ScriptValue r = CallNative(p(), &IntervalNatives, index, args).result;
    return r.IsNumber() ? r.NumberValue() : -1;
  }
  void Clear(double id) { CallNative(p(), &IntervalNatives, kClear, {Num(id)}); }
  // Moves the clock on and runs a full pass, as a frame does.
  void Frame(uint32_t ms) {
    clock_->now += ms;
    p().intervals.RunAll();
  }
  std::string Tags() {
    std::string s;
    for (const Firing& f : firings_) s += f.tag;
    return s;
  }

  ClockPlayer* clock_ = nullptr;
  std::vector<Firing> firings_;
};

TEST_F(IntervalNativesTest, IdsCountUpAndAreNeverReused) {
  ScriptValue f = Function(&RecordA);
  EXPECT_EQ(Set(kSetInterval, {f, Num(100)}), 1);
  EXPECT_EQ(Set(kSetTimeout, {f, Num(100)}), 2);
  Clear(2);
  // One millisecond is short of the 100 ms intervals, so this pass fires nothing; it just runs
  // between the clear and the next id.
  Frame(1);
  EXPECT_EQ(Set(kSetInterval, {f, Num(100)}), 3);
  // Missing or undefined arguments make nothing.
  EXPECT_EQ(Set(kSetInterval, {f}), -1);
  EXPECT_EQ(Set(kSetInterval, {f, ScriptValue::Undefined()}), -1);
  EXPECT_EQ(Set(kSetInterval, {Num(3), Num(100)}), -1);
  EXPECT_EQ(p().intervals.size(), 2u);
}

TEST_F(IntervalNativesTest, TimeoutsFireOnceAndIntervalsRepeat) {
  ScriptValue a = Function(&RecordA), b = Function(&RecordB);
  Set(kSetTimeout, {a, Num(100), Num(7)});
  Set(kSetInterval, {b, Num(100)});
  Frame(99);
  EXPECT_EQ(Tags(), "");
  // Set at 1000 with 100 ms, both timers are due at exactly 1100: silent at 1099, fired here in
  // the order they were made.
  Frame(1);
  EXPECT_EQ(Tags(), "ab");
  EXPECT_EQ(firings_[0].argc, 1);
  EXPECT_EQ(firings_[0].firstArgument, 7);
  Frame(100);
  EXPECT_EQ(Tags(), "abb");
  EXPECT_EQ(p().intervals.size(), 1u);  // the fired timeout was swept
  // One native clears both kinds; clearing twice does nothing.
  Clear(2);
  Clear(2);
  Frame(100);
  EXPECT_EQ(Tags(), "abb");
}

TEST_F(IntervalNativesTest, FractionalAndShortIntervals) {
  ScriptValue a = Function(&RecordA);
  Set(kSetInterval, {a, Num(2.9)});  // 2 ms
  EXPECT_EQ(p().intervals.fastCount(), 1);
  clock_->now += 2;
  p().intervals.RunFast();
  EXPECT_EQ(Tags(), "a");
  p().intervals.RunFast();  // measured from the end of the last firing
  EXPECT_EQ(Tags(), "a");
  ScriptValue b = Function(&RecordB);
  Set(kSetInterval, {b, Num(-5)});
  // The clock is now 1004. The first timer last fired at 1002 and is due again, and the one given
  // -5 fires as well, so "a" grows to "aab".
  clock_->now += 2;
  p().intervals.RunFast();
  EXPECT_EQ(Tags(), "aab");
  // No pass runs between these clears and the check, so the fast count has to fall in the clear
  // itself.
  Clear(1);
  Clear(2);
  EXPECT_EQ(p().intervals.fastCount(), 0);
}

TEST_F(IntervalNativesTest, MethodFormCallsWhatTheObjectHoldsAtFiringTime) {
  ScriptValue target;
  ASSERT_TRUE(target.SetNewObject(p()));
  Keep(target);
  g_expectedThis = target.Object();
  ScriptValue name = p().InternNarrow("tick", 8);
  target.Object()->PutProperty(p(), name, Function(&RecordA), 0);
  ScriptValue text;
  text.SetStringCopy(p(), "tick", 8);
  EXPECT_EQ(Set(kSetInterval, {target, Keep(text), Num(10), Num(4)}), 1);
  Frame(10);
  // The function is swapped between two firings of one timer. The second firing records "b", so
  // the name is looked up each time and not bound when the timer is set.
  target.Object()->PutProperty(p(), name, Function(&RecordB), 0);
  Frame(10);
  EXPECT_EQ(Tags(), "ab");
  EXPECT_TRUE(firings_[0].thisIsTarget);
  EXPECT_EQ(firings_[1].firstArgument, 4);
  // Without an interval after the name nothing is made.
  EXPECT_EQ(Set(kSetInterval, {target, Keep(text)}), -1);
}

TEST_F(IntervalNativesTest, ClearingFromInsideTheCallbackStopsTheTimer) {
  ScriptValue a = Function(&RecordA);
  g_clearFromCallback = Set(kSetInterval, {a, Num(10)});
  Frame(10);
  g_clearFromCallback = 0;
  Frame(10);
  EXPECT_EQ(Tags(), "a");
  EXPECT_EQ(p().intervals.size(), 0u);
}

TEST_F(IntervalNativesTest, TimersKeepFiringAcrossTheClockWrap) {
  // With M as the mask, the timer starts at M - 4 and the clock then reads 5. A plain comparison
  // would see time run backwards; the masked difference (5 - (M - 4)) & M is 10, exactly the
  // interval.
  clock_->now = Player::kClockMask - 4;
  Set(kSetInterval, {Function(&RecordA), Num(10)});
  Frame(10);  // the 31-bit clock has wrapped to 5
  EXPECT_EQ(Tags(), "a");
  Frame(10);
  EXPECT_EQ(Tags(), "aa");
}

TEST_F(IntervalNativesTest, VersionEightTimersAreClearedOnlyFromReachableContexts) {
  SecurityContext owner{1, &owner, 8, false, 0};
  SecurityContext stranger{2, &stranger, 8, false, 0};
  SecurityContext old{3, &old, 7, false, 0};
  ScriptValue a = Function(&RecordA);
  SecurityContext* frames = p().currentContext;  // what runs when frames fire the timers
  p().currentContext = &owner;
  // The timer is tied to the context current at this call, so currentContext has to be switched
  // before each Set and Clear.
  double guarded = Set(kSetInterval, {a, Num(10)});
  p().currentContext = &old;
  double open = Set(kSetInterval, {a, Num(10)});
  p().currentContext = &stranger;
  Clear(guarded);
  Clear(open);
  p().currentContext = frames;
  Frame(10);
  EXPECT_EQ(Tags(), "a");  // only the version-8 timer survived the stranger
  p().currentContext = &owner;
  Clear(guarded);
  // Puts the player's own context back before the pass, and before the local contexts go out of
  // scope.
  p().currentContext = frames;
  Frame(10);
  EXPECT_EQ(Tags(), "a");
}

TEST_F(IntervalNativesTest, ResetRemovesEveryTimer) {
  Set(kSetInterval, {Function(&RecordA), Num(10)});
  p().Reset();
  EXPECT_EQ(p().intervals.size(), 0u);
  Frame(10);
  EXPECT_EQ(Tags(), "");
}

}  // namespace
}  // namespace vxm::test
