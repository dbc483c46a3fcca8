// Compiled into every program that links the natives: installs them into the
// player's global object set-up before main runs.
#include "builtins/language/library_inflate.h"
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/native_table.h"
#include "player/interpreter/global_object_natives.h"

namespace vxm {
namespace {

constexpr GlobalObjectNatives kNatives = {&CreateNativeFunction, &DefineNativeFunction, &InflateLibraryMovie,
                                          &NativeEntryDispatcher, &UnbuiltNatives};

struct NativesInstaller {
  NativesInstaller() { InstallGlobalObjectNatives(&kNatives); }
} installer;

}  // namespace
}  // namespace vxm
