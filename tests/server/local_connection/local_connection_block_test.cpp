// The shared block of local connections: its names area (markers,
// case-insensitive names, removal, a full area), its slot bounds, and a
// block damaged by another process read as empty instead of past its end.
#include "server/local_connection/local_connection_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vxm {
namespace {

class LocalConnectionBlockTest : public ::testing::Test {
 protected:
  void SetUp() override { block_.Initialise(); }
  // The names area as strings, up to its empty string.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    const char* at = reinterpret_cast<const char*>(bytes_.data() + kLocalConnectionNamesOffset);
    while (*at != 0) {
      out.emplace_back(at);
      at += out.back().size() + 1;
    }
    return out;
  }
  void WriteNames(const std::string& raw) {
    std::memcpy(bytes_.data() + kLocalConnectionNamesOffset, raw.data(), raw.size());
  }
  std::vector<uint8_t> bytes_ = std::vector<uint8_t>(kLocalConnectionBlockSize, 0xEE);
  LocalConnectionBlock block_{bytes_.data()};
};

TEST_F(LocalConnectionBlockTest, ANewBlockHasItsMarkerAnEmptySlotAndNoNames) {
  uint32_t words[4];
  std::memcpy(words, bytes_.data(), sizeof words);
  EXPECT_EQ(words[0], 1u);
  EXPECT_EQ(words[1], 1u);
  EXPECT_EQ(words[2], 0u);
  EXPECT_EQ(words[3], 0u);
  EXPECT_EQ(bytes_[kLocalConnectionNamesOffset], 0);
  EXPECT_TRUE(Names().empty());
}

TEST_F(LocalConnectionBlockTest, NamesAreAddedWithTheirMarkerAndCompareWithoutCase) {
  ASSERT_TRUE(block_.AddName("abc"));
  EXPECT_FALSE(block_.AddName("Abc"));
  ASSERT_TRUE(block_.AddName("example.com:chat"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"abc", "::3", "example.com:chat", "::3"}));
  EXPECT_EQ(block_.NameVersion("ABC"), 3);
  EXPECT_EQ(block_.NameVersion("other"), 0);
  // A marker is never taken for a name.
  EXPECT_FALSE(block_.HasName("::3"));
  EXPECT_FALSE(block_.AddName(""));
}

TEST_F(LocalConnectionBlockTest, VersionsComeFromTheMarkerThatFollows) {
  struct Case {
    const char* raw;  // the names area as other players left it
    size_t size;
    const char* name;
    int version;
  };
  const Case cases[] = {
      {"old\0new\0::2\0", 13, "old", 1},  // no marker: version 1
      {"old\0new\0::2\0", 13, "new", 2},
      {"a\0::7\0", 7, "A", 7},
      {"a\0::\0", 6, "a", 1},   // a marker without its digit
      {"a\0::x\0", 7, "a", 1},  // or with something else
      {"a\0::3\0", 7, "b", 0},
  };
  for (const Case& c : cases) {
    block_.Initialise();
    std::string raw(c.raw, c.size);
    raw += '\0';
    WriteNames(raw);
    EXPECT_EQ(block_.NameVersion(c.name), c.version) << c.name;
  }
}

TEST_F(LocalConnectionBlockTest, RemovingANameTakesItsMarkerAndKeepsTheRest) {
  struct Case {
    std::string raw;
    const char* name;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {std::string("a\0::3\0b\0::3\0\0", 13), "A", {"b", "::3"}},
      {std::string("a\0b\0::3\0\0", 9), "a", {"b", "::3"}},      // version 1: the name alone goes
      {std::string("a\0::3\0b\0::3\0\0", 13), "b", {"a", "::3"}},
      {std::string("a\0::12\0c\0\0", 10), "a", {"c"}},          // a longer marker goes whole
  };
  for (const Case& c : cases) {
    block_.Initialise();
    WriteNames(c.raw);
    EXPECT_TRUE(block_.RemoveName(c.name)) << c.name;
    EXPECT_EQ(Names(), c.left) << c.name;
    EXPECT_FALSE(block_.RemoveName(c.name));
  }
}

TEST_F(LocalConnectionBlockTest, AFullNamesAreaRefusesTheNextName) {
  int added = 0;
  while (block_.AddName(("name" + std::to_string(added)).c_str())) ++added;
  // Every entry of "nameN" plus its marker; the area's last byte stays its end.
  EXPECT_GT(added, 1000);
  EXPECT_EQ(block_.NameVersion(("name" + std::to_string(added - 1)).c_str()), 3);
  EXPECT_TRUE(block_.RemoveName("name0"));
  EXPECT_TRUE(block_.AddName("nameX"));
}

TEST_F(LocalConnectionBlockTest, TheSlotTakesAtMostItsSize) {
  std::vector<uint8_t> message(kLocalConnectionSlotSize, 7);
  EXPECT_TRUE(block_.PutMessage(55, message.data(), message.size()));
  EXPECT_EQ(block_.length(), kLocalConnectionSlotSize);
  EXPECT_EQ(block_.tick(), 55u);
  message.push_back(7);
  EXPECT_FALSE(block_.PutMessage(56, message.data(), message.size()));
  EXPECT_EQ(block_.tick(), 55u);
  block_.EmptySlot();
  EXPECT_EQ(block_.length(), 0u);
}

TEST_F(LocalConnectionBlockTest, ADamagedBlockReadsAsEmptyAndIsMended) {
  // A length past the slot and a names area without its end.
  const uint32_t badLength = 0xFFFFFFF0u;
  std::memcpy(bytes_.data() + 12, &badLength, 4);
  std::memset(bytes_.data() + kLocalConnectionNamesOffset, 'A', kLocalConnectionNamesSize);
  EXPECT_EQ(block_.length(), 0u);
  EXPECT_FALSE(block_.HasName("AAAA"));
  EXPECT_EQ(block_.NameVersion("AAAA"), 0);
  EXPECT_FALSE(block_.AddName("new"));
  EXPECT_FALSE(block_.RemoveName("AAAA"));
  EXPECT_TRUE(block_.Repair());
  EXPECT_FALSE(block_.Repair());
  EXPECT_TRUE(Names().empty());
  EXPECT_TRUE(block_.AddName("new"));
}

TEST_F(LocalConnectionBlockTest, ANameWhoseMarkerRunsToTheEndIsNotRemoved) {
  // "a", then a marker that fills the rest of the area with no NUL.
  std::string raw("a\0::", 4);
  raw += std::string(kLocalConnectionNamesSize - raw.size(), '3');
  WriteNames(raw);
  EXPECT_FALSE(block_.RemoveName("a"));
  EXPECT_EQ(bytes_[kLocalConnectionNamesOffset], 'a');
}

}  // namespace
}  // namespace vxm
