/*
 * Turns script values into AMF0 bytes or rebuilds them, with TransferEntry as the step both
 * directions share. Writing picks a marker from the value's type and then sends the payload;
 * reading takes the marker and lets it select the payload. Objects and arrays call back into
 * TransferEntry for their contents, so the stream, the nesting limits and the reference table are
 * shared by the whole recursion. Both sides record a container before its contents, which keeps
 * their indexes equal and lets a cycle end in a reference. Failures inside the recursion travel
 * through the stream's error flag, which the loops test.
 */
#include "server/amf/amf_serializer.h"

#include <cstring>

#include "core/script/conversions.h"
#include "core/script/date_object.h"
#include "core/memory/mem_alloc.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"
#include "server/amf/amf0_payloads.h"

namespace vxm {
namespace {

constexpr int32_t kReferenceGrowth = 1024;

bool HoldsFunction(ScriptValue v) {
  ScriptValue inner = v.LookThrough();
  return inner.IsObject() && inner.Object() != nullptr && inner.Object()->IsFunction();
}

// Enumerable and not a function: the entries that objects and arrays carry.
bool IsTransferred(const PropEntry* entry) {
  // The free test comes first, so the value of an unused slot is never looked at.
  return !entry->IsFree() && !entry->HasAttr(kAttrDontEnum) && !HoldsFunction(entry->value);
}

// "12" passes while "-1", "1.5" and "a1" do not; one transferred name that fails makes
// ChooseMarker fall back to an ECMA array.
bool IsDigitName(ScriptString* name) {
  const uint16_t* units = name->Chars();
  if (units == nullptr) return name->length() == 0;
  for (uint32_t i = 0; i < name->length(); ++i) {
    if (units[i] < '0' || units[i] > '9') return false;
  }
  return true;
}

// The highest decimal element name of an array, -1 when there is none: the
// elements past it are missing without a lookup (a length can be huge).
int64_t HighestElementIndex(const ScriptObject* array) {
  int64_t highest = -1;
  PropIterator it;
  it.Init(array, false);
  while (PropEntry* entry = it.Next()) {
    ScriptString* name = entry->NameString();
    const uint16_t* units = name->Chars();
    // The largest int32 index, 2147483647, has ten digits, so a longer name cannot be an element
    // within the array's length; the limit also keeps n far from overflowing. A name such as "007"
    // counts as 7, which can only raise the bound and cost some lookups.
    if (units == nullptr || name->length() == 0 || name->length() > 10) continue;
    int64_t n = 0;
    bool digits = true;
    for (uint32_t i = 0; i < name->length() && digits; ++i) {
      digits = units[i] >= '0' && units[i] <= '9';
      n = n * 10 + (units[i] - '0');
    }
    if (digits && n > highest) highest = n;
  }
  return highest;
}

// The entry of name on object or along its prototype chain; null when absent.
PropEntry* FindAlongChain(ScriptRuntime& rt, ScriptObject* object, const char* name) {
  ScriptValue key = rt.InternNarrow(name, rt.currentVersion());
  int steps = 0;
  // The step limit ends the walk even when a prototype chain loops back on itself.
  for (ScriptObject* o = object; o != nullptr && steps < kMaxPrototypeSteps; o = o->GetPrototype(rt), ++steps) {
    if (PropEntry* entry = o->FindSlotForVersion(rt, key)) return entry;
  }
  return nullptr;
}

ScriptValue ObjectWord(ScriptObject* object) { return ScriptValue::Tagged(object, kTagObject); }

}  // namespace

AmfSerializer::AmfSerializer(ScriptRuntime& rt, bool strictArrays)
    : rt_(rt), referencesRoot_(rt.collector(), nullptr, 0), strictArrays_(strictArrays) {
  stream_.InitWrite();
}

AmfSerializer::AmfSerializer(const uint8_t* bytes, uint32_t count, ScriptRuntime& rt,
                             bool strictArrays)
    : rt_(rt), referencesRoot_(rt.collector(), nullptr, 0), strictArrays_(strictArrays) {
  stream_.InitRead(bytes, count);
}

AmfSerializer::~AmfSerializer() {
  ClearReferences();
  stream_.Release();
}

void AmfSerializer::ClearReferences() {
  for (int32_t i = 0; i < referenceCount_; ++i) {
    // Only a writing serializer puts serials on objects. Left in place, a serial would make the
    // next writer send a reference to an index it has never recorded.
    if (writing()) references_[i]->SetSerial(-1);
    references_[i]->Release();
  }
  // The collector has to stop scanning the table before its memory is freed.
  referencesRoot_.SetRange(nullptr, 0);
  MemFree(references_);
  references_ = nullptr;
  referenceCount_ = 0;
  referenceCapacity_ = 0;
}

// Raising the stream's flag is what stops the loops further up the recursion; the stream's own
// write methods do not set it. This is also the path taken when the table or a new object cannot
// be allocated, so limitHit_ alone does not tell a limit from a lack of memory.
void AmfSerializer::Fail() {
  limitHit_ = true;
  stream_.error = 1;
}

bool AmfSerializer::Record(ScriptObject* object) {
  if (referenceCount_ == referenceCapacity_) {
    // The table grows by a fixed step: 0, 1024, 2048 entries and so on.
    int64_t grown = int64_t{referenceCapacity_} + kReferenceGrowth;
    if (grown > INT32_MAX) return false;
    auto* table = static_cast<ScriptObject**>(MemAlloc(static_cast<size_t>(grown) * sizeof(ScriptObject*)));
    if (table == nullptr) return false;
    // The root covers the full capacity and not just the entries in use, so the unused tail must
    // hold nulls before the collector sees it.
    std::memset(table, 0, static_cast<size_t>(grown) * sizeof(ScriptObject*));
    if (referenceCount_ > 0) std::memcpy(table, references_, referenceCount_ * sizeof(ScriptObject*));
    // The new table is scanned before the old one goes.
    referencesRoot_.SetRange(table, static_cast<size_t>(grown) * sizeof(ScriptObject*));
    MemFree(references_);
    references_ = table;
    referenceCapacity_ = static_cast<int32_t>(grown);
  }
  // The count keeps the object alive until ClearReferences, which still has to reset its serial
  // and release it.
  object->AddRef();
  // The serial is the object's index in the table. The first object gets 0, and when it is met
  // again ChooseMarker sees a serial of at least 0 and answers with a reference.
  if (writing()) object->SetSerial(referenceCount_);
  references_[referenceCount_++] = object;
  return true;
}

int AmfSerializer::TransferValue(ScriptValue* slot, bool reset) {
  int marker = TransferEntry(nullptr, slot);
  if (reset) ClearReferences();
  return marker;
}

int AmfSerializer::TransferNamedValue(ScriptValue* name, ScriptValue* slot, bool reset) {
  int marker = TransferEntry(name, slot);
  if (reset) ClearReferences();
  return marker;
}

int AmfSerializer::TransferEntry(ScriptValue* name, ScriptValue* slot) {
  // Counted before any byte moves: 4194304 values pass and the next one fails. The count runs over
  // the serializer's whole life, since ClearReferences does not reset it.
  if (!nesting_.CountValue()) {
    Fail();
    return -1;
  }
  if (writing()) {
    if (name != nullptr) {
      char* text = ValueToCString(rt_, *name);
      bool written = text != nullptr && AmfTransferName(stream_, &text);
      MemFree(text);
      // A refused name takes its value with it, so no value is sent without the name a reader
      // expects in front of it.
      if (!written) return -1;
    }
    uint8_t marker = ChooseMarker(*slot);
    AmfTransferMarker(stream_, marker);
    WriteValue(slot->LookThrough(), marker);
    // A text sent as a long string still returns marker 2 here, because WriteValue changes only
    // its own copy of the marker.
    return marker;
  }
  if (name != nullptr) {
    char* text = nullptr;
    AmfTransferName(stream_, &text);
    name->Assign(rt_.InternNarrow(text != nullptr ? text : "", rt_.currentVersion()));
    MemFree(text);
  }
  uint8_t marker = AmfTransferMarker(stream_, 0);
  // After an overrun the marker is 0, the same as a number's, so callers must test the error flag
  // and not the result alone. The slot keeps its old value.
  if (stream_.error) return marker;
  ReadValue(slot, marker);
  return marker;
}

uint8_t AmfSerializer::ChooseMarker(ScriptValue v) {
  v = v.LookThrough();
  switch (v.TypeCode()) {
    case kTypeInt:
    case kTypeDouble:
      return kAmfNumber;
    case kTypeBool:
      return kAmfBoolean;
    case kTypeNull:
      return kAmfNull;
    case kTypeUndefined:
    case kTypeClipRef:
      return kAmfUndefined;
    case kTypeString:
    case kTypeName:
      return kAmfString;  // the text decides between 2 and 12 when it is written
    case kTypeObject:
      break;
    default:
      return kAmfUnsupported;
  }
  ScriptObject* object = v.Object();
  if (object == nullptr) return kAmfUnsupported;
  // Tested before the class, so a recorded object or array goes out as an index whatever its kind.
  // Serial 65535 still fits; an object with serial 65536 is written in full and recorded again
  // under a new index.
  int32_t serial = object->rare().serial;
  if (serial >= 0 && serial <= kAmfMaxReferenceIndex) return kAmfReference;
  switch (object->classCode()) {
    case kClassObject:
      return RegisteredClassName(object) != nullptr ? kAmfTypedObject : kAmfObject;
    case kClassArray: {
      if (!strictArrays_) return kAmfEcmaArray;
      PropIterator it;
      it.Init(object, false);
      while (PropEntry* entry = it.Next()) {
        // A strict array carries elements without names, so a named property would be lost in it.
        // Functions and non-enumerable entries do not count, as they are not sent in either form.
        if (IsTransferred(entry) && !IsDigitName(entry->NameString())) return kAmfEcmaArray;
      }
      return kAmfStrictArray;
    }
    case kClassDate:
      return kAmfDate;
    case kClassXmlNode:
      return kAmfXml;
    default:
      return kAmfUnsupported;
  }
}

// The registered class name of a plain object's "constructor" (or, when it
// has none, "__constructor__") while the running domain still registers it.
const char* AmfSerializer::RegisteredClassName(ScriptObject* object) {
  // Without services the answer is null, and ChooseMarker then sends the object as a plain one.
  if (classes_ == nullptr) return nullptr;
  PropEntry* entry = FindAlongChain(rt_, object, "constructor");
  if (entry == nullptr) entry = FindAlongChain(rt_, object, "__constructor__");
  if (entry == nullptr) return nullptr;
  ScriptValue constructor = entry->value.LookThrough();
  if (!constructor.IsObject() || constructor.Object() == nullptr) return nullptr;
  const char* name = constructor.Object()->rare().className;
  // A name on the constructor is not enough: the class may no longer be registered. The returned
  // text belongs to the constructor object, so callers must not free it.
  if (name == nullptr || classes_->FindRegisteredClass(name) == nullptr) return nullptr;
  return name;
}

void AmfSerializer::WriteValue(ScriptValue v, uint8_t marker) {
  switch (marker) {
    case kAmfNumber: {
      double d = v.NumberValue();
      AmfTransferNumber(stream_, d);
      return;
    }
    case kAmfBoolean: {
      bool b = v.BoolValue();
      AmfTransferBoolean(stream_, b);
      return;
    }
    case kAmfString:
    case kAmfXml: {
      // For XML the payload is the object's string conversion, and marker 15 has a u32 count at
      // any length.
      char* text = ValueToCString(rt_, v);
      if (marker == kAmfString && AmfTextMarker(text) == kAmfLongString) {
        // The marker goes out before the text is known: turn it into a long string.
        stream_.buffer[stream_.cursor - 1] = kAmfLongString;
        marker = kAmfLongString;
      }
      AmfTransferText(stream_, marker, &text);
      MemFree(text);
      return;
    }
    case kAmfReference: {
      // The cast loses nothing, because ChooseMarker gives this marker only for serials from 0 to
      // 65535.
      uint16_t index = static_cast<uint16_t>(v.Object()->rare().serial);
      AmfTransferReferenceIndex(stream_, index);
      return;
    }
    // Dates and XML are not entered in the table on either side, so one date held by two
    // properties is sent twice and read back as two objects.
    case kAmfDate: {
      double time = DateObjectTime(v.Object());
      int16_t zone = AmfLocalZoneWord(time);
      AmfTransferDate(stream_, time, zone);
      return;
    }
    case kAmfObject:
    case kAmfTypedObject:
    case kAmfEcmaArray:
    case kAmfStrictArray:
      WriteObject(v.Object(), marker);
      return;
    default:
      return;  // null, undefined, unsupported: the marker alone
  }
}

void AmfSerializer::WriteObject(ScriptObject* object, uint8_t marker) {
  // Every return after a successful Enter must call Leave, or the depth stays raised for the
  // values that follow.
  if (!nesting_.Enter()) {
    Fail();
    return;
  }
  // Recording comes before the contents, so a property that points back to this object finds a
  // serial and becomes a reference instead of recursing.
  if (!Record(object)) {
    Fail();
    nesting_.Leave();
    return;
  }
  if (marker == kAmfTypedObject) {
    char* className = const_cast<char*>(RegisteredClassName(object));
    if (className == nullptr || !AmfTransferName(stream_, &className)) {
      Fail();
      nesting_.Leave();
      return;
    }
  } else if (marker != kAmfObject) {
    int32_t length = object->GetLength(rt_);
    // For an ECMA array this is the length, not the number of pairs: an array of length 5 with one
    // property sends 5 and a single pair, and the end pair closes it.
    uint32_t count = length < 0 ? 0 : static_cast<uint32_t>(length);
    AmfTransferCount(stream_, count);
    if (marker == kAmfStrictArray) {
      int64_t last = HighestElementIndex(object);
      for (uint32_t i = 0; i < count && !stream_.error; ++i) {
        PropEntry* entry = nullptr;
        // Past the highest element no lookup is made. With length 1000 and only element 3 set,
        // indexes 0 to 3 are looked up and the rest go straight to undefined. For an array without
        // elements last is -1, and the comparison is made in int64_t, so it is false for every i.
        if (i <= last) entry = object->FindSlotForVersion(rt_, rt_.InternIndex(static_cast<int32_t>(i)));
        if (entry == nullptr || !IsTransferred(entry)) {
          // Gaps are counted like values, so a huge length with few elements still stops at the
          // value limit.
          if (!nesting_.CountValue()) Fail();
          else AmfTransferMarker(stream_, kAmfUndefined);
          continue;
        }
        ScriptValue element = entry->value.LookThrough();
        TransferEntry(nullptr, &element);
      }
      // A strict array ends after its count of values and has no end pair.
      nesting_.Leave();
      return;
    }
  }
  WritePairs(object);
  AmfWriteObjectEnd(stream_);
  nesting_.Leave();
}

// Flattens the prototype chain into one list of pairs, nearest object first. With x=1 on the
// object and x=2, y=3 on its prototype, x=1 and y=3 are sent.
void AmfSerializer::WritePairs(ScriptObject* object) {
  int levels = 0;
  bool caseSensitive = rt_.caseSensitive();
  for (ScriptObject* o = object; o != nullptr && levels < kMaxPrototypeSteps; o = o->GetPrototype(rt_)) {
    PropIterator it;
    it.Init(o, false);
    while (PropEntry* entry = it.Next()) {
      if (stream_.error) return;
      if (!IsTransferred(entry)) continue;
      ScriptValue name = entry->GetName();
      bool hidden = false;
      ScriptObject* earlierObject = object;
      for (int k = 0; k < levels && !hidden && earlierObject != nullptr; ++k) {
        PropEntry* earlier = earlierObject->FindSlot(rt_, name, caseSensitive);
        // Only an entry that was itself eligible for sending hides a later one; a function or
        // non-enumerable property of the same name nearer the object does not.
        hidden = earlier != nullptr && IsTransferred(earlier);
        earlierObject = earlierObject->GetPrototype(rt_);
      }
      if (hidden) continue;
      // Entries may move while values are written: copy the value word first.
      ScriptValue value = entry->value.LookThrough();
      TransferEntry(&name, &value);
    }
    ++levels;
  }
}

void AmfSerializer::ReadValue(ScriptValue* slot, uint8_t marker) {
  int version = rt_.currentVersion();
  switch (marker) {
    case kAmfNumber: {
      double d = 0;
      AmfTransferNumber(stream_, d);
      slot->AssignNumber(rt_, d);
      return;
    }
    case kAmfBoolean: {
      bool b = false;
      AmfTransferBoolean(stream_, b);
      slot->AssignBool(b);
      return;
    }
    case kAmfString:
    case kAmfMovieClip:
    case kAmfLongString: {
      char* text = nullptr;
      AmfTransferText(stream_, marker, &text);
      // Null means the copy could not be allocated; a failed read gives an empty text and so an
      // empty string.
      if (text == nullptr) slot->Clear();
      else slot->AssignStringForVersion(rt_, text, version);
      MemFree(text);
      return;
    }
    case kAmfNull:
      slot->SetNull();
      return;
    case kAmfUndefined:
    case kAmfUnsupported:
      slot->Clear();
      return;
    case kAmfReference: {
      uint16_t index = 0;
      AmfTransferReferenceIndex(stream_, index);
      // Only objects already recorded can be named: with three in the table, indexes 0 to 2 are
      // accepted and others give undefined. A container may refer to itself, since ReadObject
      // records it before reading its contents.
      if (!stream_.error && index < referenceCount_) slot->AssignObject(rt_, references_[index]);
      else slot->Clear();
      return;
    }
    case kAmfDate: {
      double time = 0;
      int16_t zone = 0;
      // The zone is read to move the cursor past it and has no effect on the time.
      AmfTransferDate(stream_, time, zone);
      // A date is an object of the player's Date class; without the
      // player's classes there is none.
      if (stream_.error || classes_ == nullptr || !slot->AssignNewObject(rt_)) {
        slot->Clear();
        return;
      }
      classes_->SetObjectClass(slot->Object(), "Date");
      SetDateObjectTime(slot->Object(), time);
      return;
    }
    case kAmfXml: {
      // A new object of the player's XML class, its tree parsed from the
      // text; without the player's classes there is none.
      char* text = nullptr;
      AmfTransferText(stream_, marker, &text);
      ScriptString* source = text != nullptr ? NewStringFromNarrow(rt_, text, rt_.currentVersion()) : nullptr;
      MemFree(text);
      if (stream_.error || classes_ == nullptr || source == nullptr || !slot->AssignNewObject(rt_)) {
        slot->Clear();
        return;
      }
      classes_->SetObjectClass(slot->Object(), "XML");
      classes_->ParseXml(slot->Object(), source);
      return;
    }
    case kAmfObject:
    case kAmfEcmaArray:
    case kAmfStrictArray:
    case kAmfTypedObject:
      ReadObject(slot, marker);
      return;
    default:
      return;  // record sets and unknown markers: nothing read, slot as it was
  }
}

void AmfSerializer::ReadObject(ScriptValue* slot, uint8_t marker) {
  if (!nesting_.Enter()) {
    Fail();
    return;
  }
  bool isArray = marker == kAmfEcmaArray || marker == kAmfStrictArray;
  bool made = isArray ? slot->AssignNewArray(rt_) : slot->AssignNewObject(rt_);
  if (!made) {
    Fail();
    nesting_.Leave();
    return;
  }
  ScriptObject* object = slot->Object();
  ScriptObject* typedClass = nullptr;  // counted while the object is read
  if (marker == kAmfTypedObject) typedClass = ReadTypedClass(object);
  else if (classes_ != nullptr) classes_->SetObjectClass(object, isArray ? "Array" : "Object");
  uint32_t count = 0;
  if (isArray) {
    AmfTransferCount(stream_, count);
    object->SetLength(rt_, count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count), true);
  }
  // Done before the contents, as in WriteObject, so both sides give nested objects the same
  // indexes.
  if (!Record(object)) {
    Fail();
    if (typedClass != nullptr) typedClass->Release();
    nesting_.Leave();
    return;
  }
  ScriptValue scratch = ScriptValue::Undefined();
  if (marker == kAmfStrictArray) {
    // The count is only the sender's claim. The error test ends the loop at the first overrun or
    // limit, however large the count is.
    for (uint32_t i = 0; i < count && i <= INT32_MAX && !stream_.error; ++i) {
      TransferEntry(nullptr, &scratch);
      object->PutProperty(rt_, rt_.InternIndex(static_cast<int32_t>(i)), scratch, 0);
      // Some markers leave the slot untouched, so without this an element with such a marker would
      // repeat the value before it.
      scratch.Clear();
    }
  } else {
    ScriptValue name = ScriptValue::Undefined();
    while (!stream_.error) {
      int read = TransferEntry(&name, &scratch);
      // The end pair 00 00 09 reads as an empty name followed by marker 9, so TransferEntry
      // handles it like any entry and the marker ends the loop. An ECMA array ends here too,
      // whatever its count said.
      if (read == kAmfObjectEnd || stream_.error) break;
      object->PutProperty(rt_, name, scratch, 0);
      scratch.Clear();
    }
    scratch.Clear();
    name.Clear();
  }
  if (typedClass != nullptr) {
    // The constructor runs after the properties are in place.
    if (!stream_.error) classes_->ConstructObject(typedClass, object);
    typedClass->Release();
  }
  nesting_.Leave();
}

// Reads a typed object's class name. A class registered under it gives the
// object its `constructor` and prototype and is returned counted, to be
// called once the properties are read; otherwise the name is dropped and the
// object is a plain Object from version 8, a bare object below.
ScriptObject* AmfSerializer::ReadTypedClass(ScriptObject* object) {
  char* className = nullptr;
  AmfTransferName(stream_, &className);
  ScriptObject* typedClass = nullptr;
  if (classes_ != nullptr && !stream_.error && className != nullptr && className[0] != 0) {
    typedClass = classes_->FindRegisteredClass(className);
  }
  MemFree(className);
  if (typedClass == nullptr) {
    if (classes_ != nullptr && rt_.currentVersion() >= 8) classes_->SetObjectClass(object, "Object");
    return nullptr;
  }
  // The count holds the class until ReadObject has called it, even if a property read meanwhile
  // replaces "constructor".
  typedClass->AddRef();
  int version = rt_.currentVersion();
  // Being non-enumerable, this entry is not sent as a property when the object is written again,
  // yet RegisteredClassName still finds it and can recover the class name.
  object->PutProperty(rt_, rt_.InternNarrow("constructor", version), ObjectWord(typedClass),
                      kAttrDontEnum | kAttrDontDelete);
  PropEntry* prototype = typedClass->FindSlotForVersion(rt_, rt_.InternNarrow("prototype", version));
  if (prototype != nullptr) {
    ScriptValue value = prototype->value.LookThrough();
    if (value.IsObject() && value.Object() != nullptr) object->SetProto(rt_, value, 0);
  }
  return typedClass;
}

}  // namespace vxm
