// The dispatchers of the native method tables, one per table number. A
// dispatcher switches on call->methodIndex; a table whose natives are not
// written yet is bound to UnbuiltNatives in native_table.cpp.
#pragma once

#include "core/script/rare_fields.h"

namespace vxm {

// Declares the functions that kNativeTable binds to table numbers, so that the table can take
// their addresses without knowing their implementations. They share one signature: arguments, this
// value and method index come in through the NativeCall, and the answer goes back through its
// result. The number after each declaration repeats the table's key for the reader; the binding
// itself is made in native_table.cpp. Tables 2100, 2106 and 2107 are bound there too, but are not
// declared here.
struct NativeCall;

// Stands for a table whose natives are not written yet: every method
// leaves the result undefined.
void UnbuiltNatives(NativeCall* call);

void XSSetPropFlags(NativeCall* call);             // 1
// Does not look at the method index: any index of this table gives the same answer.
void LibraryScriptNative(NativeCall* call);        // 2
void ConversionNatives(NativeCall* call);          // 3
void XSSetNative(NativeCall* call);                // 4 (0 XSSetNative, 1 XSSetNativeAccessor)
// Index 0 shows the pointer and 1 hides it; other indices leave the result unset.
void MouseNatives(NativeCall* call);               // 5
void UpdateAfterEventNative(NativeCall* call);     // 9
void CapabilitiesQueryNative(NativeCall* call);    // 11
void SecurityNatives(NativeCall* call);            // 12
void ImeNatives(NativeCall* call);                 // 13
void ExternalInterfaceNatives(NativeCall* call);   // 14
void ExternalInterfaceNatives(NativeCall* call);   // 14
void GlobalFunctionNatives(NativeCall* call);      // 100
void ObjectNatives(NativeCall* call);              // 101
void StringCaseNatives(NativeCall* call);          // 102
void DateNatives(NativeCall* call);                // 103
void TextFieldNatives(NativeCall* call);           // 104
void ButtonNatives(NativeCall* call);              // 105
// Shares its index layout with BooleanNatives: 0 valueOf, 1 toString, 2 constructor.
void NumberNatives(NativeCall* call);              // 106
void BooleanNatives(NativeCall* call);             // 107
void TextFormatNatives(NativeCall* call);          // 110
void PrintJobNatives(NativeCall* call);            // 111
void MovieClipLoaderNatives(NativeCall* call);     // 112
void StyleSheetNatives(NativeCall* call);          // 113
// An index it does not know gives NaN, where many other tables leave the result unset.
void MathNatives(NativeCall* call);                // 200
// One index clears both kinds of timer, since repeating and one-shot timers are cancelled by id in
// the same list.
void IntervalNatives(NativeCall* call);            // 250
void StringNatives(NativeCall* call);              // 251
void ArrayNatives(NativeCall* call);               // 252
void XmlNatives(NativeCall* call);                 // 253
void XmlToObjectNative(NativeCall* call);          // 300
void LoadVarsNatives(NativeCall* call);            // 301
void XmlSocketNatives(NativeCall* call);           // 400
void SoundNatives(NativeCall* call);               // 500
void SelectionNatives(NativeCall* call);           // 600
void StageNatives(NativeCall* call);               // 666
void VideoNatives(NativeCall* call);               // 667
void ColorNatives(NativeCall* call);               // 700
// While the last key belongs to a domain the running script may not read, every method here
// answers 0 or false, the key-state queries included.
void KeyNatives(NativeCall* call);                 // 800
void MovieClipNatives(NativeCall* call);           // 900
void MovieClipDrawingNatives(NativeCall* call);    // 901
void SetClipboardNative(NativeCall* call);         // 1066
void TextSnapshotNatives(NativeCall* call);        // 1067
void BitmapDataNatives(NativeCall* call);          // 1100
void DropShadowFilterNatives(NativeCall* call);    // 1101
void BlurFilterNatives(NativeCall* call);          // 1102
void GlowFilterNatives(NativeCall* call);          // 1103
void ColorTransformNatives(NativeCall* call);      // 1105
void TransformNatives(NativeCall* call);           // 1106
void BevelFilterNatives(NativeCall* call);         // 1107
void GradientFilterNatives(NativeCall* call);      // 1108
void ConvolutionFilterNatives(NativeCall* call);   // 1109
void ColorMatrixFilterNatives(NativeCall* call);   // 1110
void DisplacementMapFilterNatives(NativeCall* call);  // 1111
void BitmapFilterNatives(NativeCall* call);        // 1112
void AccessibilityNatives(NativeCall* call);       // 1999
void NetStreamNatives(NativeCall* call);           // 2101
void CameraNatives(NativeCall* call);              // 2102
void MicrophoneNatives(NativeCall* call);          // 2104
// Bound under two table numbers, so one function answers for both.
void TextRendererNatives(NativeCall* call);        // 2150, 2151
void RemoteLSOUsageNatives(NativeCall* call);      // 2198
// Indices above 3 give false, and a this value that is not an object leaves the result unset.
void LocalConnectionNatives(NativeCall* call);     // 2200
void ProductNatives(NativeCall* call);             // 2201
void FileReferenceNatives(NativeCall* call);       // 2204
void FileReferenceListNatives(NativeCall* call);   // 2205
// The first argument of each method is the port. An exchange that fails also closes that port, so
// the script has to open it again before the next one.
void LocalPortNatives(NativeCall* call);           // 2341

// TextField's htmlText, condenseWhite and styleSheet accessors (table-104
// method indices 19/20, 55/56, 59/60) of an edit-text field.
class EditText;
// Takes the field as a second parameter, so it does not fit the dispatcher signature and cannot be
// a table entry; its caller must already have found the field.
void TextFieldHtmlAccessor(NativeCall* call, EditText* field);

// The dispatcher of XSnative (native data 0) and XSconstructor (1).
void NativeEntryDispatcher(NativeCall* call);

}  // namespace vxm
