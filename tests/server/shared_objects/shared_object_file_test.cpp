// The shared-object file image byte by byte, values of every kind read back,
// older versions, names, and damaged files that must load nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/prop_entry.h"
#include "server/shared_objects/shared_object_file.h"
#include "tests/server/amf_serializer_fixture.h"

namespace vxm {
namespace {

// Image turns a data object into file bytes and Load reads such bytes into another data object.
// The tests compare the bytes with hand-written ones, or damage them before reading them back.
class SharedObjectFileTest : public AmfSerializerTest {
 protected:
  Bytes Image(const char* name, ScriptObject* data, bool* empty = nullptr, const std::string& longPath = "") {
    SharedObjectFileInfo info;
    info.name = name;
    info.longRelativePath = longPath;
    Bytes out;
    bool isEmpty = false;
    // EXPECT and not ASSERT, because googletest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(WriteSharedObjectImage(rt(), nullptr, info, data, &out, &isEmpty));
    if (empty != nullptr) *empty = isEmpty;
    return out;
  }
  // Only the result code and the contents of data matter to these tests, so the file info and the
  // changed flag are dropped.
  SharedObjectReadResult Load(const Bytes& bytes, const char* name, ScriptObject* data) {
    SharedObjectFileInfo info;
    bool changed = false;
    return ReadSharedObjectImage(rt(), nullptr, bytes.data(), bytes.size(), name, data, &info, &changed);
  }
  // Shows that a failed load left nothing behind. Free slots are skipped, since they hold no
  // member.
  int Count(ScriptObject* o) {
    int n = 0;
    PropIterator it;
    it.Init(o, false);
    while (PropEntry* e = it.Next()) n += e->IsFree() ? 0 : 1;
    return n;
  }
};

TEST_F(SharedObjectFileTest, EmptyObjectIsTheShortestImage) {
  bool empty = false;
  const Bytes image = Image("a", NewObject(kClassSharedObjectData), &empty);
  // The length 0x11 = 17 counts what follows the six-byte tag header: signature 4, version 2,
  // header word 4, name length 2, name 1 and four zero bytes. The whole image is therefore 23
  // bytes, a size LongPathRecordFollowsTheData relies on.
  const Bytes expected = {0x00, 0xBF, 0, 0, 0, 0x11, 'R', 'V', 'S', 'O', 0x00, 0x04, 0, 0, 0, 0,
                          0x00, 0x01, 'a', 0, 0, 0, 0};
  EXPECT_EQ(image, expected);
  EXPECT_TRUE(empty);
}

TEST_F(SharedObjectFileTest, PairsAreNameValueAndSyncByte) {
  ScriptObject* data = NewObject(kClassSharedObjectData);
  Put(data, "n", Num(1));
  Put(data, "s", Str("hi"));
  // A member hidden from enumeration is not saved, so the bytes below hold only "n" and "s".
  Put(data, "hidden", Num(2), kAttrDontEnum);
  // Starts as true so that the false expected at the end must come from the writer.
  bool empty = true;
  const Bytes image = Image("so", data, &empty);
  // The length 0x28 = 40 is 18 bytes up to the pairs, 13 for "n" (name 3, marker 1, double 8, sync
  // byte 1) and 9 for "s" (name 3, marker 1, text length 2, text 2, sync byte 1). Numbers are
  // big-endian doubles, so 1 begins with 3F F0.
  const Bytes expected = {0x00, 0xBF, 0, 0, 0, 0x28, 'R', 'V', 'S', 'O', 0x00, 0x04, 0, 0, 0, 0,
                          0x00, 0x02, 's', 'o', 0, 0, 0, 0,
                          0x00, 0x01, 'n', 0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0x00,
                          0x00, 0x01, 's', 0x02, 0x00, 0x02, 'h', 'i', 0x00};
  EXPECT_EQ(image, expected);
  EXPECT_FALSE(empty);
}

TEST_F(SharedObjectFileTest, LongPathRecordFollowsTheData) {
  const Bytes image = Image("a", NewObject(kClassSharedObjectData), nullptr, "d/x.sol");
  // The 23 bytes of the empty image, then a tag header of 6, a text length of 2 and the 7
  // characters of the path. The second tag's length is 9 because it counts the text length too.
  ASSERT_EQ(image.size(), 23u + 6 + 2 + 7);
  const Bytes tail(image.begin() + 23, image.end());
  const Bytes expected = {0x00, 0xFF, 0, 0, 0, 9, 0, 7, 'd', '/', 'x', '.', 's', 'o', 'l'};
  EXPECT_EQ(tail, expected);
  ScriptObject* data = NewObject(kClassSharedObjectData);
  // The file is now longer than its first tag says, and the reader must accept that. Only a tag
  // longer than the file is an error.
  EXPECT_EQ(Load(image, "a", data), kSharedObjectRead);
}

TEST_F(SharedObjectFileTest, EveryValueKindComesBack) {
  ScriptObject* data = NewObject(kClassSharedObjectData);
  ScriptObject* inner = NewObject();
  Put(inner, "deep", Str("down"));
  // This makes a cycle, so the writer has to refer back to objects it has already written.
  // Following every object afresh would never end.
  Put(inner, "up", Obj(data));  // a reference to the data object itself
  ScriptObject* list = NewObject(kClassArray);
  list->SetElementByIndex(rt(), 0, Num(7));
  list->SetElementByIndex(rt(), 1, Str("x"));
  Put(data, "num", Num(-2.5));
  Put(data, "yes", ScriptValue::Bool(true));
  Put(data, "no", ScriptValue::Bool(false));
  // The last letter takes two bytes in UTF-8, so a length counted in characters would cut the text
  // short.
  Put(data, "text", Str("caf\xC3\xA9"));
  // More than the 65535 bytes a two-byte length can express, so the long string form is needed.
  Put(data, "long", Str(std::string(70000, 'L')));
  Put(data, "nothing", ScriptValue::Null());
  Put(data, "undef", ScriptValue::Undefined());
  Put(data, "inner", Obj(inner));
  // The same object under a second name. After reading, both names must lead to one object and not
  // to two equal copies.
  Put(data, "again", Obj(inner));
  Put(data, "list", Obj(list));
  const Bytes image = Image("kinds", data);

  ScriptObject* back = NewObject(kClassSharedObjectData);
  ASSERT_EQ(Load(image, "kinds", back), kSharedObjectRead);
  EXPECT_EQ(Get(back, "num").NumberValue(), -2.5);
  EXPECT_TRUE(Get(back, "yes").BoolValue());
  EXPECT_FALSE(Get(back, "no").BoolValue());
  EXPECT_EQ(Text(Get(back, "text")), "caf\xC3\xA9");
  EXPECT_EQ(Text(Get(back, "long")), std::string(70000, 'L'));
  EXPECT_TRUE(Get(back, "nothing").IsNull());
  EXPECT_TRUE(Get(back, "undef").IsUndefined());
  ASSERT_TRUE(Get(back, "inner").IsObject());
  ScriptObject* innerBack = Get(back, "inner").Object();
  EXPECT_EQ(Text(Get(innerBack, "deep")), "down");
  EXPECT_EQ(Get(back, "again").Object(), innerBack);
  ASSERT_TRUE(Get(innerBack, "up").IsObject());
  // The reference leads to the very object given to Load, so the reader has to count that object
  // as the first one of the file.
  EXPECT_EQ(Get(innerBack, "up").Object(), back);
  ScriptObject* listBack = Get(back, "list").Object();
  ASSERT_NE(listBack, nullptr);
  EXPECT_EQ(listBack->classCode(), kClassArray);
  EXPECT_EQ(listBack->GetLength(rt()), 2);
  // All ten members are there, and the count includes "undef", which was saved as a member with an
  // undefined value.
  EXPECT_EQ(Count(back), 10);
}

TEST_F(SharedObjectFileTest, OlderVersionsHaveNoHeaderWord) {
  for (uint8_t version : {2, 3}) {
    // The name follows the version directly, four bytes earlier than in version 4. The length 0x13
    // = 19 is signature 4, version 2, name 3, four zero bytes and a pair of 6: name 3, boolean
    // marker and value 2, sync byte 1.
    const Bytes image = {0x00, 0xBF, 0, 0, 0, 0x13, 'R', 'V', 'S', 'O', 0x00, version, 0x00, 0x01, 'a',
                         0, 0, 0, 0, 0x00, 0x01, 'n', 0x01, 0x01, 0x00};
    ScriptObject* data = NewObject(kClassSharedObjectData);
    EXPECT_EQ(Load(image, "a", data), kSharedObjectRead) << int(version);
    EXPECT_TRUE(Get(data, "n").BoolValue());
  }
}

TEST_F(SharedObjectFileTest, NameMatchesWithoutCase) {
  ScriptObject* data = NewObject(kClassSharedObjectData);
  Put(data, "n", Num(3));
  const Bytes image = Image("Score", data);
  ScriptObject* same = NewObject(kClassSharedObjectData);
  EXPECT_EQ(Load(image, "sCORE", same), kSharedObjectRead);
  EXPECT_EQ(Get(same, "n").NumberValue(), 3);
  ScriptObject* other = NewObject(kClassSharedObjectData);
  // A longer name that merely begins with the saved one is no match. The file itself is sound, so
  // the result differs from the one for damaged files, and nothing is stored.
  EXPECT_EQ(Load(image, "Scores", other), kSharedObjectOtherName);
  EXPECT_EQ(Count(other), 0);
}

TEST_F(SharedObjectFileTest, DamagedFilesLoadNothing) {
  ScriptObject* data = NewObject(kClassSharedObjectData);
  Put(data, "a", Num(1));
  Put(data, "b", Str("two"));
  ScriptObject* inner = NewObject();
  Put(inner, "c", Num(3));
  Put(data, "o", Obj(inner));
  const Bytes image = Image("d", data);
  // Cut at every length: the tag's length no longer fits.
  for (size_t n = 0; n < image.size(); ++n) {
    // A fresh object for every cut, so that members left by one load could not be taken for those
    // of another.
    ScriptObject* back = NewObject(kClassSharedObjectData);
    Bytes cut(image.begin(), image.begin() + long(n));
    EXPECT_EQ(Load(cut, "d", back), kSharedObjectNotAFile) << n;
    EXPECT_EQ(Count(back), 0) << n;
  }
  struct Damage {
    size_t offset;
    uint8_t value;
    SharedObjectReadResult result;
  };
  // The offsets follow from the one-letter name "d": tag length at 2, signature at 6, version at
  // 10, name length at 16, first pair at 23. That pair's name "a" is at 25 and its value marker at
  // 26. Another name or another first member would move the later ones.
  const Damage damages[] = {
      {0, 0x01, kSharedObjectNotAFile},   // another tag code
      {2, 0x7F, kSharedObjectNotAFile},   // a body longer than the file
      {6, 'X', kSharedObjectNotAFile},    // signature
      {11, 5, kSharedObjectNotAFile},     // version
      {11, 1, kSharedObjectNotAFile},
      {17, 0xFF, kSharedObjectNotAFile},  // a name longer than the tag
      {26, 0x42, kSharedObjectNotAFile},  // a value marker that is no marker
      {23, 0xFF, kSharedObjectNotAFile},  // a pair name longer than the tag
  };
  for (const Damage& d : damages) {
    Bytes bad = image;
    bad[d.offset] = d.value;
    ScriptObject* back = NewObject(kClassSharedObjectData);
    EXPECT_EQ(Load(bad, "d", back), d.result) << d.offset;
    EXPECT_EQ(Count(back), 0) << d.offset;
  }
  // A body shorter than its pairs ends the pairs early, not out of bounds.
  Bytes shortBody = image;
  // Byte 5 is the lowest byte of the tag length, so the tag now ends four bytes early, inside the
  // last pair. The pairs before it are whole, yet none of them may remain in the object.
  shortBody[5] = uint8_t(shortBody[5] - 4);
  ScriptObject* back = NewObject(kClassSharedObjectData);
  EXPECT_EQ(Load(shortBody, "d", back), kSharedObjectNotAFile);
  EXPECT_EQ(Count(back), 0);
}

TEST_F(SharedObjectFileTest, OversizedFileIsNotRead) {
  // One byte more than the largest size allowed, in a real buffer, so that the size given to the
  // reader is true.
  Bytes huge(kMaxSharedObjectFileBytes + 1, 0);
  ScriptObject* back = NewObject(kClassSharedObjectData);
  EXPECT_EQ(Load(huge, "d", back), kSharedObjectNotAFile);
}

}  // namespace
}  // namespace vxm
