// GlobalObjectNatives: what the global object's set-up takes from the
// natives above the player: native function objects, the dispatchers they
// carry and the class library movie. The natives' library installs its
// table in every program that links it; until then a global object gets no
// native functions and no class library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/script/rare_fields.h"

namespace vxm {

class PlayerCore;
class ScriptObject;
class ScriptValue;

struct GlobalObjectNatives {
  // The native function object of (table, index) into *value (a
  // constructor also gets a prototype of class Object); *value is left as
  // it was on failure.
  void (*createNativeFunction)(PlayerCore& player, uint32_t table, uint32_t index, bool isConstructor,
                               ScriptValue* value);
  // A plain native function object with that dispatcher and native data,
  // put on object under name; null on failure.
  ScriptObject* (*defineNativeFunction)(PlayerCore& player, ScriptObject* object, const char* name,
                                        NativeDispatcher dispatcher, uintptr_t nativeData);
  // The class library movie (MemAlloc bytes, *size set), or null.
  uint8_t* (*inflateLibraryMovie)(size_t* size);
  // The dispatcher of XSnative and XSconstructor.
  NativeDispatcher entryDispatcher;
  // The dispatcher of natives not built yet.
  NativeDispatcher unbuiltNatives;
};

// The installed table (one that makes nothing before an install).
const GlobalObjectNatives& InstalledGlobalObjectNatives();
void InstallGlobalObjectNatives(const GlobalObjectNatives* natives);

}  // namespace vxm
