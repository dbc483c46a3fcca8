// A library player for calling natives directly. The values a test makes
// here stay reachable for the collector until the test ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/memory/gc_root.h"
#include "core/memory/mem_alloc.h"
#include "library_fixture.h"

namespace vxm::test {

class NativesTest : public LibraryTest {
 protected:
  void TearDown() override {
    pins_.reset();
    LibraryTest::TearDown();
  }
  // A new player in place of the old one (the values kept so far go).
  void RestartPlayer() {
    pins_.reset();
    pinCount_ = 0;
    delete player_;
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
  }
  ScriptValue Keep(ScriptValue v) {
    if (!pins_) pins_ = std::make_unique<GcRoot>(p().collector(), pinned_, sizeof(pinned_));
    pinned_[pinCount_++ % kPins] = v.word;
    return v;
  }
  ScriptValue Num(double d) {
    ScriptValue v;
    v.SetNumber(p(), d);
    return v;
  }
  ScriptValue Str(const char* text) {
    ScriptValue v;
    v.SetStringCopy(p(), text, 8);
    return Keep(v);
  }
  ScriptValue NewObjectValue() {
    ScriptValue v;
    EXPECT_TRUE(v.SetNewObject(p()));
    return Keep(v);
  }
  // The value as script text; "<undefined>" for undefined.
  std::string Text(ScriptValue v) {
    if (v.IsUndefined()) return "<undefined>";
    char* text = ValueToCString(p(), v);
    std::string s = text != nullptr ? text : "";
    MemFree(text);
    return s;
  }

 private:
  static constexpr int kPins = 256;
  uintptr_t pinned_[kPins] = {};
  int pinCount_ = 0;
  std::unique_ptr<GcRoot> pins_;
};

}  // namespace vxm::test
