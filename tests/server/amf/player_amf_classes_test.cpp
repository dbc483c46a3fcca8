// AMF0 objects against a real player's global object and class registry.
#include "server/amf/player_amf_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory/gc_root.h"
#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/native_call.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/value_stack.h"
#include "player/player.h"
#include "core/script/security_context.h"
#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "server/amf/amf_serializer.h"

namespace vxm {
namespace {

using Bytes = std::vector<uint8_t>;

// What the constructor found when it was called. PointConstructor is a plain function with no room
// for test state, so it reports through the global below, which SetUp resets before each test.
struct ConstructorSeen {
  int calls = 0;
  bool hadX = false;
  bool isConstruct = false;
  ScriptObject* self = nullptr;
};
ConstructorSeen seen;

// Looks for x before adding made, so hadX shows whether the properties were already on the object
// when the constructor ran. made lets a test see that the constructor's own change survives.
void PointConstructor(NativeCall* call) {
  ++seen.calls;
  seen.isConstruct = call->isConstruct;
  seen.self = call->thisValue.IsObject() ? call->thisValue.Object() : nullptr;
  if (seen.self != nullptr) {
    seen.hadX = seen.self->GetPropertyByName(*call->player, "x") != nullptr;
    seen.self->PutByName(*call->player, "made", ScriptValue::InlineInt(1), 0);
  }
}

// Runs the serializer against a full Player in which the class Point is registered with a native
// constructor and its own prototype. Read and Write each build a new PlayerAmfClasses and
// serializer, so no serializer state carries over between calls.
class PlayerAmfClassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seen = {};
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
    player_->currentContext = &domain_;
    for (ScriptValue& v : pins_) v.SetUndefined();
    root_ = new GcRoot(player_->collector(), pins_, sizeof(pins_));
    ASSERT_NE(player_->GetGlobalObject(true), nullptr);
    point_ = NewScriptObject(*player_, 4);
    ASSERT_NE(point_, nullptr);
    // Pins the constructor in slot 0 so that it stays reachable through the allocations that
    // follow; the prototype is then reachable through it.
    pins_[0].SetObject(*player_, point_);
    point_->SetNativeDispatcher(&PointConstructor);
    pointPrototype_ = NewScriptObject(*player_, 4);
    ASSERT_TRUE(point_->PutByName(*player_, "prototype", ScriptValue::Tagged(pointPrototype_, kTagObject),
                                  kAttrDontEnum));
    ASSERT_EQ(player_->RegisterClass("Point", point_), 1);
  }
  void TearDown() override {
    // The slots are cleared and the root removed while the player, whose collector they belong to,
    // still exists.
    for (ScriptValue& v : pins_) v.Clear();
    delete root_;
    delete player_;
  }
  // Gives null both for a failed lookup and for a member that is not an object.
  ScriptObject* Member(ScriptObject* object, const char* name) {
    ScriptValue out = ScriptValue::Undefined();
    if (GetMemberByCName(*player_, object, name, &out, 0, nullptr) != 1 || !out.IsObject()) return nullptr;
    return out.Object();
  }
  // Slot 0 belongs to point_, so results take slots 1 to 15 in turn: 15 reads fit in one test
  // unless used_ is set back. failed reports the stream's error, which is separate from the
  // returned value.
  ScriptValue* Read(const Bytes& bytes, bool* failed) {
    PlayerAmfClasses classes(*player_);
    AmfSerializer r(bytes.data(), static_cast<uint32_t>(bytes.size()), *player_, false);
    r.SetClassServices(&classes);
    ScriptValue* slot = &pins_[1 + used_++];
    r.TransferValue(slot, true);
    *failed = r.stream().error != 0;
    return slot;
  }
  Bytes Write(ScriptValue v) {
    PlayerAmfClasses classes(*player_);
    AmfSerializer w(*player_, false);
    w.SetClassServices(&classes);
    w.TransferValue(&v, true);
    return Bytes(w.stream().buffer, w.stream().buffer + w.stream().cursor);
  }
  uint32_t StackCount() { return GetInterpreterState(*player_)->stack()->count(); }

  PlayerGlobals globals_;
  Player* player_ = nullptr;
  int key_ = 0;
  SecurityContext domain_{1, &key_, 8, false};
  ScriptValue pins_[16];
  GcRoot* root_ = nullptr;
  int used_ = 0;
  ScriptObject* point_ = nullptr;
  ScriptObject* pointPrototype_ = nullptr;
};

// Typed object marker 0x10, the name length 5 and "Point", the key x with length 1, number marker
// 0x00 and the 8 bytes of 1.0, then an empty key and the end marker 0x09: 23 bytes in all.
const Bytes kTypedPoint = {0x10, 0x00, 0x05, 'P', 'o', 'i', 'n', 't', 0x00, 0x01, 'x', 0x00,
                           0x3F, 0xF0, 0,    0,    0,    0,   0,   0,   0x00, 0x00, 0x09};

TEST_F(PlayerAmfClassesTest, PlainObjectsReadGetTheGlobalObjectClass) {
  bool failed = true;
  ScriptValue* back = Read({0x03, 0x00, 0x00, 0x09}, &failed);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(back->IsObject());
  ScriptObject* objectClass = Member(player_->GetGlobalObject(false), "Object");
  ASSERT_NE(objectClass, nullptr);
  EXPECT_EQ(Member(back->Object(), "constructor"), objectClass);
  EXPECT_EQ(back->Object()->GetPrototype(*player_), Member(objectClass, "prototype"));
  EXPECT_EQ(Write(*back), (Bytes{0x03, 0x00, 0x00, 0x09}));
}

TEST_F(PlayerAmfClassesTest, RegisteredClassIsConstructedAfterThePropertiesAndLeavesTheStackAsItWas) {
  // Calling the constructor must leave the interpreter's value stack at this depth.
  uint32_t before = StackCount();
  bool failed = true;
  ScriptValue* back = Read(kTypedPoint, &failed);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(back->IsObject());
  ScriptObject* o = back->Object();
  EXPECT_EQ(Member(o, "constructor"), point_);
  EXPECT_EQ(o->GetPrototype(*player_), pointPrototype_);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_TRUE(seen.isConstruct);
  EXPECT_EQ(seen.self, o);
  EXPECT_TRUE(seen.hadX);
  EXPECT_NE(o->GetPropertyByName(*player_, "made"), nullptr);
  EXPECT_EQ(StackCount(), before);
  // Written back under its registered name, with what the constructor added.
  Bytes again = Write(*back);
  ASSERT_GE(again.size(), 8u);
  EXPECT_EQ(Bytes(again.begin(), again.begin() + 8), Bytes(kTypedPoint.begin(), kTypedPoint.begin() + 8));
  bool failedAgain = true;
  ScriptValue* third = Read(again, &failedAgain);
  EXPECT_FALSE(failedAgain);
  EXPECT_NE(third->Object()->GetPropertyByName(*player_, "made"), nullptr);
}

TEST_F(PlayerAmfClassesTest, AClassUnregisteredSinceWritingReadsAsAnObject) {
  // Registering null under the name takes the class away, so the reader has to fall back to Object
  // and must not call the constructor.
  ASSERT_EQ(player_->RegisterClass("Point", nullptr), 1);
  bool failed = true;
  ScriptValue* back = Read(kTypedPoint, &failed);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(back->IsObject());
  EXPECT_EQ(Member(back->Object(), "constructor"), Member(player_->GetGlobalObject(false), "Object"));
  EXPECT_EQ(seen.calls, 0);
}

TEST_F(PlayerAmfClassesTest, TruncatedTypedObjectsNeverRunTheConstructor) {
  // Cuts the 23 bytes at each length from 1 to 22. The constructor has to wait for the end marker,
  // so even 22 bytes, with x complete, must not reach it.
  for (size_t n = 1; n < kTypedPoint.size(); ++n) {
    bool failed = false;
    Read(Bytes(kTypedPoint.begin(), kTypedPoint.begin() + n), &failed);
    EXPECT_TRUE(failed) << n;
    // The 22 reads would run past the 15 free slots, so each one reuses slot 1.
    used_ = 0;
  }
  EXPECT_EQ(seen.calls, 0);
}

}  // namespace
}  // namespace vxm

namespace vxm {
namespace {

TEST_F(PlayerAmfClassesTest, XmlDocumentsReadBackAsParsedXmlObjects) {
  const std::string text = "<a b=\"1\"><c />t</a>";
  // Marker 0x0F and a 4-byte length; the text has 19 characters, so the low byte alone holds it.
  Bytes bytes = {0x0F, 0, 0, 0, static_cast<uint8_t>(text.size())};
  bytes.insert(bytes.end(), text.begin(), text.end());
  bool failed = true;
  ScriptValue* back = Read(bytes, &failed);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(back->IsObject());
  ScriptObject* xml = back->Object();
  EXPECT_EQ(xml->classCode(), kClassXmlDocument);
  EXPECT_EQ(Member(xml, "constructor"), Member(player_->GetGlobalObject(false), "XML"));
  ScriptObject* first = Member(xml, "firstChild");
  ASSERT_NE(first, nullptr);
  ScriptValue name = ScriptValue::Undefined(), status = ScriptValue::Undefined();
  GetMemberByCName(*player_, first, "nodeName", &name, 0, nullptr);
  GetMemberByCName(*player_, xml, "status", &status, 0, nullptr);
  char* nameText = ValueToCString(*player_, name.LookThrough());
  EXPECT_STREQ(nameText, "a");
  MemFree(nameText);
  EXPECT_EQ(ValueToNumber(*player_, status.LookThrough()), 0);
  // Written again, the document is its markup.
  EXPECT_EQ(Write(*back), bytes);
  // A cut text reads nothing.
  bytes.resize(bytes.size() - 3);
  // The length still announces 19 bytes but 16 remain. The slot must come back undefined, with no
  // partly parsed document in it.
  EXPECT_TRUE(Read(bytes, &failed)->IsUndefined());
  EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace vxm
