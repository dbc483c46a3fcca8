/*
 * Exercises the script objects that stand for clips: the link between a clip and its object,
 * references that find a clip again by its path, domain checks, scope chains, watchers, handler
 * masks and named cells for bound variables. Most tests start a nested movie in which clip a holds
 * clip b, then drive it with GotoFrame. Frame index 1 takes the clips away, index 2 brings new
 * ones of the same names, and index 3 takes them away again. References and chains that must live
 * through those steps, or through a collection, are pinned first.
 */
#include <cstring>
#include <string>

#include "clip_fixture.h"
#include "tests/core/memory/gc_test_support.h"
#include "player/script_clips/clip_object.h"
#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/script/name_map.h"
#include "core/script/object_ref.h"
#include "core/script/scope_link.h"
#include "core/script/script_string.h"

namespace vxm::test {
namespace {

// Takes over the text it is given: the characters are copied into the string first and the buffer
// is freed after, so an allocating call can sit directly inside an expectation. Null becomes
// "(null)" because a std::string must not be built from a null pointer.
std::string Text(char* text) {
  std::string s = text != nullptr ? text : "(null)";
  MemFree(text);
  return s;
}

TEST_F(ClipTest, EveryClipHasAClipObjectThatAnswersItsClip) {
  Sprite* s = Start(NestedClipsMovie(8));
  TimelineThread* a = ChildClip(s, "a");
  ASSERT_NE(a, nullptr);
  TimelineThread* b = ChildClip(a, "b");
  ASSERT_NE(b, nullptr);
  // The cast gives the braced list one element type; a Sprite* next to two TimelineThread* would
  // not deduce.
  for (TimelineThread* clip : {static_cast<TimelineThread*>(s), a, b}) {
    ASSERT_NE(clip->scriptObject, nullptr);
    EXPECT_EQ(ClipOf(clip->scriptObject), clip);
    // Two requests must give the same reference, not two equal ones. The next test relies on this
    // when it compares ClipRef() with GetObjectRef() by pointer.
    EXPECT_EQ(clip->scriptObject->GetObjectRef(p()), clip->scriptObject->GetObjectRef(p()));
  }
  ScriptObject* plain = NewScriptObject(p(), 4);
  EXPECT_EQ(plain->GetDisplayObject(), nullptr);
}

TEST_F(ClipTest, StoringAClipObjectGivesAClipReferenceByPath) {
  Sprite* s = Start(NestedClipsMovie(8));
  TimelineThread* a = ChildClip(s, "a");
  TimelineThread* b = ChildClip(a, "b");
  // Bound by reference, so SetObject fills the value that Pin handed back. A local copy would be
  // filled instead if the & were dropped, and the collection further down depends on the pinned
  // one.
  ScriptValue& toA = Pin(ScriptValue::Undefined());
  toA.SetObject(p(), a->scriptObject);
  ScriptValue& toB = Pin(ScriptValue::Undefined());
  toB.SetObject(p(), b->scriptObject);
  // Storing a clip's object does not give an object value: the type is a clip reference, and it
  // carries the very reference the clip's object hands out.
  EXPECT_EQ(toA.TypeCode(), kTypeClipRef);
  EXPECT_EQ(toA.ClipRef(), a->scriptObject->GetObjectRef(p()));
  EXPECT_EQ(toA.GetDisplayObject(p()), a);
  EXPECT_EQ(Text(p().ClipRefTargetPath(toA)), "_level0.a");
  EXPECT_EQ(Text(p().ClipRefTargetPath(toB)), "_level0.a.b");
  // path() is read in place and not freed, whereas ClipRefTargetPath returns text that has to go
  // through Text to be released.
  EXPECT_STREQ(toB.ClipRef()->path(), "_level0.a.b");

  // The clip goes: nothing stands at the path.
  ASSERT_EQ(s->GotoFrame(1, false), 0);
  EXPECT_EQ(ChildClip(s, "a"), nullptr);
  EXPECT_EQ(toA.ClipRef()->target(), nullptr);
  EXPECT_EQ(p().ClipRefObject(toA), nullptr);
  EXPECT_EQ(toA.GetDisplayObject(p()), nullptr);
  gc_->Collect();  // the references outlive the clip objects they stood for

  // A new clip of the same name at the same path: the old references find it.
  ASSERT_EQ(s->GotoFrame(2, false), 0);
  TimelineThread* a2 = ChildClip(s, "a");
  ASSERT_NE(a2, nullptr);
  EXPECT_EQ(p().ClipRefObject(toA), a2->scriptObject);
  // toB takes two steps to recover: its path "_level0.a.b" first leads to the new a and from there
  // to the new b.
  EXPECT_EQ(p().ClipRefObject(toB), ChildClip(a2, "b")->scriptObject);
  EXPECT_EQ(toB.GetDisplayObject(p()), ChildClip(a2, "b"));
  // The reference has just found a2, so this step shows that a reference which recovered once can
  // lose its clip again.
  ASSERT_EQ(s->GotoFrame(3, false), 0);
  EXPECT_EQ(p().ClipRefObject(toA), nullptr);
}

TEST_F(ClipTest, ResolveChecksTheRunningDomainUnlessSkipped) {
  Sprite* s = Start(NestedClipsMovie(8));
  TimelineThread* a = ChildClip(s, "a");
  // These two ints serve as domain marks by their addresses alone; both hold 0, so their values
  // could not tell the domains apart.
  int domainA = 0;
  int domainB = 0;
  SecurityContext own{1, &domainA, 8, false};
  SecurityContext other{2, &domainB, 8, false};
  a->scriptObject->SetSecurityContext(&own);
  ObjectRef* ref = a->scriptObject->GetObjectRef(p());
  DisplayRef* weak = a->scriptObject->GetDisplayRef(p());
  Pin(ScriptValue::Tagged(ref, kTagClipRef));
  Pin(ScriptValue::FromWord(reinterpret_cast<uintptr_t>(weak)));
  p().allowOthers = false;
  struct Case {
    SecurityContext* running;
    bool skip;
    bool found;
  };
  // With no running context, or with the clip's own, both references resolve. A context of the
  // other domain gets null unless skip is true. Strong and weak references must agree in each row.
  for (const Case& c : {Case{nullptr, false, true}, Case{&own, false, true}, Case{&other, false, false},
                        Case{&other, true, true}}) {
    p().currentContext = c.running;
    EXPECT_EQ(ref->Resolve(p(), c.skip) != nullptr, c.found);
    EXPECT_EQ(weak->Resolve(p(), c.skip) != nullptr, c.found);
  }
  // Once the clip went, the clip found by path is checked the same way.
  p().currentContext = nullptr;
  ASSERT_EQ(s->GotoFrame(1, false), 0);
  ASSERT_EQ(s->GotoFrame(2, false), 0);
  // Frame index 2 made a new clip with its own script object, so the context given to the old
  // object has to be set again here.
  ChildClip(s, "a")->scriptObject->SetSecurityContext(&own);
  p().currentContext = &other;
  EXPECT_EQ(ref->Resolve(p(), false), nullptr);
  EXPECT_EQ(ref->Resolve(p(), true), ChildClip(s, "a")->scriptObject);
  EXPECT_EQ(weak->Resolve(p(), false), nullptr);
  // own and other are locals of this test, so the player must not be left pointing at one of them
  // when the test returns.
  p().currentContext = nullptr;
}

struct PlainRefs {
  ObjectRef* strong;
  DisplayRef* weak;
};

// Two plain objects known only to their references.
__attribute__((noinline)) PlainRefs MakePlainRefs(PlayerCore& p) {
  // Neither object is stored in a variable. With the function kept out of line, leftover addresses
  // lie in a stack frame that has ended by the time the caller scrubs the stack.
  return {NewScriptObject(p, 4)->GetObjectRef(p), NewScriptObject(p, 4)->GetDisplayRef(p)};
}

TEST_F(ClipTest, ObjectRefKeepsAPlainObjectAliveAndDisplayRefDoesNot) {
  PlainRefs refs = MakePlainRefs(p());
  Pin(ScriptValue::FromWord(reinterpret_cast<uintptr_t>(refs.strong)));
  Pin(ScriptValue::FromWord(reinterpret_cast<uintptr_t>(refs.weak)));
  EXPECT_EQ(refs.strong->path(), nullptr);  // plain objects have no path
  // Has to come before the collection: a stale address on the stack could keep the weakly
  // referenced object alive and make the null target below fail.
  gctest::ScrubStack();
  gc_->Collect();
  ASSERT_NE(refs.strong->Resolve(p(), false), nullptr);
  EXPECT_EQ(refs.strong->object(), refs.strong->target());
  EXPECT_EQ(refs.strong->object()->refCount(), 1u);
  EXPECT_EQ(refs.weak->target(), nullptr);
  // Skipping the domain check does not help, because a plain object has no path by which it could
  // be found again.
  EXPECT_EQ(refs.weak->Resolve(p(), true), nullptr);
}

TEST_F(ClipTest, ScopeChainsFindTheirClipAgainByPath) {
  Sprite* s = Start(NestedClipsMovie(8));
  TimelineThread* a = ChildClip(s, "a");
  ScriptObject* activation = NewScriptObject(p(), 4);
  ScopeLink* chain = PushScope(p(), a->scriptObject, nullptr, 0, 0);
  // The activation is pushed in front, so FindClip has to walk past a plain object before it
  // reaches the link for a.
  chain = PushScope(p(), activation, chain, 0, 0);
  Pin(ScriptValue::Tagged(chain, kTagObject));
  EXPECT_EQ(ScopeLink::FindClip(p(), chain), a);
  ASSERT_EQ(s->GotoFrame(1, false), 0);
  EXPECT_EQ(ScopeLink::FindClip(p(), chain), nullptr);
  EXPECT_EQ(chain->next()->GetObject(p()), nullptr);
  ASSERT_EQ(s->GotoFrame(2, false), 0);
  EXPECT_EQ(ScopeLink::FindClip(p(), chain), ChildClip(s, "a"));

  // The class library's holder clip is passed over.
  s->depth = 15999;
  // The same link is asked twice, with depth 15999 and then 0, so the depth counts at the moment
  // of the search and not when the link was made.
  ScopeLink* library = PushScope(p(), s->scriptObject, nullptr, 0, 0);
  Pin(ScriptValue::Tagged(library, kTagObject));
  EXPECT_EQ(ScopeLink::FindClip(p(), library), nullptr);
  s->depth = 0;
  EXPECT_EQ(ScopeLink::FindClip(p(), library), s);
}

TEST_F(ClipTest, AClipRemovedInsideItsWatcherFailsThePut) {
  Sprite* s = Start(NestedClipsMovie(8));
  TimelineThread* a = ChildClip(s, "a");
  ScriptValue& ref = Pin(ScriptValue::Undefined());
  ref.SetObject(p(), a->scriptObject);
  // A watcher receives the name, the old value and the new value, and what it returns is stored.
  // Returning args[2] accepts the write, which leaves the removal of the clip as the one reason
  // for it to fail.
  ScriptObject* watcher = p().MakeFunction([&](ScriptObject*, const ScriptValue* args, int) {
    s->GotoFrame(1, false);  // removes the clip that is being written
    return args[2];
  });
  Pin(ScriptValue::Tagged(watcher, kTagObject));
  ScriptValue name = Name("x");
  ASSERT_TRUE(a->scriptObject->Watch(p(), name, ScriptValue::Tagged(watcher, kTagObject),
                                     ScriptValue::Undefined(), false));
  EXPECT_EQ(a->scriptObject->PutProperty(p(), name, ScriptValue::InlineInt(1), 0), nullptr);
  // The count proves that the watcher ran, so the null above came from the removal and not from a
  // put refused early.
  EXPECT_EQ(p().calls, 1);
  EXPECT_EQ(ChildClip(s, "a"), nullptr);
  EXPECT_EQ(p().ClipRefObject(ref), nullptr);
}

TEST_F(ClipTest, HandlerMasksFollowTheKindAndVersionOfTheClip) {
  ScriptValue onEnterFrame = Name("onEnterFrame");
  for (int version : {5, 6}) {
    SCOPED_TRACE(version);
    Sprite* s = Start(NestedClipsMovie(version), 1);
    TimelineThread* a = ChildClip(s, "a");
    ASSERT_NE(a->scriptObject->PutProperty(p(), onEnterFrame, ScriptValue::InlineInt(1), 0), nullptr);
    // The object's own mask is 2 in both versions. GetHandlerMask then reports 0 for a version 5
    // clip, while a plain object keeps its 2 even in the version 5 pass.
    EXPECT_EQ(a->scriptObject->handlerMask(), 2u);
    ASSERT_TRUE(p().handlerInheritance);
    EXPECT_EQ(a->scriptObject->GetHandlerMask(p()), version < 6 ? 0u : 2u);
    ScriptObject* plain = NewScriptObject(p(), 4);
    plain->PutProperty(p(), onEnterFrame, ScriptValue::InlineInt(1), 0);
    EXPECT_EQ(plain->GetHandlerMask(p()), 2u);
    delete s;
  }
}

TEST_F(ClipTest, BoundTextVariablesOfClipsLiveInNamedCells) {
  Sprite* s = Start(NestedClipsMovie(8));
  TimelineThread* a = ChildClip(s, "a");
  ScriptObject* clip = a->scriptObject;
  ScriptObject* plain = NewScriptObject(p(), 4);
  ScriptValue v = Name("v");
  ScriptValue w = Name("w");
  // Without bound variables a put stores the plain value.
  ASSERT_NE(clip->PutProperty(p(), w, ScriptValue::InlineInt(3), 0), nullptr);
  EXPECT_FALSE(clip->FindSlot(p(), w, true)->value.IsCell());

  p().boundVariableCount = 1;
  PropEntry* e = clip->PutProperty(p(), v, ScriptValue::InlineInt(7), 0);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(e->value.IsCell());
  EXPECT_EQ(e->value.IntValue(), 7);
  ScriptValue path = e->value.GetCellName();
  // Cell names use the slash form with a colon before the variable, "_level0/a:v", unlike the
  // dotted "_level0.a" of clip references.
  EXPECT_EQ(Text(path.GetStringCopy(p())), "_level0/a:v");
  ScriptValue found = ScriptValue::Undefined();
  ASSERT_TRUE(p().variableCells()->Find(path.String(), &found, true));
  // The table and the property slot must share one cell; with two cells, a write through one would
  // not show in the other.
  EXPECT_EQ(found.Cell(), e->value.Cell());
  // A later write keeps a cell of the same name.
  e = clip->PutProperty(p(), v, ScriptValue::InlineInt(8), 0);
  // Comparing the words checks that the very same name value was kept, not just equal text.
  EXPECT_EQ(e->value.GetCellName().word, path.word);
  EXPECT_EQ(e->value.IntValue(), 8);
  // Plain objects are never bound.
  EXPECT_FALSE(plain->PutProperty(p(), v, ScriptValue::InlineInt(1), 0)->value.IsCell());

  // Reading a clip variable stored before the binding tags it.
  ScriptValue out = ScriptValue::Undefined();
  // w was stored as a plain 3 while no variable was bound. The read itself turns the slot into a
  // cell, and the caller must still receive 3.
  ASSERT_EQ(GetMember(p(), clip, w, &out, 0, nullptr), 1);
  EXPECT_EQ(out.IntValue(), 3);
  PropEntry* tagged = clip->FindSlot(p(), w, true);
  ASSERT_TRUE(tagged->value.IsCell());
  EXPECT_EQ(Text(tagged->value.GetCellName().GetStringCopy(p())), "_level0/a:w");

  // Deleting the variable forgets its cell.
  ASSERT_TRUE(clip->DeleteProperty(p(), v));
  EXPECT_FALSE(p().variableCells()->Find(path.String(), &found, true));
}

}  // namespace
}  // namespace vxm::test
