/*
 * Checks which object AssignAlongChain picks when a script sets a variable by name. The fixture
 * builds a chain that is searched from the local object through the timeline object to the global
 * one, and each test checks the returned object, the slots left behind, or both. The nearest
 * object that already owns the name wins, and an inherited setter counts as owning it. A name
 * found nowhere is created on the last entry before the global object, which the function
 * recognises by the pointer passed as its last argument.
 */
#include "player/actions/scoped_assignment.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/player/interpreter/block_runner.h"
#include "core/script/scope_link.h"
#include "core/script/script_object.h"
#include "player/player.h"

namespace vxm::test {
namespace {

class ScopedAssignmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
    pins_ = new TestPins(player_->collector());
    global_ = Object();
    timeline_ = Object();
    local_ = Object();
    // Each PushScope puts its object in front of the chain it is given, so the global object has
    // to be pushed first to end up last in the search.
    chain_ = PushScope(*player_, global_, nullptr, 0, 0);
    chain_ = PushScope(*player_, timeline_, chain_, 0, 0);
    chain_ = PushScope(*player_, local_, chain_, 0, 0);
    // Takes a reference for the fixture, which TearDown gives back with Release before the pins
    // and the player go.
    chain_->AddRef();
    pins_->Keep(chain_);
  }
  void TearDown() override {
    chain_->Release();
    for (ScriptValue& v : kept_) v.Clear();
    delete pins_;
    delete player_;
  }
  Player& player() { return *player_; }
  ScriptObject* Object() {
    ScriptObject* o = pins_->Keep(NewScriptObject(player(), 4));
    ScriptValue v;
    v.SetObject(player(), o);
    kept_.push_back(ScriptValue::Undefined());
    // Holds the object through a second reference besides the pin. TearDown clears these values
    // while the player still exists.
    kept_.back().Assign(v);
    return o;
  }
  ScriptValue Name(const char* text) { return player().InternNarrow(text, 8); }
  bool Has(ScriptObject* o, const char* name) { return o->FindSlotForVersion(player(), Name(name)) != nullptr; }

  PlayerGlobals globals_;
  Player* player_ = nullptr;
  TestPins* pins_ = nullptr;
  ScriptObject* global_ = nullptr;
  ScriptObject* timeline_ = nullptr;
  ScriptObject* local_ = nullptr;
  ScopeLink* chain_ = nullptr;
  std::vector<ScriptValue> kept_;
};

TEST_F(ScopedAssignmentTest, NewVariablesGoBeforeTheGlobalObject) {
  // The local object is nearest but does not receive the new name; the timeline object, next to
  // the global one, does.
  EXPECT_EQ(AssignAlongChain(player(), chain_, Name("x"), ScriptValue::InlineInt(1), false, global_), timeline_);
  EXPECT_TRUE(Has(timeline_, "x"));
  EXPECT_FALSE(Has(global_, "x")) << "the global object never receives a new variable";
  EXPECT_FALSE(Has(local_, "x"));
}

TEST_F(ScopedAssignmentTest, TheFirstOwnerOfTheNameReceivesIt) {
  global_->PutProperty(player(), Name("g"), ScriptValue::InlineInt(0), 0);
  local_->PutProperty(player(), Name("l"), ScriptValue::InlineInt(0), 0);
  timeline_->PutProperty(player(), Name("l"), ScriptValue::InlineInt(0), 0);
  // An existing global variable is still updated in place; the global object is passed over only
  // for new names.
  EXPECT_EQ(AssignAlongChain(player(), chain_, Name("g"), ScriptValue::InlineInt(5), false, global_), global_);
  EXPECT_EQ(AssignAlongChain(player(), chain_, Name("l"), ScriptValue::InlineInt(6), false, global_), local_);
  PropEntry* g = global_->FindSlotForVersion(player(), Name("g"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->value.LookThrough().IntValue(), 5);
  // The timeline's variable of the same name keeps its 0, as the search ended at the local object.
  EXPECT_EQ(timeline_->FindSlotForVersion(player(), Name("l"))->value.LookThrough().IntValue(), 0);
}

TEST_F(ScopedAssignmentTest, AnInheritedSetterClaimsTheName) {
  ScriptObject* proto = Object();
  ScriptObject* accessor = Object();
  // An empty native function is enough to make the accessor callable; the test looks only at which
  // object is chosen.
  accessor->SetNativeDispatcher([](NativeCall*) {});
  ScriptValue function;
  function.SetObject(player(), accessor);
  ASSERT_TRUE(proto->AddGetterSetter(player(), Name("w"), function, function, 0));
  ScriptValue protoValue;
  protoValue.SetObject(player(), proto);
  local_->SetProto(player(), protoValue, 0);
  // The result is the object that inherits the setter, not the prototype that defines it. If only
  // own slots counted, "w" would become a new variable on the timeline object.
  EXPECT_EQ(AssignAlongChain(player(), chain_, Name("w"), ScriptValue::InlineInt(1), false, global_), local_);
  EXPECT_FALSE(Has(timeline_, "w"));
}

TEST_F(ScopedAssignmentTest, WithoutAGlobalObjectAtTheEndTheLastEntryReceivesIt) {
  // With null as the last argument no entry is recognised as the global object, so the end of the
  // chain takes the new name itself.
  EXPECT_EQ(AssignAlongChain(player(), chain_, Name("n"), ScriptValue::InlineInt(1), false, nullptr), global_);
  EXPECT_TRUE(Has(global_, "n"));
}

TEST_F(ScopedAssignmentTest, UnderscoreNamesOfPlainObjectsAreVariables) {
  // A leading underscore gets no special treatment on plain objects: "_x" ends up where any other
  // new name would.
  EXPECT_EQ(AssignAlongChain(player(), chain_, Name("_x"), ScriptValue::InlineInt(3), false, global_), timeline_);
  EXPECT_TRUE(Has(timeline_, "_x"));
}

}  // namespace
}  // namespace vxm::test
