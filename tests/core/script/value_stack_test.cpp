/*
 * Tests the value stack and the constant pools that bytecode reads its names from. The stack is a
 * collector root over its whole array, so it keeps its values alive, and slots it has left must
 * read undefined. Pools are built from raw bytes: GetConstantPool gives the same pool again for
 * the same place in a movie, while ReadPool parses the bytes directly and has to cope with ones
 * that are cut short.
 */
#include "core/script/value_stack.h"

#include <gtest/gtest.h>

#include "core/bytecode/action_format.h"
#include "core/bytecode/constant_pool.h"
#include "core/script/name_map.h"
#include "core/script/script_function.h"
#include "script_test_runtime.h"
#include "tools/lib/action_assembler.h"

namespace vxm::test {
namespace {

using ValueStackTest = ScriptTest;

TEST_F(ValueStackTest, GrowsByDoublingAndKeepsVacatedSlotsUndefined) {
  ValueStack stack(gc());
  EXPECT_EQ(stack.capacity(), 0u);
  // The first 128 pushes exactly fill the first allocation, so push 129 is the one that doubles it
  // to 256.
  for (int i = 0; i < 128; ++i) ASSERT_TRUE(stack.Push(Int(i)));
  EXPECT_EQ(stack.capacity(), 128u);
  ASSERT_TRUE(stack.Push(Int(128)));
  EXPECT_EQ(stack.capacity(), 256u);
  EXPECT_EQ(stack.count(), 129u);
  // At() counts from the top: At(0) is the last push, 128, and At(128) is the first, 0.
  for (uint32_t d = 0; d < 129; ++d) EXPECT_EQ(stack.At(d).IntValue(), int32_t(128 - d));
  // The root range covers the whole array, and vacated slots read undefined.
  EXPECT_EQ(stack.size(), 256 * sizeof(ScriptValue));
  // Taken after the last growth, because growing may move the array and leave this pointer stale.
  const auto* slots = reinterpret_cast<const ScriptValue*>(stack.start());
  EXPECT_EQ(stack.Pop().IntValue(), 128);
  // The root covers unused slots too, so a popped value left behind would stay reachable.
  EXPECT_TRUE(slots[128].IsUndefined());
  stack.Truncate(3);
  EXPECT_EQ(stack.count(), 3u);
  for (uint32_t i = 3; i < 256; ++i) EXPECT_TRUE(slots[i].IsUndefined()) << i;
  EXPECT_EQ(stack.capacity(), 256u);  // never shrinks
}

TEST_F(ValueStackTest, EmptyStackReadsUndefined) {
  ValueStack stack(gc());
  EXPECT_TRUE(stack.Pop().IsUndefined());
  EXPECT_TRUE(stack.Peek().IsUndefined());
  // The count is unsigned, so dropping from an empty stack must leave it at 0 and not wrap; the
  // push below then lands in the first slot.
  stack.Drop();
  EXPECT_EQ(stack.count(), 0u);
  ASSERT_TRUE(stack.Push(Int(1)));
  EXPECT_EQ(stack.Peek().IntValue(), 1);
  EXPECT_EQ(stack.count(), 1u);
  EXPECT_TRUE(stack.At(1).IsUndefined());
}

TEST_F(ValueStackTest, StackKeepsItsValuesAliveAcrossCollections) {
  ValueStack stack(gc());
  // Made with NewScriptObject and not NewObject(), which would pin it and hide a stack that fails
  // to keep its values.
  ASSERT_TRUE(stack.Push(ObjValue(NewScriptObject(rt(), 4))));
  Put(stack.Peek().Object(), "k", Int(7));
  for (int i = 0; i < 3; ++i) gc()->Collect();
  ASSERT_TRUE(stack.Peek().IsObject());
  EXPECT_EQ(Get(stack.Peek().Object(), "k").IntValue(), 7);
}

class ConstantPoolTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // The cache pointer is registered as a root so that cached pools survive collections. This
    // needs the collector, so the base SetUp runs first, and TearDown removes the root before the
    // collector goes.
    cacheRoot_ = new GcRoot(gc(), &cache_, sizeof(cache_));
  }
  void TearDown() override {
    delete cacheRoot_;
    ScriptTest::TearDown();
  }
  NameMap* cache_ = nullptr;
  GcRoot* cacheRoot_ = nullptr;
};

TEST_F(ConstantPoolTest, SameRecordOfAMovieGivesTheSamePool) {
  tools::Bytes block = tools::ActionAssembler().ConstantPool({"alpha", "beta"}).End().Finish();
  MovieCode movie{block.data(), uint32_t(block.size()), nullptr};
  // Skips the record's code byte and its two-byte length. What remains runs to the end of the
  // block, not just to the end of this record.
  const uint8_t* bytes = block.data() + 3;
  uint32_t rest = uint32_t(block.size() - 3);
  ConstantPool* first = GetConstantPool(rt(), &movie, &cache_, bytes, rest, 7);
  ASSERT_NE(first, nullptr);
  // A collection in between shows that the cache itself keeps the pool alive.
  gc()->Collect();
  ConstantPool* second = GetConstantPool(rt(), &movie, &cache_, bytes, rest, 7);
  EXPECT_EQ(first, second);
  ASSERT_EQ(first->count(), 2u);
  EXPECT_EQ(first->At(0).word, rt().InternNarrow("alpha", 7).word);
  EXPECT_EQ(first->At(1).word, rt().InternNarrow("beta", 7).word);
  // An index at or past the count reads as undefined.
  EXPECT_TRUE(first->At(2).IsUndefined());
  // Bytes outside the movie are read again each time.
  ConstantPool* outside = GetConstantPool(rt(), nullptr, &cache_, bytes, rest, 7);
  ASSERT_NE(outside, nullptr);
  EXPECT_NE(outside, first);
}

TEST_F(ConstantPoolTest, PoolsReadWithinTheBlockNotTheOperandLength) {
  struct Case {
    tools::Bytes bytes;  // from the byte after the length field
    uint32_t count;
    int defined;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{0x02}, 0, 0},
      {{0x02, 0x00, 'a', 0, 'b', 0}, 2, 2},
      {{0x03, 0x00, 'a', 0, 'b'}, 3, 1},  // a string left open ends the pool
      {{0xFF, 0xFF, 'x', 0}, 65535, 1},   // a huge count stays within the block
  };
  for (const Case& c : cases) {
    // A copy of exactly the right size, so that a memory checker can notice a read past the last
    // byte.
    std::vector<uint8_t> exact(c.bytes);
    ConstantPool* pool = ReadPool(rt(), exact.data(), uint32_t(exact.size()), 6);
    ASSERT_NE(pool, nullptr);
    // The count is the one declared in the first two bytes, low byte first, even when fewer
    // strings follow. With 03 00 'a' 0 'b' the pool has 3 entries, but only "a" is complete, so
    // the other two stay undefined. A single byte cannot hold a count and gives 0.
    EXPECT_EQ(pool->count(), c.count);
    int defined = 0;
    for (uint32_t i = 0; i < pool->count(); ++i) defined += pool->At(i).IsUndefined() ? 0 : 1;
    EXPECT_EQ(defined, c.defined);
  }
}

}  // namespace
}  // namespace vxm::test
