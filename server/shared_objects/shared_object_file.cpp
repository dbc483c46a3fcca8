/*
 * Turns a script object's properties into the byte image of a shared-object file and back. Writing
 * filters the properties, then emits one record of header and pairs, plus a second record when a
 * long relative path is set. Reading checks the header step by step before it stores a single
 * pair, and undoes its stored pairs if a later one is damaged. Writer and reader must agree on
 * field order and on the data object being the first AMF reference.
 */
#include "server/shared_objects/shared_object_file.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "platform/system/storage_files.h"
#include "server/amf/amf0_types.h"
#include "server/amf/amf_serializer.h"
#include "server/shared_objects/shared_object_paths.h"

namespace vxm {
namespace {

constexpr int32_t kDataTag = 2;
constexpr int32_t kLongPathTag = 3;
constexpr uint8_t kSignature[4] = {'R', 'V', 'S', 'O'};

// Folds ASCII letters only; other bytes must match exactly. A shorter text differs at its
// terminator, so neither pointer runs past its end.
bool EqualsNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
    char y = *b >= 'A' && *b <= 'Z' ? char(*b + 32) : *b;
    if (x != y) return false;
    if (x == 0) return true;
  }
}

}  // namespace

bool HoldsFunction(const PropEntry* e) {
  ScriptValue v = e->value.LookThrough();
  return v.IsObject() && v.Object()->IsFunction();
}

// An enumerable 5 is shared, a hidden 5 is not, and a hidden undefined is shared as a deletion
// marker. A function is refused whatever its attributes.
bool IsSharedPair(const PropEntry* e) {
  if (e->IsFree() || HoldsFunction(e)) return false;
  return !e->HasAttr(kAttrDontEnum) || e->value.IsUndefined();
}

bool WriteSharedObjectImage(ScriptRuntime& rt, AmfClassServices* classes, const SharedObjectFileInfo& info,
                            ScriptObject* data, std::vector<uint8_t>* out, bool* empty) {
  out->clear();
  *empty = true;
  AmfSerializer writer(rt, false);
  writer.SetClassServices(classes);
  ByteStream& s = writer.stream();
  s.OpenTag(kDataTag, true);
  for (uint8_t b : kSignature) s.WriteU8(b);
  s.WriteU16(kSharedObjectFormatVersion);
  s.WriteU32(info.headerWord);
  if (!s.WriteString(info.name.c_str(), ByteStream::kShortString)) return false;
  s.WriteU32(info.dataVersion);
  if (data != nullptr) {
    // The data object is reference 0 of the values below it.
    writer.AddReference(data);
    PropIterator it;
    it.Init(data, false);
    while (PropEntry* e = it.Next()) {
      if (!IsSharedPair(e)) continue;
      ScriptValue name = e->GetName();
      ScriptValue value = e->value.LookThrough();
      const uint8_t sync = info.remote ? e->GetSyncByte() : 0;
      if (writer.TransferNamedValue(&name, &value, false) < 0 || s.error) break;
      s.WriteU8(sync);
      *empty = false;
    }
    writer.ClearReferences();
  }
  // Closed before the second record opens, because ReadLongPathTag reaches that one by skipping
  // the first record's length.
  s.CloseTag();
  if (!info.longRelativePath.empty()) {
    s.OpenTag(kLongPathTag, true);
    s.WriteString(info.longRelativePath.c_str(), ByteStream::kShortString);
    s.CloseTag();
  }
  if (s.error || writer.limitHit()) return false;
  // The stream belongs to the local writer, so the bytes are copied out before it goes away.
  out->assign(s.buffer, s.buffer + s.cursor);
  return true;
}

SharedObjectReadResult ReadSharedObjectImage(ScriptRuntime& rt, AmfClassServices* classes, const uint8_t* bytes,
                                             size_t count,
                                             const char* expectedName, ScriptObject* data,
                                             SharedObjectFileInfo* info, bool* changedPairs) {
  *changedPairs = false;
  // The upper bound also keeps the cast of count to 32 bits exact.
  if (bytes == nullptr || count < 10 || count > kMaxSharedObjectFileBytes) return kSharedObjectNotAFile;
  AmfSerializer reader(bytes, uint32_t(count), rt, false);
  reader.SetClassServices(classes);
  ByteStream& s = reader.stream();
  uint32_t length = 0;
  if (s.ReadTagHeader(&length) != kDataTag || length > s.Remaining()) return kSharedObjectNotAFile;
  // The stream itself may hold a second record after this point, so later checks compare the
  // cursor with end and not just with the stream's own error.
  const uint32_t end = s.cursor + length;
  for (uint8_t b : kSignature) {
    if (s.ReadU8() != b) return kSharedObjectNotAFile;
  }
  const uint16_t version = s.ReadU16();
  if (s.error || version < 2 || version > 4) return kSharedObjectNotAFile;
  SharedObjectFileInfo read;
  // Versions 2 and 3 have no header word; it stays 0 and the name follows the version directly.
  if (version == 4) read.headerWord = s.ReadU32();
  char* name = s.ReadString(ByteStream::kShortString);
  if (name == nullptr || s.error || s.cursor > end) {
    MemFree(name);
    return kSharedObjectNotAFile;
  }
  read.name = name;
  MemFree(name);
  if (!EqualsNoCase(read.name.c_str(), expectedName != nullptr ? expectedName : "")) return kSharedObjectOtherName;
  read.dataVersion = s.ReadU32();
  if (s.error || s.cursor > end) return kSharedObjectNotAFile;
  // Without a data object only the header is checked and reported; the pairs are not looked at.
  if (data == nullptr) {
    *info = read;
    return kSharedObjectRead;
  }
  // A damaged pair takes back every pair stored before it: the object
  // starts empty rather than half read.
  std::vector<ScriptValue> stored;
  bool damaged = false;
  bool changed = false;
  // Mirrors the writer: the data object takes reference 0 first, so references inside the values
  // resolve to the same numbers.
  reader.AddReference(data);
  while (s.cursor < end) {
    ScriptValue key = ScriptValue::Undefined();
    ScriptValue value = ScriptValue::Undefined();
    const int marker = reader.TransferNamedValue(&key, &value, false);
    if (marker == kAmfObjectEnd && !s.error) {
      key.Clear();
      value.Clear();
      break;
    }
    // Read before the checks below, so a file cut just ahead of the sync byte counts as damaged
    // too.
    const uint8_t sync = s.ReadU8();
    if (marker < 0 || s.error || reader.limitHit() || s.cursor > end || key.IsUndefined()) {
      key.Clear();
      value.Clear();
      damaged = true;
      break;
    }
    if ((sync & 1) != 0) changed = true;
    PropEntry* e = data->PutProperty(rt, key, value, 0);
    if (e != nullptr) {
      // Bits 0 and 1 both fold to state 1, but only bit 0 reports a change: 2 is stored as 1
      // without setting changed, 3 is stored as 1 and sets it, 4 is stored as 0.
      e->SetSyncByte(rt.collector(), data, (sync & 3) != 0 ? 1 : 0);
      stored.push_back(e->GetName());
    }
    key.Clear();
    value.Clear();
  }
  reader.ClearReferences();
  if (damaged) {
    for (ScriptValue n : stored) data->DeleteProperty(rt, n);
    return kSharedObjectNotAFile;
  }
  *changedPairs = changed;
  *info = read;
  return kSharedObjectRead;
}

// Gives an empty text when the file is unreadable, too short or has no second record, so it cannot
// match a non-empty relative path in a search.
std::string ReadLongPathTag(const std::string& filePath) {
  std::vector<uint8_t> bytes;
  if (!ReadStorageFile(filePath.c_str(), kMaxSharedObjectFileBytes, &bytes) || bytes.size() < 10) return {};
  ByteStream s;
  s.InitRead(bytes.data(), uint32_t(bytes.size()));
  uint32_t length = 0;
  if (s.ReadTagHeader(&length) != kDataTag || length > s.Remaining()) return {};
  s.cursor += length;
  uint32_t pathLength = 0;
  if (s.ReadTagHeader(&pathLength) != kLongPathTag || pathLength > s.Remaining()) return {};
  char* text = s.ReadString(ByteStream::kShortString);
  std::string path = text != nullptr && !s.error ? text : "";
  MemFree(text);
  return path;
}

}  // namespace vxm
