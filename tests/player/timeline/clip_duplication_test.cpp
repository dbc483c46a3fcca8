// Clips changed by script: duplicates, the empty clip of an unload, init
// objects and construct events.
#include <string>
#include <vector>

#include "clip_events_fixture.h"
#include "core/script/conversions.h"
#include "player/script_clips/clip_properties.h"
#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "player/movie/character.h"
#include "player/display/drawing_commands.h"
#include "tools/lib/shape_tags.h"

namespace vxm::test {
namespace {

using Lines = std::vector<std::string>;

// Drives script-made changes to clips: copies made by DuplicateClip, the empty clip that replaces
// an unloaded one, init objects and the immediate construct event. The tests start a movie with a
// clip at depth 5, change it, then read the result back through the helpers here or from the trace
// lines. Queued actions wait until RunQueued, so a test drains the queues and clears the lines
// before the step it measures. A test that starts a second movie deletes player_ first, because
// StartMovie overwrites the pointer and TearDown frees just the last player.
class ClipDuplicationTest : public ClipEventsTest {
 protected:
  // Walks the sibling list below level zero. Null means that the depth is free, which the unload
  // test uses as its final check.
  DisplayObject* AtDepth(int32_t depth) {
    for (DisplayObject* o = player_->levelZero()->displayObject->firstChild; o != nullptr; o = o->next) {
      if (o->depth == depth) return o;
    }
    return nullptr;
  }
  // The text from ValueToCString belongs to the caller, so it is copied into the string before
  // MemFree. A null text becomes an empty name.
  std::string NameOf(const DisplayObject* o) {
    char* text = ValueToCString(*player_, o->name);
    std::string s = text != nullptr ? text : "";
    MemFree(text);
    return s;
  }
  double Property(TimelineThread* clip, int index) {
    ScriptValue v = ScriptValue::Undefined();
    GetClipProperty(*player_, clip, index, &v);
    return ValueToNumber(*player_, v);
  }
  // The name is interned with 6 even when the movie is version 7.
  ScriptValue Name(const char* text) { return player_->InternNarrow(text, 6); }
  // The three properties separate three outcomes: "_x" names a clip property, the second becomes
  // an ordinary variable, and "hidden" is marked kAttrDontEnum and must not reach the clip.
  ScriptObject* InitObject(double x, const char* other, int value) {
    ScriptObject* init = NewScriptObject(*player_, 4);
    ScriptValue number = ScriptValue::Undefined();
    number.SetNumber(*player_, x);
    init->PutProperty(*player_, Name("_x"), number, 0);
    init->PutProperty(*player_, Name(other), ScriptValue::InlineInt(value), 0);
    init->PutProperty(*player_, Name("hidden"), ScriptValue::InlineInt(1), kAttrDontEnum);
    return init;
  }
  // Reads the clip's own script object and gives -1 for a missing name, so the values under test
  // must differ from -1.
  int Variable(TimelineThread* clip, const char* name) {
    PropEntry* e = clip->scriptObject->GetPropertyByName(*player_, name);
    return e != nullptr ? ValueToInt32(*player_, e->value) : -1;
  }
};

TEST_F(ClipDuplicationTest, ACopySharesTheSpriteCharacterAndTakesThePlacement) {
  StartMovie(6, Actions(6, {Record(kClipEventMouseUp, "up")}));
  TimelineThread* source = Clip();
  // The placement tag carries no matrix, so a 400 in the copy can come only from the source's
  // current state.
  source->displayObject->matrix.tx = 400;
  TimelineThread* copy = player_->DuplicateClip(source, Name("copy"), 16384, nullptr);
  ASSERT_NE(copy, nullptr);
  DisplayObject* o = AtDepth(16384);
  ASSERT_EQ(copy->displayObject, o);
  EXPECT_NE(copy, source);
  EXPECT_EQ(o->character, source->displayObject->character);
  EXPECT_EQ(o->matrix.tx, 400);
  EXPECT_EQ(NameOf(o), "copy");
  EXPECT_NE(o->flags & kObjCreatedByScript, 0u);
  EXPECT_TRUE(copy->HasClipEvent(kClipEventMouseUp));
  // Drains what the start and the duplication queued, so the lines below hold nothing but mouseUp
  // output.
  RunQueued();
  player_->lines.clear();
  player_->DispatchClipEventToAll(kClipEventMouseUp, false);
  RunQueued();
  // One "up" is from the source and one from the copy, which shows that the clip actions came
  // along.
  EXPECT_EQ(player_->lines, (Lines{"up", "up"}));
}

TEST_F(ClipDuplicationTest, AnUndefinedNameGetsAnAutomaticInstanceName) {
  StartMovie(6, Actions(6, {}));
  TimelineThread* copy = player_->DuplicateClip(Clip(), ScriptValue::Undefined(), 16390, nullptr);
  ASSERT_NE(copy, nullptr);
  // A match of rfind at position 0 is a prefix test; whatever follows "instance" is left open.
  EXPECT_EQ(NameOf(copy->displayObject).rfind("instance", 0), 0u);
  EXPECT_NE(copy->displayObject->flags & kObjAutomaticName, 0u);
}

TEST_F(ClipDuplicationTest, RefusedSourcesAndDepths) {
  StartMovie(6, Actions(6, {}));
  struct Case {
    TimelineThread* source;
    int32_t depth;
    bool placed;
  };
  // The first two refusals are due to the source: null, then level zero itself. The others are due
  // to the depth: 0 and 0x7EFFFFFD are the accepted ends, while -1 and 0x7EFFFFFE lie one step
  // outside them.
  const Case cases[] = {
      {nullptr, 16384, false},       {player_->levelZero(), 16384, false}, {Clip(), -1, false},
      {Clip(), 0x7EFFFFFE, false},   {Clip(), 0x7EFFFFFD, true},           {Clip(), 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(player_->DuplicateClip(c.source, Name("d"), c.depth, nullptr) != nullptr, c.placed) << c.depth;
  }
}

TEST_F(ClipDuplicationTest, DrawingAndScaleGridAreCopied) {
  StartMovie(6, Actions(6, {}));
  DisplayObject* from = Clip()->displayObject;
  DrawingCommands* drawing = from->EnsureDrawingCommands();
  ASSERT_NE(drawing, nullptr);
  drawing->LineStyle(2, 0xFF0000, 100, false, 0, 3);
  drawing->MoveTo(0, 0);
  drawing->LineTo(400, 200);
  from->SetScale9Grid(SRect{20, 380, 20, 180});
  TimelineThread* copy = player_->DuplicateClip(Clip(), Name("copy"), 16384, nullptr);
  ASSERT_NE(copy, nullptr);
  DrawingCommands* copied = copy->displayObject->GetDrawingCommands();
  ASSERT_NE(copied, nullptr);
  // Equal bounds alone would also hold for a shared drawing, so the pointers must differ as well.
  EXPECT_NE(copied, drawing);
  EXPECT_EQ(copied->Bounds().xmax, drawing->Bounds().xmax);
  EXPECT_EQ(copied->Bounds().ymax, drawing->Bounds().ymax);
  EXPECT_EQ(copy->displayObject->extras().scale9Grid.xmax, 380);
}

TEST_F(ClipDuplicationTest, ALoadedMovieCopyGetsItsOwnCharacterOverTheSameData) {
  StartMovie(6, Actions(6, {}));
  Sprite* loaded = player_->ReplaceClipWithMovie(Clip());
  ASSERT_NE(loaded, nullptr);
  tools::MovieBuilder inner(6);
  inner.tags().FrameEnd();
  Bytes innerBytes = inner.Build();
  ASSERT_TRUE(loaded->PushMovieBytes(innerBytes.data(), innerBytes.size()));
  Character* original = loaded->displayObject->character;
  ASSERT_EQ(original->kind, kCharLoadedMovie);
  TimelineThread* copy = player_->DuplicateClip(loaded, Name("copy"), 16384, nullptr);
  ASSERT_NE(copy, nullptr);
  Character* own = copy->displayObject->character;
  // The copy has a character record of its own, but that record and the copy's movie field both
  // lead back to the loaded sprite.
  EXPECT_NE(own, original);
  EXPECT_EQ(own->kind, kCharLoadedMovie);
  EXPECT_EQ(own->loadedMovie, loaded);
  EXPECT_NE(copy, loaded);
  EXPECT_EQ(copy->movie, loaded);
  // Equal pointers show that both clips read the same bytes, with no second buffer.
  EXPECT_EQ(copy->reader.data(), loaded->reader.data());
  // Removing the copy frees its own record only.
  list().RemoveAtDepth(player_->levelZero()->displayObject, 16384);
  EXPECT_EQ(loaded->displayObject->character, original);
}

TEST_F(ClipDuplicationTest, AnUnloadedClipLeavesAnEmptyClipWithItsPlacement) {
  // The clip holds a shape of its own; its placement has a name and actions.
  tools::MovieBuilder b(6);
  tools::ShapeDef shape;
  shape.id = 2;
  shape.bounds = {0, 200, 0, 100, -1};
  tools::TagStream inside;
  // Gives the clip a child, so that the null firstChild after the replacement means something.
  inside.Tag(tools::EncodePlace(2, 1, tools::MatrixRecord::Translate(0, 0))).FrameEnd();
  b.tags().Tag(tools::EncodeShape(shape)).Tag(tools::EncodeSprite(kClipId, inside));
  tools::Placement p;
  p.characterId = kClipId;
  p.depth = kClipDepth;
  p.name = "clip";
  p.matrix = tools::MatrixRecord::Translate(300, 60);
  p.clipActions = Actions(6, {Record(kClipEventMouseUp, "up")});
  b.tags().Tag(tools::EncodePlacement(p)).FrameEnd();
  // The bytes are kept in the fixture, which outlives the player deleted in TearDown.
  bytes_ = b.Build();
  player_ = new TracingPlayer(&globals_);
  ASSERT_TRUE(player_->Init());
  ASSERT_TRUE(player_->PlayRootMovieBytes(bytes_.data(), bytes_.size()));
  TimelineThread* clip = Clip();
  ASSERT_NE(clip->displayObject->firstChild, nullptr);
  Sprite::ReplaceWithEmptyClip(player_->levelZero(), clip, true);
  // The clip pointer is stale after the replacement, so the new clip is found again by its depth.
  DisplayObject* empty = AtDepth(kClipDepth);
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(empty->timeline, nullptr);  // (the old timeline's memory may be reused)
  EXPECT_EQ(empty->timeline->displayObject, empty);
  EXPECT_EQ(empty->character->id, kEmptiedClipId);
  EXPECT_EQ(empty->character->kind, kCharSprite);
  EXPECT_EQ(NameOf(empty), "clip");
  EXPECT_EQ(empty->matrix.tx, 300);
  EXPECT_EQ(empty->matrix.ty, 60);
  EXPECT_EQ(empty->firstChild, nullptr);
  EXPECT_TRUE(empty->timeline->HasClipEvent(kClipEventMouseUp));
  // keep false: nothing stays at the depth.
  Sprite::ReplaceWithEmptyClip(player_->levelZero(), empty->timeline, false);
  EXPECT_EQ(AtDepth(kClipDepth), nullptr);
}

TEST_F(ClipDuplicationTest, InitObjectSetsClipPropertiesAndVariables) {
  for (int version : {6, 7}) {
    // Deleting null does nothing on the first pass; on the second it frees the version 6 player.
    delete player_;
    player_ = nullptr;
    StartMovie(version, Actions(version, {}));
    RunQueued();
    ScriptObject* init = InitObject(40, "speed", 3);
    TimelineThread* copy = player_->DuplicateClip(Clip(), Name("copy"), 16384, init);
    ASSERT_NE(copy, nullptr);
    // Below version 7 at once; from 7 when the clip is constructed.
    if (version >= 7) {
      // The -1 shows that the init object is still waiting for the queued construction.
      EXPECT_EQ(Variable(copy, "speed"), -1);
      RunQueued();
    }
    EXPECT_EQ(Property(copy, kClipX), 40) << version;
    EXPECT_EQ(Variable(copy, "speed"), 3) << version;
    EXPECT_EQ(Variable(copy, "hidden"), -1) << version;
    // "_x" moved the clip to 40 and must not also remain as a variable of that name.
    EXPECT_EQ(Variable(copy, "_x"), -1) << version;
    // Once applied, the init object is no longer held by the clip, in either version.
    EXPECT_EQ(copy->initObject, nullptr) << version;
  }
}

TEST_F(ClipDuplicationTest, ConstructEventRunsAtOnceOnlyWhenSomethingHandlesIt) {
  StartMovie(7, Actions(7, {Record(kClipEventConstruct, "construct")}));
  RunQueued();
  player_->lines.clear();
  TimelineThread* clip = Clip();
  // Construct fires once until an enterFrame dispatch arms it again. Clearing the queues
  // afterwards drops whatever that dispatch queued, so the trace below comes from
  // RunConstructEvent alone.
  clip->DispatchClipEvent(kClipEventEnterFrame);  // construct may fire again
  ClearQueues();
  clip->RunConstructEvent();
  EXPECT_EQ(player_->lines, (Lines{"construct"}));  // no queue run was needed
  // The immediate run must leave no context behind on the display list.
  EXPECT_EQ(list().contextTop, nullptr);
  // Without construct actions and handlers nothing is queued or run.
  delete player_;
  player_ = nullptr;
  StartMovie(7, Actions(7, {Record(kClipEventMouseUp, "up")}));
  RunQueued();
  player_->lines.clear();
  Clip()->DispatchClipEvent(kClipEventEnterFrame);
  ClearQueues();
  Clip()->RunConstructEvent();
  EXPECT_TRUE(player_->lines.empty());
  for (int q = 0; q < kQueueCount; ++q) EXPECT_EQ(Queued(q), 0);
  EXPECT_EQ(list().contextTop, nullptr);
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

// A clip of a registered class: its construct event runs before the class
// constructor's body.
TEST_F(ClipEventsTest, ConstructEventComesBeforeTheRegisteredClassConstructor) {
  tools::MovieBuilder b(7);
  tools::ActionAssembler define;
  // The first root frame defines the function and the second places the clip, which leaves a gap
  // between them for registering the class.
  define.BeginFunction("Widget", {}).Push(tools::PushItem::String("ctor")).Op(kOpTrace).EndFunction().End();
  b.tags().Tag(tools::EncodeSprite(kClipId, tools::TagStream().FrameEnd()));
  b.tags().Tag(tools::EncodeExports({{kClipId, "Widget"}}));
  b.tags().Tag(tools::EncodeFrameActions(define.Finish())).FrameEnd();
  tools::Placement p;
  p.characterId = kClipId;
  p.depth = kClipDepth;
  p.clipActions = Actions(7, {Record(kClipEventConstruct, "construct")});
  b.tags().Tag(tools::EncodePlacement(p)).FrameEnd().FrameEnd();
  // A failed ASSERT inside PlayBuilt returns from PlayBuilt alone; this wrapper ends the test too.
  ASSERT_NO_FATAL_FAILURE(PlayBuilt(b));
  RunQueued();
  Sprite* root = player_->levelZero();
  PropEntry* widget = root->scriptObject->GetPropertyByName(*player_, "Widget");
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(widget->value.IsObject());
  ScriptObject* constructor = widget->value.Object();  // held by the root's variable
  SecurityContext* saved = player_->currentContext;
  // No script is running here, so the root's security context is set by hand for the registration
  // and the former one is put back.
  player_->currentContext = &root->security;
  ASSERT_EQ(player_->RegisterClass("Widget", constructor), 1);
  player_->currentContext = saved;
  player_->lines.clear();
  // Moves the clock from 1000 to 2000 so that DoFrame has a frame due, the one that places the
  // clip.
  player_->now += 1000;
  player_->DoFrame(true);
  // The clip became an instance of the class, and its construct event ran
  // first (the constructor body runs after it, through the call machinery).
  ASSERT_FALSE(player_->lines.empty());
  EXPECT_EQ(player_->lines.front(), "construct");
  TimelineThread* clip = Clip();
  ASSERT_NE(clip, nullptr);
  ScriptValue prototype = ScriptValue::Undefined();
  ASSERT_TRUE(GetMemberByCName(*player_, constructor, "prototype", &prototype, 0, nullptr));
  // Comparing prototype pointers ties the clip to this very constructor, which trace output alone
  // would not prove.
  EXPECT_EQ(clip->scriptObject->GetPrototype(*player_), prototype.Object());
}

}  // namespace
}  // namespace vxm::test
