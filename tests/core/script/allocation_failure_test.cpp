// Every collected allocation of the script core may be refused (the heap's
// ceiling): each operation here runs once to count its allocations, then
// once with each of them refused in turn; it must answer its failure (null,
// false, undefined) or a whole result, and never touch what it did not get.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/memory/garbage_collector.h"
#include "core/script/object_ref.h"
#include "core/script/scope_link.h"
#include "core/script/script_function.h"
#include "script_test_runtime.h"

namespace vxm::test {
namespace {

class AllocationFailureTest : public ScriptTest {
 protected:
  void TearDown() override {
    FailCollectedAllocationsForTesting(0);
    ScriptTest::TearDown();
  }

  // Runs op with each of its allocations refused in turn; op answers
  // whether it gave a whole result (true) or its failure (false), and
  // check looks at a whole one. The unrefused run must succeed.
  void EachAllocationRefused(const char* what, const std::function<bool()>& op) {
    uint64_t before = CollectedAllocationsMade();
    ASSERT_TRUE(op()) << what << ": the unrefused run";
    uint64_t count = CollectedAllocationsMade() - before;
    ASSERT_GT(count, 0u) << what;
    // Either answer is fine for each refusal (a later step may do without
    // what an earlier one could not get), but some refusal must be answered.
    uint64_t failures = 0;
    for (uint64_t n = 1; n <= count; ++n) {
      FailCollectedAllocationsForTesting(n);
      if (!op()) ++failures;
      FailCollectedAllocationsForTesting(0);
    }
    EXPECT_GT(failures, 0u) << what;
  }
};

TEST_F(AllocationFailureTest, StringsObjectsAndScopesAnswerARefusal) {
  ScriptString* left = Str("left side").String();
  ScriptString* right = Str("right").String();
  EachAllocationRefused("concatenation", [&] {
    ScriptString* joined = ScriptString::Concat(gc(), left, right);
    if (joined == nullptr) return false;
    EXPECT_EQ(joined->length(), left->length() + right->length());
    return true;
  });
  EachAllocationRefused("a concatenation flattened", [&] {
    ScriptString* joined = ScriptString::Concat(gc(), left, right);
    return joined != nullptr && joined->Chars() != nullptr && joined->Chars()[0] == u'l';
  });
  EachAllocationRefused("a new string", [&] {
    static const uint16_t kUnits[] = {'a', 'b', 'c'};
    ScriptString* s = ScriptString::Make(gc(), kUnits, 3, false);
    return s != nullptr && s->length() == 3;
  });
  EachAllocationRefused("an object with an index of its names", [&] {
    ScriptObject* o = NewObject();
    if (o == nullptr) return false;
    bool all = true;
    for (int i = 0; i < 12; ++i) {
      std::string name = "p" + std::to_string(i);
      all = o->PutProperty(rt(), Name(name.c_str()), ScriptValue::InlineInt(i), 0) != nullptr && all;
    }
    return all;
  });
  EachAllocationRefused("a scope link and the object's reference", [&] {
    ScriptObject* o = NewObject();
    if (o == nullptr) return false;
    ScopeLink* link = PushScope(rt(), o, nullptr, 0, 0);
    return link != nullptr && link->objectRef() != nullptr && link->objectRef()->object() == o;
  });
  EachAllocationRefused("a boxed number", [&] {
    ScriptValue v;
    v.SetNumber(rt(), 0.25);
    return v.IsDouble() && v.DoubleValue() == 0.25;
  });
  EachAllocationRefused("a function object", [&] { return NewScriptFunction(rt()) != nullptr; });
}

}  // namespace
}  // namespace vxm::test
