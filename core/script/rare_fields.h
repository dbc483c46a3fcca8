// ObjectRareFields: the seldom-used fields of a script object, kept in one
// record that all objects share until one of them writes a field.
#pragma once

#include <cstdint>

#include "core/script/script_value.h"

namespace vxm {

class AccessorTable;
class ScriptObject;
struct NativeCall;
struct ObjectRef;
struct DisplayRef;

using NativeDispatcher = void (*)(NativeCall* call);
using ObjectFinalizer = void (*)(ScriptObject* object, uintptr_t nativeData);

struct ObjectRareFields {
  int32_t serial;              // serial number given by the serializers, -1 none
  void* sound;                 // sound record of a Sound object (class code 9)
  AccessorTable* accessors;    // getters, setters and watchers by name
  ScriptValue variableName;    // text-field variable a wrapper object was made from
  ObjectRef* objectRef;        // the object's ObjectRef
  DisplayRef* displayRef;      // the object's DisplayRef
  char* className;             // MemAlloc copy of the class's registered name
  NativeDispatcher dispatcher;  // runs native methods; makes the object a function
  ObjectFinalizer finalizer;   // called with (object, native data) at destruction
  uintptr_t nativeData;        // wrapped value, peer record or method index
  uintptr_t dirtyList;         // changed property names of shared-object data
  ScriptValue* interfaces;     // collected: [0] the count n as an integer, then n objects

  void Init();
  // The process-wide record of defaults that every new object points at.
  static ObjectRareFields* Default();
};

}  // namespace vxm
