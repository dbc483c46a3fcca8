// A real player with its global object built from the class library, and
// helpers that run scripts written in the library's assembly text as a
// movie of a chosen version and read back what they leave.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/conversions.h"
#include "player/interpreter/action_interpreter.h"
#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "player/timeline/action_queue.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tools/lib/movie_builder.h"
#include "tools/libgen/assembly_text.h"

namespace vxm::test {

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
    UseMovieVersion(8);
  }
  void TearDown() override { delete player_; }

  Player& p() { return *player_; }
  Sprite* root() { return p().levelZero(); }

  // Level 0 becomes an empty movie of that version; its context runs.
  void UseMovieVersion(int version) {
    tools::MovieBuilder movie(version);
    movie.tags().FrameEnd();
    tools::Bytes bytes = movie.Build();
    ASSERT_TRUE(p().PlayRootMovieBytes(bytes.data(), bytes.size()));
    p().currentContext = &root()->security;
  }
  ScriptObject* Global() { return p().GetGlobalObject(true); }
  // A new player in place of the old one, the blocks run so far dropped;
  // false when it does not start.
  bool RestartPlayer() {
    delete player_;
    blocks_.clear();
    player_ = new Player(&globals_);
    return player_->Init();
  }
  // A new player whose level 0 plays the movie; its context runs.
  void RestartPlaying(const tools::Bytes& movie) {
    EXPECT_TRUE(RestartPlayer());
    EXPECT_TRUE(p().PlayRootMovieBytes(movie.data(), movie.size()));
    p().currentContext = &root()->security;
  }
  // A string value of the text (version 8 rules).
  ScriptValue Text(const char* s) {
    ScriptValue v;
    v.SetStringCopy(p(), s, 8);
    return v;
  }

  // Runs assembly text as frame code of level 0; false when it does not
  // assemble.
  bool Run(const std::string& text) {
    const std::vector<tools::SourceLine> lines = tools::SplitSourceText(text, "test");
    tools::ActionAssembler body;
    tools::StringPool pool;
    std::string error;
    if (!tools::AssembleBody(lines, body, pool, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    tools::ActionAssembler block;
    block.ConstantPool(pool.strings());
    block.Raw(body.End().Finish());
    blocks_.push_back(block.Finish());
    const tools::Bytes& b = blocks_.back();
    Global();  // the set-up runs first, outside the block
    EXPECT_TRUE(p().displayList().queues[kQueueFrame]->Add(&p(), b.data(), 0, root(), -1, &root()->security,
                                                            static_cast<int32_t>(b.size())));
    ActionInterpreter::DoActions(p(), false);
    return true;
  }

  // An own property of an object, case-sensitive, whatever its version mark.
  PropEntry* Own(ScriptObject* object, const std::string& name) {
    if (object == nullptr) return nullptr;
    return object->FindSlot(p(), p().InternNarrow(name.c_str(), 8), true);
  }
  // The object at a dotted path of own properties from the global object.
  ScriptObject* At(const std::string& path) {
    ScriptObject* object = Global();
    size_t start = 0;
    while (object != nullptr && start < path.size()) {
      size_t dot = path.find('.', start);
      std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      PropEntry* e = Own(object, part);
      object = e != nullptr && e->value.IsObject() ? e->value.Object() : nullptr;
      start = dot == std::string::npos ? path.size() : dot + 1;
    }
    return object;
  }
  // A variable of level 0 as text ("<none>" when it is not there).
  std::string Variable(const char* name) {
    PropEntry* e = Own(root()->scriptObject, name);
    if (e == nullptr) return "<none>";
    char* text = ValueToCString(p(), e->value);
    std::string s = text != nullptr ? text : "<null>";
    MemFree(text);
    return s;
  }

  PlayerGlobals globals_;
  Player* player_ = nullptr;
  std::vector<tools::Bytes> blocks_;
};

}  // namespace vxm::test
