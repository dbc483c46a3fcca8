/*
 * Checks the parsers that take script paths, level names, URLs and underscore property names
 * apart, then the reference-counting slot and the load record that uses one. The parser tests
 * compare literal texts with expected offsets, numbers or strings, where -1 or null usually stands
 * for no match. Variable separators also depend on the runtime's mode and version, which the
 * Separator helper sets before each search.
 */
#include "core/script/name_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/script/load_record.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/ref_ptr.h"
#include "script_test_runtime.h"

namespace vxm::test {
namespace {

// Widens byte by byte, which is correct UTF-16 for ASCII text only.
std::u16string W(const char* s) { return std::u16string(s, s + std::strlen(s)); }
// Borrows the string's buffer, so the string must outlive the pointer. A temporary, as in
// U(W("/a/b")), lasts until the end of the full expression.
const uint16_t* U(const std::u16string& s) { return reinterpret_cast<const uint16_t*>(s.c_str()); }

class NamePathTest : public ScriptTest {
 protected:
  // The offset of the separator or -1.
  int Separator(const char* text, bool oldMode, int target = 6) {
    rt().oldMovieMode = oldMode;
    rt().setTargetVersion(target);
    const char* p = FindVariableSeparator(rt(), text);
    return p == nullptr ? -1 : int(p - text);
  }
};

TEST_F(NamePathTest, VariableSeparators) {
  // Old mode accepts the dot at offset 7 because a scroll name follows it. MAXSCROLL matches in
  // capitals at version 6 but not at 7, where no separator is left.
  EXPECT_EQ(Separator("_root.a.scroll", true), 7);
  EXPECT_EQ(Separator("_root.a.MAXSCROLL", true, 6), 7);
  EXPECT_EQ(Separator("_root.a.MAXSCROLL", true, 7), -1);
  // Old mode passes over the dot before c and takes the colon at 2; otherwise the dot further
  // right, at 4, wins.
  EXPECT_EQ(Separator("/a:b.c", true), 2);
  EXPECT_EQ(Separator("/a:b.c", false), 4);
  EXPECT_EQ(Separator("plain", false), -1);
  EXPECT_EQ(Separator("", false), -1);
}

TEST_F(NamePathTest, LevelPrefixes) {
  struct Case {
    const char* text;
    bool lenient;
    bool caseSensitive;
    int32_t level;
  };
  // Strict parsing lets one closing slash or a dropped fraction follow the number (1.5 gives 1),
  // while a second dot or letters spoil the match. Lenient parsing ignores the rest, so
  // _level12abc gives 12. A bare prefix means level 0.
  const Case cases[] = {
      {"_level2", false, false, 2},    {"_LEVEL2", false, false, 2},
      {"_LEVEL2", false, true, -1},    {"_level2/", false, false, 2},
      {"_level2/x", false, false, -1}, {"_level2/x", true, false, 2},
      {"_level1.5", false, false, 1},  {"_level1.5.5", false, false, -1},
      {"_level", false, false, 0},     {"_vexil7", false, false, 7},
      {"_level-3", false, false, -3},  {"level2", true, false, -1},
      {"_level12abc", false, false, -1}, {"_level12abc", true, false, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseLevelPrefix(c.text, c.lenient, c.caseSensitive), c.level) << c.text;
    std::u16string wide = W(c.text);
    EXPECT_EQ(ParseLevelPrefixWide(U(wide), c.lenient, c.caseSensitive), c.level) << c.text;
  }
  EXPECT_EQ(ParseLevelPrefix(nullptr, true, false), -1);
}

TEST_F(NamePathTest, UrlSchemes) {
  struct Case {
    const char* url;
    const char* scheme;
  };
  // Text without a valid scheme falls back to "http:". A plus sign is allowed in a scheme, but the
  // digit in a1:b and the dot in a.b:c are not.
  const Case cases[] = {{"https://a", "https:"}, {"c:\\dir", "c:"}, {"a1:b", "http:"},
                        {"index.html", "http:"}, {"svn+ssh://x", "svn+ssh:"},
                        {"a.b:c", "http:"}};
  for (const Case& c : cases) {
    char* s = GetUrlScheme(c.url);
    EXPECT_STREQ(s, c.scheme) << c.url;
    // The caller owns the returned string. The check above is an EXPECT, so this line is reached
    // even after a mismatch.
    MemFree(s);
  }
  SchemeList list;
  EXPECT_STREQ(list.schemes[0], "http://");
  EXPECT_STREQ(list.schemes[3], "rtmp://");
  // The null after the fourth scheme marks the end of the list.
  EXPECT_EQ(list.schemes[4], nullptr);
}

TEST_F(NamePathTest, SlashPathsQualitiesAndPropertyNames) {
  EXPECT_TRUE(IsSlashPath(U(W("/a/b"))));
  EXPECT_FALSE(IsSlashPath(U(W("a"))));
  EXPECT_FALSE(IsSlashPath(U(W("/a:b"))));
  EXPECT_FALSE(IsSlashPath(U(W("/a.b"))));
  EXPECT_STREQ(GetQualityName(0, false), "LOW");
  EXPECT_STREQ(GetQualityName(2, false), "HIGH");
  EXPECT_STREQ(GetQualityName(2, true), "BEST");
  EXPECT_EQ(GetQualityName(3, false), nullptr);
  EXPECT_EQ(GetUnderscorePropertyIndex(Name("_x")), 0);
  EXPECT_EQ(GetUnderscorePropertyIndex(Name("_YMouse")), 21);
  EXPECT_EQ(GetUnderscorePropertyIndex(Name("_alpha")), 6);
  // The whole name has to match: _x followed by another letter is no property.
  EXPECT_EQ(GetUnderscorePropertyIndex(Name("_xx")), -1);
  EXPECT_EQ(GetUnderscorePropertyIndex(Name("x")), -1);
  EXPECT_EQ(GetUnderscorePropertyIndex(Int(3)), -1);
  const char* a = "x;y";
  // Returns the last place where either character occurs: x is at 0 and the semicolon at 1, so the
  // result is a + 1.
  EXPECT_EQ(StrRFindEither(';', 'x', a), a + 1);
  EXPECT_EQ(StrRFindEither(';', 'q', ""), nullptr);
}

TEST_F(NamePathTest, CountedSlots) {
  ScriptObject* o = NewObject();
  RefPtr slot;
  RefPtr::Assign(&slot, o);
  EXPECT_EQ(o->refCount(), 1u);
  // Assigning the object the slot already holds at count 1 lists it and
  // leaves the count at 1.
  RefPtr::Assign(&slot, o);
  EXPECT_EQ(o->refCount(), 1u);
  EXPECT_TRUE(o->listed());
  // Cleared so that the listing seen after Release can come only from the count reaching 0.
  o->ClearListed();
  RefPtr::Release(&slot);
  EXPECT_EQ(o->refCount(), 0u);
  EXPECT_TRUE(o->listed());
  // Release gives up the count but leaves the pointer in the slot; assigning null is what empties
  // it.
  EXPECT_EQ(slot.get(), o);

  ScriptObject* busy = NewObject();
  // Brings the count to the largest 16-bit value. The Assign below must not wrap it to 0; the
  // object is sticky by then, and Release no longer lowers the count.
  for (int i = 0; i < 65535; ++i) busy->AddRef();
  RefPtr other;
  RefPtr::Assign(&other, busy);
  EXPECT_EQ(busy->refCount(), 65535u);
  EXPECT_TRUE(busy->sticky());
  RefPtr::Release(&other);
  EXPECT_EQ(busy->refCount(), 65535u);
  RefPtr::Assign(&other, nullptr);
  EXPECT_EQ(other.get(), nullptr);
}

TEST_F(NamePathTest, LoadRecordKeepsItsUrlAndReference) {
  auto* record = new LoadRecord(gc());
  EXPECT_EQ(record->flags[0], 0);
  EXPECT_EQ(record->GetUrl().Length(), 0u);
  // "a.vxm" with its terminator takes 6 of the 8 bytes. After SetUrl the test neither uses nor
  // frees this buffer.
  char* temp = static_cast<char*>(MemAlloc(8));
  std::strcpy(temp, "a.vxm");
  record->SetUrl(temp);
  StringBuffer copy = record->GetUrl();
  EXPECT_STREQ(copy.Data(), "a.vxm");
  ScriptObject* o = NewScriptObject(rt(), 4);
  RefPtr::Assign(&record->ref, o);
  Put(o, "kept", Int(1));
  gc()->Collect();
  // Reads through the record's slot instead of o, so both the slot and the object's contents have
  // to survive the collection.
  EXPECT_EQ(Get(static_cast<ScriptObject*>(record->ref.get()), "kept").IntValue(), 1);
  delete record;
}

}  // namespace
}  // namespace vxm::test
