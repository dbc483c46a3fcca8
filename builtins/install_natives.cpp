// Compiled into every program that links the natives: installs them into the
// player's global object set-up, the XML class into the AMF0 readers and
// the ID3 reader into the loading of sounds and the settings dialog's
// cross-domain question into the data-access decision, before main runs.
#include "builtins/data/sound_record.h"
#include "builtins/data/xml_node.h"
#include "builtins/language/library_inflate.h"
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/native_table.h"
#include "player/interpreter/global_object_natives.h"
#include "player/loading/sound_loads.h"
#include "player/security/access_request.h"
#include "server/amf/player_amf_classes.h"
#include "server/settings/storage_services.h"

namespace vxm {
namespace {

constexpr GlobalObjectNatives kNatives = {&CreateNativeFunction, &DefineNativeFunction, &InflateLibraryMovie,
                                          &NativeEntryDispatcher, &UnbuiltNatives};

struct NativesInstaller {
  NativesInstaller() {
    InstallGlobalObjectNatives(&kNatives);
    InstallXmlDocumentMaker(&MakeXmlDocument);
    InstallId3Parser(&ParseSoundRecordId3);
    InstallCrossDomainAsker(&AskUserCrossDomain);
  }
} installer;

}  // namespace
}  // namespace vxm
