// AmfSerializer: script values to AMF0 bytes and back, one code path per
// type, reading or writing by the direction of the embedded stream. Objects
// are recorded in a reference table (on the objects' serials when writing) so
// shared and cyclic objects travel as references.
#pragma once

#include <cstdint>

#include "core/memory/gc_root.h"
#include "core/script/script_value.h"
#include "server/amf/amf0_types.h"
#include "server/amf/amf_class_services.h"
#include "server/amf/byte_stream.h"

namespace vxm {

class ScriptObject;
class ScriptRuntime;

class AmfSerializer {
 public:
  // A writing serializer over a new empty stream.
  AmfSerializer(ScriptRuntime& rt, bool strictArrays);
  // A reading serializer over the caller's bytes, which must outlive it.
  AmfSerializer(const uint8_t* bytes, uint32_t count, ScriptRuntime& rt, bool strictArrays);
  ~AmfSerializer();
  AmfSerializer(const AmfSerializer&) = delete;
  AmfSerializer& operator=(const AmfSerializer&) = delete;

  // Reads one value into the slot (a counted value: its old value is
  // released) or writes the slot's value; returns the marker. With reset the
  // references are cleared afterwards.
  int TransferValue(ScriptValue* slot, bool reset);
  // The same with a name in front (read: the name becomes an interned name
  // of the version in force).
  int TransferNamedValue(ScriptValue* name, ScriptValue* slot, bool reset);
  // One value, with its name when name is not null; the marker read or written.
  int TransferEntry(ScriptValue* name, ScriptValue* slot);
  // Every recorded object's serial back to -1; the table is released.
  void ClearReferences();
  // Enters an object as the next reference index (a shared-object file
  // counts its data object as index 0); false when memory runs out.
  bool AddReference(ScriptObject* object) { return Record(object); }

  // The player's classes (the "Object" class, registered classes); null
  // leaves objects read bare and typed objects unwritten.
  void SetClassServices(AmfClassServices* classes) { classes_ = classes; }

  ByteStream& stream() { return stream_; }
  bool writing() const { return stream_.direction == ByteStream::kWriting; }
  // Set with the stream's error flag when a nesting or value bound stopped the transfer.
  bool limitHit() const { return limitHit_; }
  int32_t referenceCount() const { return referenceCount_; }

 private:
  uint8_t ChooseMarker(ScriptValue v);
  const char* RegisteredClassName(ScriptObject* object);
  ScriptObject* ReadTypedClass(ScriptObject* object);
  bool Record(ScriptObject* object);
  void Fail();
  void WriteValue(ScriptValue v, uint8_t marker);
  void WriteObject(ScriptObject* object, uint8_t marker);
  void WritePairs(ScriptObject* object);
  void ReadValue(ScriptValue* slot, uint8_t marker);
  void ReadObject(ScriptValue* slot, uint8_t marker);

  ByteStream stream_;
  ScriptRuntime& rt_;
  AmfClassServices* classes_ = nullptr;
  ScriptObject** references_ = nullptr;  // counted
  GcRoot referencesRoot_;                 // the table, scanned while it lives
  int32_t referenceCount_ = 0;
  int32_t referenceCapacity_ = 0;
  bool strictArrays_ = false;
  bool limitHit_ = false;
  AmfNesting nesting_;
};

}  // namespace vxm
