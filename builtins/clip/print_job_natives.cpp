// Table 111 (PrintJob): the constructor makes the player's one job (later
// objects get the accessors only and their methods do nothing), the page
// geometry accessors in points, and start, addPage and send. A page's
// target is a level number, a path or a clip reference, each only when the
// running code may reach the clip.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "builtins/language/native_dispatchers.h"
#include "builtins/language/native_properties.h"
#include "core/base/string_buffer.h"
#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "player/interpreter/native_call.h"
#include "player/player.h"
#include "player/print_job.h"
#include "player/printing/page_printing.h"
#include "player/script_clips/target_paths.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

constexpr uint32_t kTablePrintJob = 111;

// The odd numbers are the readers that Construct registers as 1 + 2 * i. The writer numbers
// between them have no entry here and fall to the dispatcher's default, so an assignment does
// nothing.
enum PrintJobMethod {
  kConstructor = 0,
  kPaperHeight = 1,
  kPaperWidth = 3,
  kPageHeight = 5,
  kPageWidth = 7,
  kOrientation = 9,
  kStart = 100,
  kAddPage = 101,
  kSend = 102,
};

// A printed area's sides are kept within this many pixels of the origin.
constexpr double kMaxAreaPixels = 1 << 20;

// Each constructed object gets the five accessors, but only the one that becomes the job's owner
// also gets the class code. PrintJobNatives tests both the code and the owner, so calls on the
// other objects return without setting a result.
void Construct(NativeCall* call, ScriptObject* self) {
  Player& player = *call->player;
  if (!call->isConstruct) return;
  static const char* const kNames[] = {"paperHeight", "paperWidth", "pageHeight", "pageWidth", "orientation"};
  for (uint32_t i = 0; i < 5; ++i) {
    // With i = 2 this registers pageHeight with reader 5 and writer 6, so the order of kNames must
    // match the reader numbers in PrintJobMethod.
    AddNativeProperty(player, self, kNames[i], kTablePrintJob, 1 + 2 * i, 2 + 2 * i, 0);
  }
  // A job whose object the collector took is over.
  if (PrintJobOwnerCollected(player.printJob)) player.FinishPrintJob(false);
  // Another object still owns the job, so this one stays without the class code.
  if (player.printJob != nullptr) return;
  auto* job = new (std::nothrow) PrintJobState();
  if (job == nullptr) return;
  // The job is stored in the player only once its owner is attached. Until then it belongs to this
  // function, which deletes it when attaching fails.
  if (!AttachPrintJobOwner(player, job, self)) {
    delete job;
    return;
  }
  player.printJob = job;
  self->setClassCode(kClassPrintJob);
}

// Points of a length in device pixels.
double Points(int32_t pixels, double resolution) {
  // An inch has 72 points. Adding 0.5 before truncating rounds a positive length to the nearest
  // point: 3508 pixels at 300 per inch give 841.92, then 842.42, then 842. A resolution of zero or
  // less yields 0 instead of being divided by.
  if (resolution <= 0) return 0;
  return std::trunc(double(pixels) * 72.0 / resolution + 0.5);
}

void Geometry(NativeCall* call, const PrintDevice* printer) {
  Player& player = *call->player;
  // Without a printer all five accessors read as the number 0, orientation included.
  if (printer == nullptr) {
    call->result.SetNumber(player, 0);
    return;
  }
  switch (call->methodIndex) {
    case kPaperHeight: call->result.SetNumber(player, Points(printer->paperHeight, printer->resolutionY)); return;
    case kPaperWidth: call->result.SetNumber(player, Points(printer->paperWidth, printer->resolutionX)); return;
    case kPageHeight: call->result.SetNumber(player, Points(printer->pageHeight, printer->resolutionY)); return;
    case kPageWidth: call->result.SetNumber(player, Points(printer->pageWidth, printer->resolutionX)); return;
    case kOrientation:
      call->result.SetStringForVersion(player, printer->portrait() ? "portrait" : "landscape",
                                       player.GetCurrentVersion());
      return;
    default: return;
  }
}

// printArea: xMin, xMax, yMin and yMax all numbers, in order; the sides in
// twips of whole pixels.
bool ReadPrintArea(Player& player, ScriptValue value, SRect* out) {
  // The output is written only on success. A missing side, a value that is not a number, NaN or a
  // minimum above its maximum rejects the whole area; equal sides pass.
  ScriptObject* area = value.IsObject() ? ToObject(player, value) : nullptr;
  if (area == nullptr) return false;
  static const char* const kSides[] = {"xMin", "xMax", "yMin", "yMax"};
  double sides[4];
  for (int i = 0; i < 4; ++i) {
    ScriptValue v = ScriptValue::Undefined();
    if (GetMemberByCName(player, area, kSides[i], &v, 0, nullptr) != 1 || !v.IsNumber()) return false;
    const double n = ValueToNumber(player, v);
    if (std::isnan(n)) return false;
    // Clamping here keeps the later conversion in range: 1048576 pixels times 20 are 20971520
    // twips, which fits int32_t. Infinities end at the limits too, and 10.9 becomes 10 pixels,
    // stored as 200 twips.
    sides[i] = std::clamp(std::trunc(n), -kMaxAreaPixels, kMaxAreaPixels);
  }
  if (sides[0] > sides[1] || sides[2] > sides[3]) return false;
  *out = SRect{int32_t(sides[0] * 20), int32_t(sides[1] * 20), int32_t(sides[2] * 20), int32_t(sides[3] * 20)};
  return true;
}

// The page's clip: a clip reference directly, else a level number or a
// path; only a clip the running code may reach.
TimelineThread* PageClip(NativeCall* call) {
  Player& player = *call->player;
  if (call->argc < 1) return nullptr;
  const ScriptValue target = call->argv[0];
  if (target.IsClipRef()) {
    auto* clip = static_cast<TimelineThread*>(target.GetDisplayObject(player));
    if (clip == nullptr || clip->scriptObject == nullptr) return nullptr;
    return player.CanReach(clip->scriptObject, 0) ? clip : nullptr;
  }
  StringBuffer text("");
  if (target.IsNumber()) {
    text.SetText("_level");
    const double level = ValueToNumber(player, target);
    // These bounds keep the cast to int32_t defined and the text within the buffer, at most ten
    // digits and the terminator. A level of 2.9 gives _level2.
    if (std::isnan(level) || level < 0 || level > 0x7FFFFFFF) return nullptr;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", int32_t(level));
    text.AppendText(digits);
  } else if (target.IsStringOrName()) {
    char* chars = ValueToCString(player, target);
    if (chars == nullptr) return nullptr;
    text.SetText(chars);
    MemFree(chars);
  }
  // A target of any other type has left the text empty and so names no clip.
  if (text.Data() == nullptr || text.Data()[0] == 0) return nullptr;
  return FindTargetClip(player, call->target, text.Data(), 0);
}

// The result starts as false, so each early return reports failure. A job in the wrong state, a
// printer error or a page without a clip ends the whole job, not just this page.
void AddPage(NativeCall* call) {
  Player& player = *call->player;
  call->result.SetBool(false);
  PrintJobState* job = player.printJob;
  if (job->state != PrintJobState::kStarted || job->target == nullptr || job->printer == nullptr ||
      job->printer->error) {
    player.FinishPrintJob(false);
    return;
  }
  SRect area;
  // An unusable area does not fail the call: the page is added with null in its place.
  const bool hasArea = call->argc > 1 && ReadPrintArea(player, call->argv[1], &area);
  bool asBitmap = false;
  if (call->argc > 2 && call->argv[2].IsObject()) {
    if (ScriptObject* options = ToObject(player, call->argv[2]); options != nullptr) {
      ScriptValue v = ScriptValue::Undefined();
      // Only a Boolean true counts; the number 1 or the string "true" leaves the option off.
      asBitmap = GetMemberByCName(player, options, "printAsBitmap", &v, 0, nullptr) == 1 &&
                 v.TypeCode() == kTypeBool && v.BoolValue();
    }
  }
  int32_t frame = -1;
  if (call->argc > 3 && call->argv[3].IsNumber()) {
    const double n = ValueToNumber(player, call->argv[3]);
    // Script counts frames from 1, the player from 0: 1 becomes 0 and 2.7 becomes 1. NaN fails
    // both comparisons and, like a number outside 1 to 16000, leaves -1.
    if (n >= 1 && n <= 16000) frame = int32_t(n) - 1;
  }
  TimelineThread* clip = PageClip(call);
  if (clip == nullptr) {
    player.FinishPrintJob(false);
    return;
  }
  call->result.SetBool(AddPrintJobPage(player, clip, hasArea ? &area : nullptr, asBitmap, frame));
}

}  // namespace

void PrintJobNatives(NativeCall* call) {
  Player& player = *call->player;
  ScriptObject* self = ToObject(player, call->thisValue);
  if (self == nullptr) return;
  // The constructor has to run before the ownership test below, because it is what gives the
  // object its class code and its job.
  if (call->methodIndex == kConstructor) {
    Construct(call, self);
    return;
  }
  if (self->classCode() != kClassPrintJob || !IsPrintJobOwner(player.printJob, self)) return;
  switch (call->methodIndex) {
    case kPaperHeight:
    case kPaperWidth:
    case kPageHeight:
    case kPageWidth:
    case kOrientation: Geometry(call, player.printJob->printer); return;
    case kStart: call->result.SetBool(StartPrintJob(player)); return;
    case kAddPage: AddPage(call); return;
    case kSend: player.FinishPrintJob(false); return;
    default: return;
  }
}

}  // namespace vxm
