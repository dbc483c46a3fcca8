// Member reads, writes and deletes, for-in enumeration and numbered clip
// properties, run as bytecode.
#include <cmath>
#include <string>

#include "core/bytecode/action_codes.h"
#include "core/memory/mem_alloc.h"
#include "core/script/name_map.h"
#include "core/script/prop_entry.h"
#include "core/script/script_string.h"
#include "core/script/script_object.h"
#include "core/script/shared_object_records.h"
#include "core/script/shared_object_tracking.h"
#include "tests/player/interpreter/block_runner.h"
#include "player/display/display_object.h"
#include "player/movie/sprite.h"
#include "tests/player/interpreter/player_script_fixture.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::PushItem;

// Drives the member opcodes mostly one at a time: Op pushes the operands, runs a block holding
// that single opcode, and the test reads the result off the operand stack. The stack is kept
// between calls, so tests truncate or pop it before the next check unless they want to collect
// several results. object_ is the object under test and held_ the value pushed for it. Two derived
// fixtures reuse Op, one to see which writes and deletes in shared-object data leave a change mark
// and reach the record, the other to see scroll members pass through to a bound text field.
class MemberActionsTest : public PlayerScriptTest {
 protected:
  void SetUp() override {
    PlayerScriptTest::SetUp();
    pins_ = new TestPins(player().collector());
    context_ = pins_->Keep(new (player().collector()) ScriptContext(&player()));
    object_ = pins_->Keep(NewScriptObject(player(), 4));
    held_.SetObject(player(), object_);
    // The fixture takes a count of its own, so the object outlives the operand copies that the
    // opcodes consume; TearDown gives it back.
    held_.AddRef();
  }
  void TearDown() override {
    held_.Release();
    delete context_;
    delete pins_;
    PlayerScriptTest::TearDown();
  }
  void Run(const Bytes& block, TimelineThread* target = nullptr) {
    // Each run starts with fresh undefined registers, so nothing passes from one block to the next
    // except through the stack and the objects.
    ScriptValue regs[kFrameRegisterCount] = {ScriptValue::Undefined(), ScriptValue::Undefined(),
                                             ScriptValue::Undefined(), ScriptValue::Undefined()};
    RunBlock(player(), *state_, context_, block, target, RegisterFile{regs, kFrameRegisterCount, nullptr});
  }
  // Runs one opcode over pushed operands (bottom first).
  void Op(std::initializer_list<ScriptValue> operands, uint8_t code, TimelineThread* target = nullptr) {
    // A failed ASSERT returns from this helper only, which keeps the opcode from running on a
    // short stack.
    for (ScriptValue v : operands) ASSERT_TRUE(stack().Push(v));
    Run(ActionAssembler().Op(code).End().Finish(), target);
  }
  // Interned name, used as a key when a test calls the object or a player table directly; operands
  // for opcodes are made with Str.
  ScriptValue Name(const char* text) { return player().InternNarrow(text, 8); }
  ScriptValue Str(const char* text) {
    ScriptValue v;
    v.SetStringCopy(player(), text, 8);
    return v;
  }

  TestPins* pins_ = nullptr;
  ScriptContext* context_ = nullptr;
  ScriptObject* object_ = nullptr;
  ScriptValue held_;
};

TEST_F(MemberActionsTest, WriteThenReadAndDelete) {
  // Operand order from the bottom is object, name, value. The write leaves no result, which the
  // empty stack confirms.
  Op({held_, Str("m"), ScriptValue::InlineInt(7)}, kOpWriteMember);
  EXPECT_EQ(stack().count(), 0u);
  Op({held_, Str("m")}, kOpReadMember);
  EXPECT_EQ(StackText(), "7");
  stack().Truncate(0);
  Op({held_, Str("missing")}, kOpReadMember);
  EXPECT_EQ(StackText(), "undefined");
  stack().Truncate(0);
  Op({ScriptValue::Undefined(), Str("m")}, kOpReadMember);
  EXPECT_EQ(StackText(), "undefined") << "no object";
  stack().Truncate(0);
  Op({held_, Str("m")}, kOpDeleteMember);
  EXPECT_EQ(StackText(), "true");
  stack().Truncate(0);
  Op({held_, Str("m")}, kOpDeleteMember);
  EXPECT_EQ(StackText(), "false");
  stack().Truncate(0);
  // kOpWriteMember takes no attributes, so the protected member is put in directly.
  object_->PutProperty(player(), Name("fixed"), ScriptValue::InlineInt(1), kAttrDontDelete);
  Op({held_, Str("fixed")}, kOpDeleteMember);
  EXPECT_EQ(StackText(), "false") << "do-not-delete holds";
  stack().Truncate(0);
  Op({held_, Str(""), ScriptValue::InlineInt(9)}, kOpWriteMember);
  EXPECT_EQ(object_->FindSlotForVersion(player(), player().emptyName()), nullptr) << "the empty name is not written";
}

TEST_F(MemberActionsTest, ReadMemberCaseRuleFollowsTheVersion) {
  object_->PutProperty(player(), Name("Value"), ScriptValue::InlineInt(3), 0);
  struct Case {
    int version;
    const char* expected;
  } cases[] = {{6, "3"}, {7, "undefined"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(stack().Push(held_));
    ASSERT_TRUE(stack().Push(Str("value")));
    ScriptValue regs[kFrameRegisterCount] = {};
    // The version is set on the player and also passed to RunBlock, so both agree. The member is
    // stored as "Value" and read as "value": version 6 ignores case and finds 3, version 7
    // compares exactly and gets undefined.
    player().setTargetVersion(c.version);
    RunBlock(player(), *state_, context_, ActionAssembler().Op(kOpReadMember).End().Finish(), nullptr,
             RegisterFile{regs, kFrameRegisterCount, nullptr}, c.version);
    EXPECT_EQ(StackText(), c.expected) << "v" << c.version;
    stack().Truncate(0);
  }
  player().setTargetVersion(8);
}

TEST_F(MemberActionsTest, EnumerationPushesTheMarkerThenEachNameOnce) {
  ScriptObject* proto = pins_->Keep(NewScriptObject(player(), 4));
  ScriptValue protoValue;
  protoValue.SetObject(player(), proto);
  // "a" exists on the prototype and on the object itself, yet must be listed once; "hidden" is
  // left out because of its attribute.
  proto->PutProperty(player(), Name("a"), ScriptValue::InlineInt(1), 0);
  proto->PutProperty(player(), Name("p"), ScriptValue::InlineInt(1), 0);
  object_->SetProto(player(), protoValue, 0);
  object_->PutProperty(player(), Name("a"), ScriptValue::InlineInt(2), 0);
  object_->PutProperty(player(), Name("hidden"), ScriptValue::InlineInt(2), kAttrDontEnum);
  Op({held_}, kOpEnumerateObject);
  // The marker lies at the bottom, so a loop that pops names from the top reaches it last and can
  // stop there.
  EXPECT_EQ(StackText(), "undefined,a,p");
  stack().Truncate(0);
  Op({ScriptValue::InlineInt(5)}, kOpEnumerateObject);
  EXPECT_EQ(StackText(), "undefined") << "only the marker for a non-object";
}

TEST_F(MemberActionsTest, AnOverlongPrototypeChainAbortsTheEnumeration) {
  ScriptObject* o = object_;
  // Each new object becomes the prototype of the one before, so the walk from object_ has 300
  // prototypes ahead of it. Once linked, each is reachable from the pinned object_ and needs no
  // pin of its own.
  for (int i = 0; i < 300; ++i) {
    ScriptObject* next = NewScriptObject(player(), 4);
    ScriptValue v;
    v.SetObject(player(), next);
    o->SetProto(player(), v, 0);
    o = next;
  }
  Op({held_}, kOpEnumerateObject);
  EXPECT_TRUE(player().abortFlag);
  // Reset by hand so that TearDown does not run on a player marked as aborted.
  player().abortFlag = false;
}

TEST_F(MemberActionsTest, NumberedClipPropertiesOfTheTarget) {
  tools::MovieBuilder b(8);
  // Two frames, which the _totalframes read below returns as 2.
  b.tags().FrameEnd().FrameEnd();
  Bytes file = b.Build();
  Sprite* level = player().levelZero();
  ASSERT_TRUE(level->PushMovieBytes(file.data(), file.size()));
  ASSERT_EQ(level->GotoFrame(0, false), 0);
  Op({Str(""), ScriptValue::InlineInt(0), ScriptValue::InlineInt(12)}, kOpWriteClipProperty, level);
  // The matrix counts in twentieths of a pixel: 12 * 20 = 240.
  EXPECT_EQ(level->displayObject->matrix.tx, 240);
  Op({Str(""), ScriptValue::InlineInt(0)}, kOpReadClipProperty, level);
  ScriptValue index;
  index.SetNumber(player(), 2.9);  // truncated: _xscale
  Op({Str(""), index}, kOpReadClipProperty, level);
  Op({Str(""), Str("5")}, kOpReadClipProperty, level);  // _totalframes by text
  Op({Str(""), ScriptValue::InlineInt(40)}, kOpReadClipProperty, level);
  // The four reads were left on the stack to be compared together: 12 for index 0, 100 for 2.9 cut
  // to 2, 2 for the text "5", and undefined for 40, which names no property.
  EXPECT_EQ(StackText(), "12,100,2,undefined");
}

// Shared-object data: which writes count as changes, how a change deep in
// the data marks the member that leads to it, and deletes.
class SharedDataTest : public MemberActionsTest {
 protected:
  // Counts reports through a pointer to the fixture's counter. All records made in a test add to
  // the same number, so tests compare differences and not totals.
  struct Record : SharedObjectRecord {
    Record(ScriptObject* o, int* changes, bool keeps) : SharedObjectRecord(o), changes_(changes), keeps_(keeps) {}
    void DataChanged() override { ++*changes_; }
    bool KeepsDeletedMembers() const override { return keeps_; }
    int* changes_;
    bool keeps_;
  };
  // A shared object (class 19) whose member "data" is a data object (class
  // 20) linked below it, with a record that counts changes.
  ScriptObject* MakeSharedData(bool keepsDeleted = false) {
    ScriptObject* so = Kept(NewScriptObject(player(), 4));
    so->setClassCode(kClassSharedObject);
    ScriptObject* data = Kept(NewScriptObject(player(), 4));
    data->setClassCode(kClassSharedObjectData);
    EXPECT_TRUE(so->PutByName(player(), "data", Obj(data), 0));
    // The parent link is what lets a write to data find its way up to the shared object and so to
    // its record.
    LinkChild(player(), so, data);
    // The record is added last, so nothing done while building the pair is counted as a change.
    player().sharedObjectRecords.Add(new Record(so, &changes_, keepsDeleted));
    return data;
  }
  ScriptObject* Kept(ScriptObject* o) {
    // Keeps the object alive as a member of object_. The running number gives each one its own
    // name (k0, k1, ...), so a later object never replaces an earlier one.
    EXPECT_TRUE(object_->PutByName(player(), ("k" + std::to_string(kept_++)).c_str(), Obj(o), 0));
    return o;
  }
  ScriptValue Obj(ScriptObject* o) {
    ScriptValue v;
    v.SetObject(player(), o);
    return v;
  }
  ScriptValue Held(ScriptObject* o) {
    // Pins the value for the rest of the test, since the operand made from it is consumed by the
    // opcode.
    ScriptValue v = Obj(o);
    pins_->Keep(v);
    return v;
  }
  void Write(ScriptObject* o, const char* name, ScriptValue v) { Op({Held(o), Str(name), v}, kOpWriteMember); }
  PropEntry* Slot(ScriptObject* o, const char* name) { return o->GetPropertyByName(player(), name); }
  bool Changed(ScriptObject* o, const char* name) {
    PropEntry* e = Slot(o, name);
    // Bit 0 of the sync byte is the change mark. An absent member also gives false, so false alone
    // does not show that the member exists.
    return e != nullptr && e->HasSyncBit0();
  }
  void ClearChanged(ScriptObject* o, const char* name) {
    PropEntry* e = Slot(o, name);
    ASSERT_NE(e, nullptr);
    // Wipes the whole sync byte, so that a mark seen later must come from a later write.
    ASSERT_TRUE(e->SetSyncByte(player().collector(), o, 0));
  }
  ScriptValue Num(double d) {
    ScriptValue v;
    v.SetNumber(player(), d);
    return v;
  }
  int changes_ = 0;
  int kept_ = 0;
};

TEST_F(SharedDataTest, OnlyChangedValuesAreReported) {
  ScriptObject* a = Kept(NewScriptObject(player(), 4));
  ScriptObject* b = Kept(NewScriptObject(player(), 4));
  struct Case {
    ScriptValue before, after;
    bool change;
    const char* label;
  } cases[] = {
      {ScriptValue::InlineInt(1), ScriptValue::InlineInt(1), false, "same number"},
      {ScriptValue::InlineInt(1), Num(1.0), false, "same number, other form"},
      {ScriptValue::InlineInt(1), ScriptValue::InlineInt(2), true, "other number"},
      {Num(NAN), Num(NAN), true, "NaN always"},
      {ScriptValue::InlineInt(1), Str("1"), true, "other type"},
      {Str("Abc"), Str("aBC"), false, "text ignoring case"},
      {Str("a"), Str("b"), true, "other text"},
      {ScriptValue::Undefined(), ScriptValue::Undefined(), false, "undefined"},
      {ScriptValue::Null(), ScriptValue::Null(), false, "null"},
      {ScriptValue::Undefined(), ScriptValue::Null(), true, "undefined to null"},
      {ScriptValue::Bool(true), ScriptValue::Bool(true), false, "same boolean"},
      {ScriptValue::Bool(true), ScriptValue::Bool(false), true, "other boolean"},
      {Obj(a), Obj(a), false, "same object"},
      {Obj(a), Obj(b), true, "other object"},
  };
  // Each case gets its own data object, so no mark carries over. The comparison goes by value and
  // not by storage form: inline 1 against the number 1.0 is no change, while NaN, which never
  // equals itself, is one each time.
  for (const Case& c : cases) {
    ScriptObject* data = MakeSharedData();
    // PutByName sets the starting value without leaving a mark; the cases that expect no change
    // rely on that.
    ASSERT_TRUE(data->PutByName(player(), "m", c.before, 0));
    int before = changes_;
    Write(data, "m", c.after);
    EXPECT_EQ(Changed(data, "m"), c.change) << c.label;
    EXPECT_EQ(changes_ - before, c.change ? 1 : 0) << c.label << ": the shared object hears of it";
  }
  ScriptObject* data = MakeSharedData();
  // Reading the absent member would give undefined as well, so this shows that being new counts,
  // not just a differing value.
  Write(data, "fresh", ScriptValue::Undefined());
  EXPECT_TRUE(Changed(data, "fresh")) << "a new member is a change";
  ScriptObject* plain = Kept(NewScriptObject(player(), 4));
  Write(plain, "m", ScriptValue::InlineInt(1));
  EXPECT_FALSE(Changed(plain, "m")) << "untracked objects keep no change marks";
}

TEST_F(SharedDataTest, AChangeBelowMarksTheMemberThatLeadsToIt) {
  ScriptObject* data = MakeSharedData();
  ScriptObject* inner = Kept(NewScriptObject(player(), 4));
  ScriptObject* deeper = Kept(NewScriptObject(player(), 4));
  ASSERT_TRUE(deeper->PutByName(player(), "self", Obj(deeper), 0));  // a cycle below
  ASSERT_TRUE(inner->PutByName(player(), "deeper", Obj(deeper), 0));
  // inner and deeper were joined before they became part of the data, so this one write has to
  // link both levels. deeper also refers to itself, so following its values must come to an end
  // there.
  Write(data, "a", Obj(inner));
  ASSERT_NE(FirstParentLink(inner), nullptr);
  EXPECT_EQ(FirstParentLink(inner)->parent, data);
  ASSERT_NE(FirstParentLink(deeper), nullptr) << "the stored object's own values are linked too";
  // Storing inner has just marked "a"; without clearing it the check after the next write would
  // prove nothing.
  ClearChanged(data, "a");
  int before = changes_;
  // The change climbs from deeper through inner to data, where "a" is the member leading down to
  // it. It is reported once, not once per level.
  Write(deeper, "x", ScriptValue::InlineInt(5));
  EXPECT_TRUE(Changed(data, "a"));
  EXPECT_EQ(changes_ - before, 1);

  // Replaced by a number: the old object no longer lies in the data.
  Write(data, "a", ScriptValue::InlineInt(3));
  EXPECT_EQ(FirstParentLink(inner), nullptr);
  ClearChanged(data, "a");
  // inner still exists, held by object_, but has no parent link any more, so its changes stop at
  // itself.
  Write(inner, "y", ScriptValue::InlineInt(1));
  EXPECT_FALSE(Changed(data, "a"));
}

TEST_F(SharedDataTest, DeletesMarkTheMemberAndMayLeaveAHiddenMarker) {
  for (bool keeps : {false, true}) {
    ScriptObject* data = MakeSharedData(keeps);
    ScriptObject* inner = Kept(NewScriptObject(player(), 4));
    // The member holds an object, so the delete also has to take away that object's parent link.
    Write(data, "gone", Obj(inner));
    ASSERT_NE(FirstParentLink(inner), nullptr);
    int before = changes_;
    Op({Held(data), Str("gone")}, kOpDeleteMember);
    ASSERT_EQ(stack().count(), 1u);
    EXPECT_TRUE(stack().Pop().BoolValue()) << keeps;
    EXPECT_EQ(changes_ - before, 1) << keeps;
    EXPECT_EQ(FirstParentLink(inner), nullptr) << keeps;
    PropEntry* e = Slot(data, "gone");
    if (keeps) {
      ASSERT_NE(e, nullptr);
      // A record that keeps deleted members leaves the slot in place as undefined and hidden from
      // enumeration.
      EXPECT_TRUE(e->value.IsUndefined());
      EXPECT_TRUE(e->HasAttr(kAttrDontEnum));
    } else {
      EXPECT_EQ(e, nullptr);
    }
    // For the keeping record the slot is still there, yet a second delete reports false just as
    // for a missing member.
    Op({Held(data), Str("gone")}, kOpDeleteMember);
    EXPECT_FALSE(stack().Pop().BoolValue()) << "absent, or already a deletion marker";
  }
}

TEST_F(SharedDataTest, AnEmptiedParentLeavesTheListsOfItsChildren) {
  ScriptObject* data = MakeSharedData();
  ScriptObject* inner = Kept(NewScriptObject(player(), 4));
  Write(data, "a", Obj(inner));
  Write(data, "b", Obj(inner));
  int links = 0;
  // The same object stored under "a" and "b" has two links with the same parent, so clearing the
  // parent must remove both and not stop at the first.
  for (SharedParentLink* l = FirstParentLink(inner); l != nullptr; l = l->next) ++links;
  EXPECT_EQ(links, 2) << "one link per member that holds it";
  data->ClearProperties();
  EXPECT_EQ(FirstParentLink(inner), nullptr);
  EXPECT_FALSE(IsSharedObjectTracked(inner));
}

// An object made from a text-field variable reaches the field bound to that
// variable through `scroll` and `maxscroll`, after the variable's pending
// edit was shown.
class TextVariableTest : public MemberActionsTest {
 protected:
  // Plays the bound field and records what reaches it. Shown texts are appended, so showing
  // "typed" twice would read "typedtyped"; scrolls counts the writes that arrived.
  struct Field : BoundTextField {
    void ShowVariableText(Player&, ScriptString* text) override {
      // The narrow copy belongs to the caller and is given back with MemFree; a null copy adds
      // nothing to shown.
      char* narrow = text->ToNarrowCopy();
      shown += narrow != nullptr ? narrow : "";
      MemFree(narrow);
    }
    int32_t ScrollLine() const override { return line; }
    int32_t MaxScrollLine() const override { return 9; }
    void SetScrollLine(Player&, int32_t to) override {
      line = to;
      ++scrolls;
    }
    std::string shown;
    int32_t line = 2;
    int scrolls = 0;
  };
  void SetUp() override {
    MemberActionsTest::SetUp();
    object_->SetVariableName(Name("_level0:v"));
    // Set for every test of this fixture, so it is 1 even in the one that binds no field.
    player().boundVariableCount = 1;
  }
  void TearDown() override {
    // The bindings point at field_, a member of the fixture, and are dropped before the player is
    // taken down.
    player().textBindings.Clear();
    MemberActionsTest::TearDown();
  }
  std::string ReadMember(const char* name) {
    Op({held_, Str(name)}, kOpReadMember);
    // The text is formed while the value is still on the stack; only then is the stack emptied.
    std::string text = Text(stack().Peek());
    stack().Truncate(0);
    return text;
  }
  // count() includes entries already deleted, so the pending edits are the difference.
  uint32_t Live() { return player().changedVariables()->count() - player().changedVariables()->deleted(); }
  Field field_;
};

TEST_F(TextVariableTest, ScrollGoesToTheBoundFieldAndIsNotStored) {
  ASSERT_TRUE(player().textBindings.Add("_level0:v", &field_));
  EXPECT_EQ(ReadMember("scroll"), "3") << "first visible line + 1";
  EXPECT_EQ(ReadMember("maxscroll"), "10");
  Op({held_, Str("scroll"), ScriptValue::InlineInt(5)}, kOpWriteMember);
  EXPECT_EQ(field_.line, 4);
  EXPECT_EQ(object_->GetPropertyByName(player(), "scroll"), nullptr);
  Op({held_, Str("other"), ScriptValue::InlineInt(5)}, kOpWriteMember);
  EXPECT_NE(object_->GetPropertyByName(player(), "other"), nullptr) << "other members are stored";
  // One call in total: the write to "other" did not touch the field.
  EXPECT_EQ(field_.scrolls, 1);
}

TEST_F(TextVariableTest, WithoutABoundFieldScrollIsAPlainMember) {
  Op({held_, Str("scroll"), ScriptValue::InlineInt(5)}, kOpWriteMember);
  PropEntry* e = object_->GetPropertyByName(player(), "scroll");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Text(e->value), "5");
  EXPECT_EQ(ReadMember("scroll"), "5");
  EXPECT_EQ(field_.scrolls, 0);
}

TEST_F(TextVariableTest, ThePendingEditIsShownFirstAndOnlyOnce) {
  ASSERT_TRUE(player().textBindings.Add("_level0:v", &field_));
  // Two edits are pending, but only _level0:v belongs to object_. Reading scroll must show and
  // remove that one, which takes Live() from 2 to 1.
  ASSERT_TRUE(player().changedVariables()->Insert(Name("_level0:v").String(), Str("typed"), true));
  ASSERT_TRUE(player().changedVariables()->Insert(Name("_level0:w").String(), Str("other"), true));
  EXPECT_EQ(ReadMember("scroll"), "3");
  EXPECT_EQ(field_.shown, "typed");
  EXPECT_EQ(Live(), 1u) << "only that variable's edit is applied";
  Op({held_, Str("scroll"), ScriptValue::InlineInt(1)}, kOpWriteMember);
  // Still a single "typed": the edit was used up by the read, so the write has nothing left to
  // show.
  EXPECT_EQ(field_.shown, "typed");
  EXPECT_EQ(field_.line, 0);
  // No field is bound to _level0:w, yet flushing it still removes its entry.
  player().FlushPendingTextVariable("_level0:w");
  EXPECT_EQ(Live(), 0u);
}

}  // namespace
}  // namespace vxm::test
