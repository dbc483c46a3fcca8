// The native table: one line per table number. A table whose natives are
// not written yet names UnbuiltNatives (its dispatcher in a comment).
#include "builtins/language/native_table.h"

#include "builtins/language/native_dispatchers.h"
#include "player/interpreter/native_call.h"
#include "builtins/server/net_connection_natives.h"
#include "server/stream/net_stream.h"
#include "builtins/server/product_natives.h"
#include "builtins/server/shared_object_natives.h"
#include "builtins/server/system_settings_natives.h"

namespace vxm {

// Maps table numbers to the functions that implement them. The map is a constant array scanned
// from the front, both by FindNativeDispatcher and by CreateNativeFunction, which walks it
// directly. UnbuiltNatives is a dispatcher that does nothing, so calls routed to it leave the
// result as it was.
void UnbuiltNatives(NativeCall* call) { (void)call; }

// A new line needs kNativeTableSize raised with it. Too many lines for the size do not compile,
// but too few do: the rest of the array is then zero-filled, and table 0 would match an entry with
// a null dispatcher. Each number may appear once, since a lookup stops at the first match. The
// ascending order is for the reader; the scan does not depend on it.
const NativeTableEntry kNativeTable[kNativeTableSize] = {
    {1, &XSSetPropFlags},
    {2, &LibraryScriptNative},
    {3, &ConversionNatives},
    {4, &XSSetNative},
    {5, &MouseNatives},
    {9, &UpdateAfterEventNative},
    {11, &CapabilitiesQueryNative},
    {12, &SecurityNatives},
    {13, &ImeNatives},
    {14, &ExternalInterfaceNatives},
    {100, &GlobalFunctionNatives},
    {101, &ObjectNatives},
    {102, &StringCaseNatives},
    {103, &DateNatives},
    {104, &TextFieldNatives},
    {105, &ButtonNatives},
    {106, &NumberNatives},
    {107, &BooleanNatives},
    {110, &TextFormatNatives},
    {111, &PrintJobNatives},
    {112, &MovieClipLoaderNatives},
    {113, &StyleSheetNatives},
    {200, &MathNatives},
    {250, &IntervalNatives},
    {251, &StringNatives},
    {252, &ArrayNatives},
    {253, &XmlNatives},
    {300, &XmlToObjectNative},
    {301, &LoadVarsNatives},
    {400, &XmlSocketNatives},
    {500, &SoundNatives},
    {600, &SelectionNatives},
    {666, &StageNatives},
    {667, &VideoNatives},
    {700, &ColorNatives},
    {800, &KeyNatives},
    {900, &MovieClipNatives},
    {901, &MovieClipDrawingNatives},
    {1066, &SetClipboardNative},
    {1067, &TextSnapshotNatives},
    {1100, &BitmapDataNatives},
    {1101, &DropShadowFilterNatives},
    {1102, &BlurFilterNatives},
    {1103, &GlowFilterNatives},
    {1105, &ColorTransformNatives},
    {1106, &TransformNatives},
    {1107, &BevelFilterNatives},
    {1108, &GradientFilterNatives},
    {1109, &ConvolutionFilterNatives},
    {1110, &ColorMatrixFilterNatives},
    {1111, &DisplacementMapFilterNatives},
    {1112, &BitmapFilterNatives},
    {1999, &AccessibilityNatives},
    {2100, &NetConnectionNatives},
    {2101, &NetStreamNatives},
    {2102, &CameraNatives},
    {2104, &MicrophoneNatives},
    {2106, &SharedObjectNatives},
    {2107, &SystemSettingsNatives},
    {2150, &TextRendererNatives},
    {2151, &TextRendererNatives},
    {2198, &RemoteLSOUsageNatives},
    {2200, &LocalConnectionNatives},
    {2201, &ProductNatives},
    {2204, &FileReferenceNatives},
    {2205, &FileReferenceListNatives},
    {2341, &LocalPortNatives},
};

// The numbers have gaps, so null is an ordinary answer: 1103 and 1105 are found, 1104 is not.
// Callers have to test for it before they install or call the dispatcher.
NativeDispatcher FindNativeDispatcher(uint32_t table) {
  for (const NativeTableEntry& entry : kNativeTable) {
    if (entry.table == table) return entry.dispatcher;
  }
  return nullptr;
}

}  // namespace vxm
