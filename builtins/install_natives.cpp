// Compiled into every program that links the natives: installs them into the
// player's global object set-up, and the XML class into the AMF0 readers,
// before main runs.
#include "builtins/data/xml_node.h"
#include "builtins/language/library_inflate.h"
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/native_table.h"
#include "player/interpreter/global_object_natives.h"
#include "server/player_amf_classes.h"

namespace vxm {
namespace {

constexpr GlobalObjectNatives kNatives = {&CreateNativeFunction, &DefineNativeFunction, &InflateLibraryMovie,
                                          &NativeEntryDispatcher, &UnbuiltNatives};

struct NativesInstaller {
  NativesInstaller() {
    InstallGlobalObjectNatives(&kNatives);
    InstallXmlDocumentMaker(&MakeXmlDocument);
  }
} installer;

}  // namespace
}  // namespace vxm
