// Table 1067 (TextSnapshot): the constructor takes one clip (a clip
// reference, or the clip's own object as a clip method's `this` gives it)
// and keeps the snapshot of its static text as the object's native data;
// the methods check their argument counts, convert the arguments and ask
// the snapshot. End indices from script are exclusive (getTextRunInfo
// passes its own on).
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/value_helpers.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"
#include "text/layout/text_snapshot.h"

namespace vxm {

namespace {

// Serves script calls on a snapshot of a clip's static text. Construct creates the snapshot and
// hands it to the script object as native data with a finalizer; the other methods get it back
// through SnapshotOf, which relies on the class code. TextSnapshotNatives then checks the argument
// count, converts the arguments and passes them on. A wrong count or a missing snapshot leaves the
// result unset.
enum TextSnapshotMethod {
  kConstructor = 0,
  kGetCount = 1,
  kSetSelected = 2,
  kGetSelected = 3,
  kGetText = 4,
  kGetSelectedText = 5,
  kHitTestTextNearPos = 6,
  kFindText = 7,
  kSetSelectColor = 8,
  kGetTextRunInfo = 9,
};

// The script object owns its snapshot, and this finalizer is where it is deleted.
void FreeSnapshot(ScriptObject*, uintptr_t data) { delete reinterpret_cast<TextSnapshot*>(data); }

void Construct(NativeCall* call, ScriptObject* self) {
  Player& player = *call->player;
  // A plain call or a wrong argument count leaves the object without the class code, so later
  // methods on it find no snapshot and do nothing.
  if (!call->isConstruct || call->argc != 1) return;
  auto* clip = static_cast<TimelineThread*>(call->argv[0].GetDisplayObject(player));
  if (clip == nullptr || clip->displayObject == nullptr) return;
  TextSnapshot* snapshot = TextSnapshot::Create(player, clip->displayObject);
  if (snapshot == nullptr) return;
  // The data and its finalizer go in before the class code, because SnapshotOf takes the class
  // code as proof that the native data is a TextSnapshot.
  self->SetNativeData(reinterpret_cast<uintptr_t>(snapshot));
  self->SetFinalizer(&FreeSnapshot);
  self->setClassCode(kClassTextSnapshot);
}

TextSnapshot* SnapshotOf(ScriptObject* self) {
  // The class code must be tested before the cast: the native data of another class would be read
  // as a snapshot pointer.
  if (self->classCode() != kClassTextSnapshot) return nullptr;
  return reinterpret_cast<TextSnapshot*>(self->rare().nativeData);
}

// A null string leaves the result unset instead of turning into an empty string.
void SetStringResult(NativeCall* call, ScriptString* s) {
  if (s != nullptr) call->result.SetString(s);
}

}  // namespace

void TextSnapshotNatives(NativeCall* call) {
  Player& player = *call->player;
  ScriptObject* self = ToObject(player, call->thisValue);
  if (self == nullptr) return;
  if (call->methodIndex == kConstructor) {
    Construct(call, self);
    return;
  }
  TextSnapshot* snapshot = SnapshotOf(self);
  if (snapshot == nullptr) return;
  const int32_t argc = call->argc;
  const ScriptValue* argv = call->argv;
  // Does not check the index against the argument count, so each case must test argc before using
  // it.
  auto integer = [&](int i) { return ValueToInt32(player, argv[i]); };
  // Exclusive script ends become inclusive ones.
  auto lastOf = [&](int i) {
    // An end of 5 becomes 4, the last index included. INT32_MIN is kept as it is, since
    // subtracting 1 would overflow.
    const int32_t end = integer(i);
    return end == INT32_MIN ? end : end - 1;
  };
  // Unlike the integer helper this one accepts a missing argument and gives false, which is how
  // the optional last flags of getText and getSelectedText work.
  auto boolean = [&](int i) { return i < argc && ToBoolean(player, argv[i]); };
  switch (call->methodIndex) {
    case kGetCount:
      if (argc == 0) call->result.SetNumber(player, snapshot->GetCount());
      return;
    case kSetSelected:
      if (argc == 3) snapshot->SetSelected(integer(0), lastOf(1), boolean(2));
      return;
    case kGetSelected:
      if (argc == 2) call->result.SetBool(snapshot->GetSelected(integer(0), lastOf(1)));
      return;
    case kGetText:
      if (argc == 2 || argc == 3) SetStringResult(call, snapshot->GetText(integer(0), lastOf(1), boolean(2)));
      return;
    case kGetSelectedText:
      if (argc == 0 || argc == 1) SetStringResult(call, snapshot->GetSelectedText(boolean(0)));
      return;
    case kHitTestTextNearPos:
      if (argc == 2 || argc == 3) {
        const double x = ValueToNumber(player, argv[0]);
        const double y = ValueToNumber(player, argv[1]);
        const double distance = argc == 3 ? ValueToNumber(player, argv[2]) : 0.0;
        // Whether a distance was given is passed separately, so an explicit 0 can be told from an
        // omitted argument.
        call->result.SetNumber(player, snapshot->HitTestTextNearPos(x, y, distance, argc == 3));
      }
      return;
    case kFindText:
      if (argc == 3) {
        const int32_t start = integer(0);
        ScriptString* text = ValueToScriptString(player, argv[1]);
        // A failed string conversion becomes a null pointer with count 0, and the search is still
        // asked for its answer.
        const uint16_t* units = text != nullptr ? text->Chars() : nullptr;
        const int32_t count = units != nullptr ? static_cast<int32_t>(text->length()) : 0;
        call->result.SetNumber(player, snapshot->FindText(start, units, count, boolean(2)));
      }
      return;
    case kSetSelectColor:
      if (argc == 1) {
        const uint32_t rgb = static_cast<uint32_t>(integer(0));
        // Swaps red and blue and makes the colour opaque. Script gives 0xRRGGBB: 0x112233 becomes
        // 0x11 | 0x2200 | 0x330000 | 0xFF000000, which is 0xFF332211. Bits above the low 24 are
        // dropped.
        const uint32_t colour = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16 | 0xFF000000u;
        snapshot->SetSelectColor(colour);
      }
      return;
    case kGetTextRunInfo:
      if (argc == 2) {
        ScriptValue array = ScriptValue::Undefined();
        // Both indices go through unchanged, without the step from exclusive to inclusive end.
        if (snapshot->GetTextRunInfo(integer(0), integer(1), &array)) {
          call->result = array;
        } else {
          // On failure whatever the call may have put in the array value is released, and script
          // gets null, not undefined.
          array.Release();
          call->result = ScriptValue::Null();
        }
      }
      return;
    default:
      return;
  }
}

}  // namespace vxm
