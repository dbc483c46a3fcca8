/*
 * Keeps a pointer to the table of native hooks, at first one whose functions make nothing, so
 * set-up code can call them without testing for null.
 */
#include "player/interpreter/global_object_natives.h"

namespace vxm {

namespace {

void NoNativeFunction(PlayerCore&, uint32_t, uint32_t, bool, ScriptValue*) {}
ScriptObject* NoDefinedFunction(PlayerCore&, ScriptObject*, const char*, NativeDispatcher, uintptr_t) {
  return nullptr;
}
uint8_t* NoLibraryMovie(size_t* size) {
  *size = 0;
  return nullptr;
}

constexpr GlobalObjectNatives kNoNatives = {&NoNativeFunction, &NoDefinedFunction, &NoLibraryMovie, nullptr,
                                            nullptr};
const GlobalObjectNatives* installed = &kNoNatives;

}  // namespace

const GlobalObjectNatives& InstalledGlobalObjectNatives() { return *installed; }

void InstallGlobalObjectNatives(const GlobalObjectNatives* natives) {
  // Null brings the empty table back. The pointer is kept, not a copy, so the table must outlive
  // its use.
  installed = natives != nullptr ? natives : &kNoNatives;
}

}  // namespace vxm
