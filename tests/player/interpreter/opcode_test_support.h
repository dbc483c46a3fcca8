// A script runtime with an operand stack for opcode tests: push operands
// (bottom first), run one opcode family function, read what it left.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "core/script/conversions.h"
#include "core/memory/mem_alloc.h"
#include "core/script/value_stack.h"
#include "tests/core/script/script_test_runtime.h"

namespace vxm::test {

// The running-context switches that the opcodes read.
struct Rules {
  int version;
  bool oldMode;
  const char* label;
};

constexpr Rules kV4Frame{4, true, "v4 frame code"};
constexpr Rules kV4Function{4, false, "v4 function"};
constexpr Rules kV5{5, false, "v5"};
constexpr Rules kV6{6, false, "v6"};
constexpr Rules kV7{7, false, "v7"};

class OpcodeTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    stack_ = new ValueStack(gc());
    Use(kV6);
  }
  void TearDown() override {
    delete stack_;
    ScriptTest::TearDown();
  }

  void Use(const Rules& r) {
    rt().setTargetVersion(r.version);
    rt().setCurrentVersion(r.version);
    rt().runningVersion = r.version;
    rt().oldMovieMode = r.oldMode;
  }
  ValueStack& stack() { return *stack_; }
  void PushAll(std::initializer_list<ScriptValue> values) {
    stack_->Truncate(0);
    for (ScriptValue v : values) ASSERT_TRUE(stack_->Push(v));
  }
  ScriptValue Top() { return stack_->Peek(); }
  std::string Text(ScriptValue v) {
    char* text = ValueToCString(rt(), v);
    std::string s = text != nullptr ? text : "<null>";
    MemFree(text);
    return s;
  }
  std::string TypeAndText(ScriptValue v) {
    v = v.LookThrough();
    const char* type = v.IsNumber() ? "number" : v.IsStringOrName() ? "string"
                       : v.IsUndefined() ? "undefined" : v.TypeCode() == kTypeBool ? "boolean"
                       : v.IsNull() ? "null" : "object";
    return std::string(type) + ":" + Text(v);
  }
  // An object whose valueOf returns result and appends tag to log.
  ScriptObject* Valued(ScriptValue result, std::string* log, const char* tag) {
    ScriptObject* o = NewObject();
    Pin(result);
    std::string t = tag;
    Put(o, "valueOf", ObjValue(Function([result, log, t](TestRuntime&, ScriptObject*, const ScriptValue*, int) {
          *log += t;
          return result;
        })));
    return o;
  }

 private:
  ValueStack* stack_ = nullptr;
};

}  // namespace vxm::test
