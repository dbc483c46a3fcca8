// The native table: every table number once, and which tables still wait
// for their natives (a class author removes the number when its dispatcher
// lands).
#include <set>

#include <gtest/gtest.h>

#include "builtins/language/native_dispatchers.h"
#include "builtins/language/native_table.h"

namespace vxm::test {
namespace {

// Tables whose dispatcher is still UnbuiltNatives: every method undefined.
const std::set<uint32_t> kUnbuiltTables = {};

TEST(NativeTableTest, EveryTableNumberOccursOnceWithADispatcher) {
  std::set<uint32_t> seen;
  for (const NativeTableEntry& e : kNativeTable) {
    EXPECT_TRUE(seen.insert(e.table).second) << e.table;
    EXPECT_NE(e.dispatcher, nullptr) << e.table;
    EXPECT_EQ(FindNativeDispatcher(e.table), e.dispatcher);
  }
  EXPECT_EQ(seen.size(), 67u);
  for (uint32_t missing : {0u, 6u, 1021u, 2103u, 4000u}) EXPECT_EQ(FindNativeDispatcher(missing), nullptr);
}

TEST(NativeTableTest, TheUnbuiltListMatchesTheTable) {
  for (const NativeTableEntry& e : kNativeTable) {
    EXPECT_EQ(e.dispatcher == &UnbuiltNatives, kUnbuiltTables.count(e.table) == 1) << e.table;
  }
}

TEST(NativeTableTest, TheBindingAndUnboundTablesHaveTheirDispatchers) {
  EXPECT_EQ(FindNativeDispatcher(1), &XSSetPropFlags);
  EXPECT_EQ(FindNativeDispatcher(2), &LibraryScriptNative);
  EXPECT_EQ(FindNativeDispatcher(3), &ConversionNatives);
  EXPECT_EQ(FindNativeDispatcher(4), &XSSetNative);
  EXPECT_EQ(FindNativeDispatcher(102), &StringCaseNatives);
  EXPECT_EQ(FindNativeDispatcher(2341), &LocalPortNatives);
  EXPECT_EQ(FindNativeDispatcher(400), &XmlSocketNatives);
  EXPECT_EQ(FindNativeDispatcher(2150), FindNativeDispatcher(2151));
}

}  // namespace
}  // namespace vxm::test
