/*
 * Checks how each security domain gets its own global object, how objects, arrays, clips and
 * wrapped primitives take their prototypes from the classes on it, and how a class registered
 * under an exported name is constructed on a clip. The tables in use follow p().currentContext, so
 * a test that assigns it changes which global object and registered classes later calls see. The
 * clip tests start a small built movie, give the clip's object a security context, then call
 * ConstructClip or look up a member, and check the prototype, the script calls made or the records
 * queued.
 */
#include <string>

#include "tests/player/script_clips/clip_fixture.h"
#include "player/script_clips/clip_object.h"
#include "player/interpreter/global_object.h"
#include "core/script/member_lookup.h"
#include "core/script/prop_entry.h"
#include "player/timeline/action_queue.h"
#include "player/display/display_list.h"

namespace vxm::test {
namespace {

class GlobalObjectTest : public ClipTest {
 protected:
  void SetUp() override {
    ClipTest::SetUp();
    // With no current context GetGlobalObject returns null and RegisterClass returns 0, so domain
    // A is in place before a test body runs.
    p().currentContext = &domainA_;
  }
  // Null means either a failed lookup or a value that is not an object. A clip reference is
  // resolved to the clip's object first. The lookup can change its target: on a clip without a
  // class it assigns the MovieClip one.
  ScriptObject* Member(ScriptObject* object, const char* name) {
    ScriptValue out = ScriptValue::Undefined();
    if (GetMemberByCName(p(), object, name, &out, 0, nullptr) != 1) return nullptr;
    if (out.IsClipRef()) return p().ClipRefObject(out);
    return out.IsObject() ? out.Object() : nullptr;
  }
  // Reads the current domain's global object at the time of the call, creating it if needed. The
  // result therefore changes with currentContext, and also when a script replaces the class
  // member.
  ScriptObject* Prototype(const char* className) {
    ScriptObject* constructor = Member(p().GetGlobalObject(true), className);
    return constructor != nullptr ? Member(constructor, "prototype") : nullptr;
  }
  // Asks the object directly instead of going through member lookup, so checking a classless clip
  // this way does not give it a class.
  ScriptObject* ProtoOf(ScriptObject* object) { return object->GetPrototype(p()); }

  // Both keys hold 0, so it is their addresses that differ. Contexts 1 and 2 point at the same key
  // and share a global object, while context 3 points at the other and gets its own.
  int keyA_ = 0;
  int keyB_ = 0;
  SecurityContext domainA_{1, &keyA_, 8, false};
  SecurityContext sameDomainA_{2, &keyA_, 8, false};
  SecurityContext domainB_{3, &keyB_, 8, false};
};

TEST_F(GlobalObjectTest, OneGlobalObjectPerDomainMadeOnDemand) {
  p().currentContext = nullptr;
  EXPECT_EQ(p().GetGlobalObject(true), nullptr);
  EXPECT_EQ(p().RegisterClass("Widget", nullptr), 0);
  p().currentContext = &domainA_;
  // Passing false only looks, so this has to come before the first call with true, which creates
  // the object.
  EXPECT_EQ(p().GetGlobalObject(false), nullptr);
  ScriptObject* a = p().GetGlobalObject(true);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(p().GetGlobalObject(false), a);
  p().currentContext = &sameDomainA_;
  EXPECT_EQ(p().GetGlobalObject(true), a);
  p().currentContext = &domainB_;
  ScriptObject* b = p().GetGlobalObject(true);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
  // The built-in constructors are made per domain too, not shared between global objects.
  EXPECT_NE(Member(b, "Object"), Member(a, "Object"));
  // Three contexts were used but only two keys, hence two entries.
  EXPECT_EQ(p().scriptDomains()->count(), 2u);
  gc_->Collect();  // the table keeps both alive
  EXPECT_EQ(Member(b, "Object")->IsFunction(), true);
}

TEST_F(GlobalObjectTest, TheGlobalObjectHoldsTheClassesHiddenFromEnumeration) {
  ScriptObject* global = p().GetGlobalObject(true);
  ASSERT_NE(global, nullptr);
  ScriptObject* objectPrototype = Prototype("Object");
  ASSERT_NE(objectPrototype, nullptr);
  for (const char* name : {"Function", "Array", "MovieClip", "Button", "TextField", "Video", "Number",
                           "String", "Boolean"}) {
    SCOPED_TRACE(name);
    ScriptObject* constructor = Member(global, name);
    ASSERT_NE(constructor, nullptr);
    EXPECT_TRUE(constructor->IsFunction());
    ScriptObject* prototype = Member(constructor, "prototype");
    ASSERT_NE(prototype, nullptr);
    // The links run both ways: the constructor's prototype member leads to the prototype, whose
    // constructor member leads back.
    EXPECT_EQ(Member(prototype, "constructor"), constructor);
    EXPECT_EQ(ProtoOf(prototype), objectPrototype);
    EXPECT_EQ(ProtoOf(constructor), Prototype("Function"));  // constructors are functions
  }
  EXPECT_EQ(global->FindSlot(p(), Name("_global"), true), nullptr);
  PropIterator it;
  it.Init(global, false);
  // Counts entries lacking the don't-enumerate bit: the comparison adds 1 for such an entry and 0
  // for a hidden one.
  int visible = 0;
  while (PropEntry* e = it.Next()) visible += (e->GetAttributes() & kAttrDontEnum) == 0;
  EXPECT_EQ(visible, 0);
  EXPECT_NE(global->FindSlot(p(), Name("Function"), true)->GetAttributes() & kAttrHiddenBelow6, 0u);
  ScriptValue nan = ScriptValue::Undefined();
  ASSERT_EQ(GetMemberByCName(p(), global, "NaN", &nan, 0, nullptr), 1);
  EXPECT_TRUE(nan.IsDouble());
  // NaN is the one double that differs from itself, so an equality check against an expected value
  // could not work here.
  EXPECT_NE(nan.DoubleValue(), nan.DoubleValue());
}

TEST_F(GlobalObjectTest, ObjectsGetTheirClassFromTheGlobalObject) {
  ScriptObject* object = NewScriptObject(p(), 4);
  Pin(ScriptValue::Tagged(object, kTagObject));
  p().SetObjectClassByName(object, "Array", false);
  EXPECT_EQ(ProtoOf(object), Prototype("Array"));
  EXPECT_EQ(Member(object, "constructor"), Member(p().GetGlobalObject(true), "Array"));

  ScriptObject* hidden = NewScriptObject(p(), 4);
  Pin(ScriptValue::Tagged(hidden, kTagObject));
  p().SetObjectClassByName(hidden, "Array", true);
  // Nothing is done to the object between the two reads; only the version changes. The link is
  // thus stored once and filtered on reading: null at 5, the Array prototype at 6.
  p().setCurrentVersion(5);
  EXPECT_EQ(ProtoOf(hidden), nullptr);
  p().setCurrentVersion(6);
  EXPECT_EQ(ProtoOf(hidden), Prototype("Array"));

  ScriptObject* classless = NewScriptObject(p(), 4);
  p().SetObjectClassByName(classless, "NoSuchClass", false);
  EXPECT_EQ(ProtoOf(classless), nullptr);
  // An unknown class name leaves the object without any slots, not with an empty link.
  EXPECT_EQ(classless->count(), 0u);
}

TEST_F(GlobalObjectTest, NewArraysFollowTheGlobalArrayMember) {
  ScriptObject* array = NewArrayObject(p(), 10);
  ASSERT_NE(array, nullptr);
  Pin(ScriptValue::Tagged(array, kTagObject));
  EXPECT_EQ(array->classCode(), kClassArray);
  // The 10 reserves room and is not a length: the array starts empty, with a capacity of at least
  // 13.
  EXPECT_EQ(array->GetLength(p()), 0);
  EXPECT_GE(array->capacity(), 13u);
  EXPECT_EQ(ProtoOf(array), Prototype("Array"));

  // A script that replaced Array changes the arrays made afterwards.
  ScriptObject* replacement = Member(p().GetGlobalObject(true), "MovieClip");
  ASSERT_NE(p().GetGlobalObject(true)->PutProperty(p(), Name("Array"),
                                                   ScriptValue::Tagged(replacement, kTagObject), 0),
            nullptr);
  ScriptObject* later = NewArrayObject(p(), 0);
  Pin(ScriptValue::Tagged(later, kTagObject));
  // The prototype comes from whatever the Array member holds now, while the class code stays that
  // of an array whichever constructor is there.
  EXPECT_EQ(ProtoOf(later), Member(replacement, "prototype"));
  EXPECT_EQ(later->classCode(), kClassArray);
}

TEST_F(GlobalObjectTest, RegisteringReplacesAndNullRemoves) {
  ScriptObject* first = p().MakeFunction([](ScriptObject*, const ScriptValue*, int) { return ScriptValue::Undefined(); });
  ScriptObject* second = p().MakeFunction([](ScriptObject*, const ScriptValue*, int) { return ScriptValue::Undefined(); });
  Pin(ScriptValue::Tagged(first, kTagObject));
  Pin(ScriptValue::Tagged(second, kTagObject));
  EXPECT_EQ(p().RegisterClass("Widget", first), 1);
  EXPECT_EQ(p().FindRegisteredClass("Widget"), first);
  // Registration also writes the name on the function itself, and replacing or removing the class
  // must clear it again.
  EXPECT_STREQ(first->rare().className, "Widget");
  EXPECT_EQ(p().RegisterClass("Widget", second), 1);
  EXPECT_EQ(p().FindRegisteredClass("Widget"), second);
  EXPECT_EQ(first->rare().className, nullptr);
  // Below version 7 the names compare without case.
  p().setTargetVersion(6);
  EXPECT_EQ(p().FindRegisteredClass("WIDGET"), second);
  p().setTargetVersion(8);
  EXPECT_EQ(p().FindRegisteredClass("WIDGET"), nullptr);
  // Another domain has its own table.
  p().currentContext = &domainB_;
  EXPECT_EQ(p().FindRegisteredClass("Widget"), nullptr);
  p().currentContext = &domainA_;
  // Removal by null succeeds with 1, unlike the same call without a context, which gives 0.
  EXPECT_EQ(p().RegisterClass("Widget", nullptr), 1);
  EXPECT_EQ(p().FindRegisteredClass("Widget"), nullptr);
  EXPECT_EQ(second->rare().className, nullptr);
}

// A movie exporting sprite 2 as "Widget" and showing it as "w".
tools::Bytes WidgetMovie() {
  // Sprite 2 is defined before the export and the placement that refer to it, and it is placed at
  // depth 1.
  tools::MovieBuilder b(8);
  b.tags()
      .Tag(tools::EncodeSprite(2, tools::TagStream().FrameEnd()))
      .Tag(tools::EncodeExports({{2, "Widget"}}))
      .Tag(ClipTest::PlaceClip(2, 1, "w"))
      .FrameEnd();
  return b.Build();
}

TEST_F(GlobalObjectTest, ClipsWithoutARegisteredClassBecomeMovieClips) {
  Sprite* s = Start(WidgetMovie());
  TimelineThread* w = ChildClip(s, "w");
  ASSERT_NE(w, nullptr);
  w->scriptObject->SetSecurityContext(&domainA_);
  p().ConstructClip(w);
  EXPECT_EQ(ProtoOf(w->scriptObject), Prototype("MovieClip"));
  // The movie exports a name, but no class is registered under it, so no script function runs.
  EXPECT_EQ(p().calls, 0);
}

TEST_F(GlobalObjectTest, MemberLookupGivesAClasslessClipTheMovieClipClass) {
  Sprite* s = Start(WidgetMovie());
  TimelineThread* w = ChildClip(s, "w");
  w->scriptObject->SetSecurityContext(&domainA_);
  ASSERT_NE(Prototype("MovieClip")->PutProperty(p(), Name("gotoAndPlay"), ScriptValue::InlineInt(5), 0),
            nullptr);
  // Must be checked before the lookup below, which attaches the class as a side effect and then
  // finds gotoAndPlay through it.
  EXPECT_EQ(ProtoOf(w->scriptObject), nullptr);
  ScriptValue out = ScriptValue::Undefined();
  ASSERT_EQ(GetMemberByCName(p(), w->scriptObject, "gotoAndPlay", &out, 0, nullptr), 1);
  EXPECT_EQ(out.IntValue(), 5);
  EXPECT_EQ(ProtoOf(w->scriptObject), Prototype("MovieClip"));
}

TEST_F(GlobalObjectTest, ARegisteredClassIsConstructedOnTheClipsObject) {
  Sprite* s = Start(WidgetMovie());
  TimelineThread* w = ChildClip(s, "w");
  w->scriptObject->SetSecurityContext(&domainA_);
  ScriptObject* seenThis = nullptr;
  ScriptObject* widget = p().MakeFunction([&](ScriptObject* self, const ScriptValue*, int) {
    seenThis = self;
    self->PutByName(p(), "made", ScriptValue::InlineInt(1), 0);
    return ScriptValue::Undefined();
  });
  Pin(ScriptValue::Tagged(widget, kTagObject));
  ScriptObject* prototype = NewScriptObject(p(), 4);
  ASSERT_TRUE(widget->PutByName(p(), "prototype", ScriptValue::Tagged(prototype, kTagObject), 0));
  ASSERT_EQ(p().RegisterClass("Widget", widget), 1);

  // Taken just before construction, so records already queued by starting the movie do not affect
  // the comparisons.
  int frameRecords = list().queues[kQueueFrame]->Count();
  p().ConstructClip(w);
  EXPECT_EQ(seenThis, w->scriptObject);
  EXPECT_EQ(ProtoOf(w->scriptObject), prototype);
  EXPECT_NE(w->scriptObject->GetPropertyByName(p(), "made"), nullptr);
  EXPECT_EQ(list().queues[kQueueFrame]->Count(), frameRecords);  // no onLoad: no record

  // With an onLoad on the class, the clip gets a load record of its own.
  p().handlerInheritance = true;
  ASSERT_NE(prototype->PutProperty(p(), Name("onLoad"), ScriptValue::Tagged(widget, kTagObject), 0), nullptr);
  // Constructs the same clip a second time, now with both the inheritance flag and an onLoad on
  // the prototype, and exactly one record is added.
  p().ConstructClip(w);
  ASSERT_EQ(list().queues[kQueueFrame]->Count(), frameRecords + 1);
  // The new record is appended, so the list is walked from the head to its last element.
  ActionRecord* record = list().queues[kQueueFrame]->head();
  while (record->next != nullptr) record = record->next;
  EXPECT_EQ(record->target, w);
  EXPECT_EQ(record->handler, 0);
}

TEST_F(GlobalObjectTest, AClassThatRemovesItsClipGetsNoLoadRecord) {
  tools::MovieBuilder b(8);
  b.tags()
      .Tag(tools::EncodeSprite(2, tools::TagStream().FrameEnd()))
      .Tag(tools::EncodeExports({{2, "Widget"}}))
      .Tag(ClipTest::PlaceClip(2, 1, "w"))
      .FrameEnd()
      .Tag(tools::EncodeRemove2(1))
      .FrameEnd();
  Sprite* s = Start(b.Build());
  TimelineThread* w = ChildClip(s, "w");
  w->scriptObject->SetSecurityContext(&domainA_);
  // With this flag and the onLoad below, the previous test did get a record, so its absence here
  // comes from the removal.
  p().handlerInheritance = true;
  ScriptObject* widget = p().MakeFunction([&](ScriptObject*, const ScriptValue*, int) {
    // Frame numbers count from 0, so 1 is the second frame, whose tag clears depth 1. The clip
    // goes away while ConstructClip is still running, which must notice this before queuing
    // anything.
    s->GotoFrame(1, false);
    return ScriptValue::Undefined();
  });
  Pin(ScriptValue::Tagged(widget, kTagObject));
  ScriptObject* prototype = NewScriptObject(p(), 4);
  prototype->PutProperty(p(), Name("onLoad"), ScriptValue::InlineInt(1), 0);
  widget->PutByName(p(), "prototype", ScriptValue::Tagged(prototype, kTagObject), 0);
  ASSERT_EQ(p().RegisterClass("Widget", widget), 1);
  int frameRecords = list().queues[kQueueFrame]->Count();
  p().ConstructClip(w);
  EXPECT_EQ(p().calls, 1);
  // The clip is looked up again by name; the old pointer w is not used once the constructor has
  // removed it.
  EXPECT_EQ(ChildClip(s, "w"), nullptr);
  EXPECT_EQ(list().queues[kQueueFrame]->Count(), frameRecords);
}

TEST_F(GlobalObjectTest, WrappedPrimitivesGetTheirClassPrototypes) {
  EXPECT_EQ(p().WrapperPrototype(kClassNumber), Prototype("Number"));
  EXPECT_EQ(p().WrapperPrototype(kClassString), Prototype("String"));
  EXPECT_EQ(p().WrapperPrototype(kClassBoolean), Prototype("Boolean"));
  // Arrays are not wrapped primitives, so the answer is null even though an Array prototype
  // exists.
  EXPECT_EQ(p().WrapperPrototype(kClassArray), nullptr);
}

}  // namespace
}  // namespace vxm::test
