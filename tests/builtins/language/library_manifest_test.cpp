// After the global set-up every row of the generated manifest holds: the
// bindings, their native indices and attributes, shared objects, the names
// that must be gone.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "builtins/language/library_inflate.h"
#include "builtins/language/library_movie.h"
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/native_table.h"
#include "core/script/accessors.h"
#include "core/script/script_string.h"
#include "library_fixture.h"

namespace vxm::test {
namespace {

class LibraryManifestTest : public LibraryTest {
 protected:
  // The function object a value holds, or null.
  static ScriptObject* Function(ScriptValue v) {
    return v.IsObject() && v.Object()->IsFunction() ? v.Object() : nullptr;
  }
  // Whether v is the native function of (table, index).
  static bool IsNative(ScriptValue v, uint32_t table, uint32_t index) {
    // Compares dispatcher and index without calling the function. An unknown table looks up as
    // null, and a script function has a null dispatcher too, so a match means something only when
    // the table is known.
    ScriptObject* f = Function(v);
    return f != nullptr && f->rare().dispatcher == FindNativeDispatcher(table) && f->rare().nativeData == index;
  }
  static bool IsQueriedCapability(const char* name) {
    for (const char* queried : {"screenResolutionX", "screenResolutionY", "hasAccessibility"}) {
      if (std::strcmp(name, queried) == 0) return true;
    }
    return false;
  }
  // A row of the global object has an empty path, so its label is the bare name without a leading
  // dot.
  std::string Where(const LibraryManifestEntry& row) {
    return std::string(row.object) + (row.object[0] != '\0' ? "." : "") + row.name;
  }
  // The form of the literal picks the check: quoted text, true or false, null, and otherwise a
  // number. A row with no literal falls through to the number branch, where strtod turns the empty
  // text into 0. A failed ASSERT leaves just this helper, and the caller goes on with the row.
  void CheckValue(const LibraryManifestEntry& row, ScriptValue v) {
    std::string literal = row.value != nullptr ? row.value : "";
    if (literal.size() >= 2 && literal.front() == '"') {
      char* text = ValueToCString(p(), v);
      ASSERT_NE(text, nullptr);
      // ValueToCString also turns numbers into text, so equal text alone would let the number 12
      // pass for "12".
      EXPECT_TRUE(v.IsStringOrName());
      EXPECT_EQ(std::string(text), literal.substr(1, literal.size() - 2));
      MemFree(text);
    } else if (literal == "true" || literal == "false") {
      EXPECT_TRUE(v.TypeCode() == kTypeBool && v.BoolValue() == (literal == "true"));
    } else if (literal == "null") {
      EXPECT_TRUE(v.IsNull());
    } else {
      ASSERT_TRUE(v.IsNumber()) << literal;
      double expected = std::strtod(literal.c_str(), nullptr);
      // A number may be held as an int or a double; widening to double accepts both forms.
      double got = v.IsInt() ? v.IntValue() : v.DoubleValue();
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got));
      } else {
        EXPECT_EQ(got, expected);
      }
    }
  }
};

TEST_F(LibraryManifestTest, EveryRowOfTheManifestHoldsAfterTheSetUp) {
  ASSERT_NE(Global(), nullptr);
  // An empty or cut-down table would let the loop below pass without checking much.
  ASSERT_GT(kLibraryManifestSize, 500u);
  for (size_t i = 0; i < kLibraryManifestSize; ++i) {
    const LibraryManifestEntry& row = kLibraryManifest[i];
    SCOPED_TRACE(Where(row));
    ScriptObject* object = At(row.object);
    ASSERT_NE(object, nullptr) << "the object is missing";
    PropEntry* entry = Own(object, row.name);
    bool tableKnown = FindNativeDispatcher(row.table) != nullptr;
    // These rows must leave no property at all. An accessor of an unknown table belongs here,
    // while a native or constructor of an unknown table does leave a property, holding undefined,
    // which the switch checks.
    if (row.kind == kBindPending || row.kind == kBindAbsent || (row.kind == kBindAccessor && !tableKnown)) {
      EXPECT_EQ(entry, nullptr);
      continue;
    }
    ASSERT_NE(entry, nullptr);
    // The object model's own marks of accessor properties aside.
    EXPECT_EQ(entry->GetAttributes() & ~uint32_t{kAttrAccessor | kAttrAddProperty}, row.attributes);
    ScriptValue v = entry->value;
    switch (row.kind) {
      case kBindNative:
      case kBindConstructor:
        if (!tableKnown) {
          EXPECT_TRUE(v.IsUndefined());
          break;
        }
        EXPECT_TRUE(IsNative(v, row.table, row.index));
        if (row.kind == kBindConstructor) {
          // (Its prototype may be replaced later: XML's is an XMLNode.)
          PropEntry* prototype = Own(Function(v), "prototype");
          ASSERT_NE(prototype, nullptr);
          EXPECT_TRUE(prototype->value.IsObject());
        }
        break;
      case kBindAccessor:
      case kBindGetter: {
        ASSERT_TRUE(entry->HasAccessorRecord());
        // The functions of an accessor sit in a separate record, found by name, and not in the
        // entry's value. A getter and setter pair takes two neighbouring indices: a row with index
        // 4 means getter 4 and setter 5.
        AccessorRecord* record = object->FindAccessorRecord(p(), p().InternNarrow(row.name, 8));
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(IsNative(record->getter, row.table, row.index));
        if (row.kind == kBindAccessor) {
          EXPECT_TRUE(IsNative(record->setter, row.table, row.index + 1));
        } else {
          EXPECT_TRUE(record->setter.IsNull() || record->setter.IsUndefined());
        }
        break;
      }
      case kBindScript: {
        ScriptObject* f = Function(v);
        ASSERT_NE(f, nullptr);
        // A function written in script has no native dispatcher, which tells it from a native
        // bound under the same name.
        EXPECT_EQ(f->rare().dispatcher, nullptr);
        break;
      }
      case kBindValue:
        // The capabilities query replaces the library's defaults of the
        // machine's values and of hasAccessibility (capabilities_natives_test).
        if (std::strcmp(row.object, "System.capabilities") == 0 && IsQueriedCapability(row.name)) break;
        CheckValue(row, v);
        break;
      case kBindObject:
        EXPECT_TRUE(v.IsObject());
        break;
      default:
        ADD_FAILURE() << "unknown kind " << int{row.kind};
    }
    if (row.sharedWith != nullptr) {
      // The path splits at its last dot: "A.prototype.f" looks for f in A.prototype, and a name
      // without a dot is looked up in the global object. A path that leads nowhere gives a null
      // object, then a null twin, which the ASSERT reports.
      std::string shared = row.sharedWith;
      size_t dot = shared.rfind('.');
      ScriptObject* other = dot == std::string::npos ? Global() : At(shared.substr(0, dot));
      PropEntry* twin = Own(other, dot == std::string::npos ? shared : shared.substr(dot + 1));
      ASSERT_NE(twin, nullptr);
      // Equal words mean the very same object; a second function with the same table and index
      // would not pass.
      EXPECT_EQ(twin->value.word, v.word);
    }
  }
}

TEST_F(LibraryManifestTest, TheGlobalObjectEnumeratesNothingAndKeepsNoScratchNames) {
  ScriptObject* global = Global();
  ASSERT_NE(global, nullptr);
  PropIterator it;
  it.Init(global, false);
  int count = 0;
  while (PropEntry* e = it.Next()) {
    ++count;
    EXPECT_TRUE(e->HasAttr(kAttrDontEnum));
  }
  // Shows that the iterator does walk hidden properties; without this, a walk that found nothing
  // would pass the loop above.
  EXPECT_GT(count, 40);
  for (const char* gone : {"_global", "o", "textRenderer"}) EXPECT_EQ(Own(global, gone), nullptr) << gone;
  EXPECT_EQ(Own(At("System.capabilities"), "Query"), nullptr);
}

TEST_F(LibraryManifestTest, TheSetUpMakesItsOwnGlobalsBeforeTheLibraryRuns) {
  ScriptObject* global = Global();
  for (const char* name : {"XSnative", "XSconstructor"}) {
    PropEntry* e = Own(global, name);
    ASSERT_NE(e, nullptr) << name;
    ASSERT_NE(Function(e->value), nullptr);
    EXPECT_EQ(e->value.Object()->rare().dispatcher, &NativeEntryDispatcher);
    // Both functions share one dispatcher and differ by index alone: 0 for XSnative, 1 for
    // XSconstructor.
    EXPECT_EQ(e->value.Object()->rare().nativeData, std::strcmp(name, "XSconstructor") == 0 ? 1u : 0u);
  }
  PropEntry* object = Own(global, "Object");
  PropEntry* function = Own(global, "Function");
  ASSERT_NE(object, nullptr);
  ASSERT_NE(function, nullptr);
  EXPECT_TRUE(IsNative(object->value, 101, 9));
  EXPECT_TRUE(IsNative(function->value, 101, 9));
  // Object and Function are bound to the same native, table 101 index 9, yet must be two objects,
  // since each carries its own prototype.
  EXPECT_NE(object->value.word, function->value.word);
  EXPECT_EQ(object->GetAttributes(), uint32_t{kAttrDontEnum});
  EXPECT_EQ(function->GetAttributes(), uint32_t{kAttrDontEnum | kAttrHiddenBelow6});
  // Function.prototype links to Object.prototype.
  ScriptObject* functionPrototype = At("Function.prototype");
  ASSERT_NE(functionPrototype, nullptr);
  EXPECT_EQ(functionPrototype->GetPrototype(p()), At("Object.prototype"));
  PropEntry* nan = Own(global, "NaN");
  ASSERT_NE(nan, nullptr);
  EXPECT_TRUE(std::isnan(nan->value.DoubleValue()));
}

TEST_F(LibraryManifestTest, EveryTableTheLibraryNamesIsInTheNativeTableExceptOne) {
  // A set, so a table named by many rows counts once.
  std::set<uint32_t> missing;
  for (size_t i = 0; i < kLibraryManifestSize; ++i) {
    const LibraryManifestEntry& row = kLibraryManifest[i];
    bool native = row.kind == kBindNative || row.kind == kBindConstructor || row.kind == kBindAccessor ||
                  row.kind == kBindGetter;
    if (native && FindNativeDispatcher(row.table) == nullptr) missing.insert(row.table);
  }
  // Equality works both ways: it fails when another table goes missing and also when 1021 gains a
  // dispatcher. In that case this line has to change, and the rows of 1021 come under the full
  // checks of the manifest test.
  EXPECT_EQ(missing, std::set<uint32_t>{1021});
}

TEST_F(LibraryManifestTest, TheEmbeddedMovieIsAnUncompressedVersion8MovieOfItsGeneratedSize) {
  size_t size = 0;
  uint8_t* movie = InflateLibraryMovie(&size);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(size, kLibrarySize);
  EXPECT_EQ(std::memcmp(movie, "MXV", 3), 0);
  EXPECT_EQ(movie[3], 8);
  // The length is little-endian: bytes 10 27 00 00 (hex) give 10000. The top byte is widened to
  // unsigned before the shift, as a value of 128 or more shifted by 24 would not fit a signed int.
  uint32_t length = movie[4] | movie[5] << 8 | movie[6] << 16 | uint32_t{movie[7]} << 24;
  EXPECT_EQ(length, kLibrarySize);
  // The caller owns the inflated buffer. The checks after the null test are EXPECTs, so a failed
  // one still reaches this call.
  MemFree(movie);
}

}  // namespace
}  // namespace vxm::test
