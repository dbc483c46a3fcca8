// Table 901, the drawing methods of MovieClip.prototype: script arguments
// turned into the commands of the clip's drawing list, and the clip's
// scaling grid.
#include <cmath>
#include <cstring>

#include "builtins/clip/drawing_natives.h"
#include "builtins/bitmap/bitmap_data_value.h"
#include "render/bitmapdata/bitmap_data.h"
#include "builtins/clip/movie_clip_natives.h"
#include "builtins/language/geometry_makers.h"
#include "builtins/language/native_dispatchers.h"
#include "core/script/conversions.h"
#include "core/base/float_to_int.h"
#include "player/script_clips/geometry_readers.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "player/display/display_object.h"
#include "player/display/drawing_commands.h"
#include "player/player.h"
#include "player/display/render_state.h"
#include "player/display/scale9_mapper.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

// Turns script drawing calls into commands on the clip's DrawingCommands list.
// MovieClipDrawingNatives selects a handler by the call's methodIndex; the handlers convert the
// arguments in script form to numbers, flags and matrices and pass them on. Clip creation and the
// scaling grid are answered first, so those calls ask for no command list. Missing arguments get
// defaults in fills and line styles, while moves, lines, curves and bitmap fills without their
// required arguments do nothing.
enum DrawingMethod : int {
  kCreateEmptyMovieClip = 0,
  kBeginFill = 1,
  kBeginGradientFill = 2,
  kMoveTo = 3,
  kLineTo = 4,
  kCurveTo = 5,
  kLineStyle = 6,
  kEndFill = 7,
  kClear = 8,
  kLineGradientStyle = 9,
  kBeginMeshFill = 10,
  kBeginBitmapFill = 11,
  kScale9GridGet = 12,
  kScale9GridSet = 13,
};

// Scaling, joints and caps each have their own bits. kScaleNone is both scale bits together (0x2 |
// 0x4 = 0x6), so testing a single scale bit also matches it. Each caps value sets two bits, for
// example 0x140 = 0x100 | 0x40. A group left at zero means that its argument was absent or not a
// known word.
enum LineFlags : uint32_t {
  kPixelHinting = 0x1,
  kScaleVertical = 0x2,
  kScaleHorizontal = 0x4,
  kScaleNone = 0x6,
  kJointBevel = 0x10,
  kJointMiter = 0x20,
  kCapsNone = 0x140,
  kCapsSquare = 0x280,
};

constexpr int32_t kDefaultMiterLimit = 768;  // 3.0 in 8.8

// A coordinate argument in twips; NaN is 0.
int32_t CoordinateTwips(PlayerCore& player, ScriptValue v) {
  double d = ValueToNumber(player, v);
  if (std::isnan(d)) d = 0;
  return PixelsToTwips(d);
}

// Exact, case-sensitive match. The converted text belongs to this function, which frees it on both
// outcomes; a null conversion matches nothing.
bool TextIs(PlayerCore& player, ScriptValue v, const char* text) {
  char* s = ValueToCString(player, v);
  const bool same = s != nullptr && std::strcmp(s, text) == 0;
  MemFree(s);
  return same;
}

// An alpha argument: ToInt32 below version 8, the number itself from 8.
double AlphaArgument(PlayerCore& player, ScriptValue v, bool v8) {
  // An alpha of 50.7 is passed on as 50 below version 8 and as 50.7 from version 8.
  return v8 ? ValueToNumber(player, v) : static_cast<double>(ValueToInt32(player, v));
}

void BeginFill(NativeCall* call, DrawingCommands* commands, bool v8) {
  PlayerCore& player = *call->player;
  // An explicit undefined counts like a missing colour: the command still goes out, with white and
  // a true last argument that marks the colour as absent.
  const bool hasColor = call->argc >= 1 && !call->argv[0].LookThrough().IsUndefined();
  const uint32_t rgb = hasColor ? static_cast<uint32_t>(ValueToInt32(player, call->argv[0])) : 0xFFFFFF;
  const double alpha = call->argc >= 2 ? AlphaArgument(player, call->argv[1], v8) : 100.0;
  commands->BeginFill(rgb, alpha, !hasColor);
}

// Reads arguments four to seven by position: pixel hinting, scaling, caps, joints. Each text
// argument adds at most one value, and an unknown word adds nothing. The word "none" means
// something different in the scaling and caps positions, so the checks can't be merged.
uint32_t LineFlagsFromArguments(NativeCall* call) {
  PlayerCore& player = *call->player;
  uint32_t flags = 0;
  if (call->argc >= 4 && ToBoolean(player, call->argv[3])) flags |= kPixelHinting;
  if (call->argc >= 5) {
    if (TextIs(player, call->argv[4], "vertical")) flags |= kScaleVertical;
    else if (TextIs(player, call->argv[4], "horizontal")) flags |= kScaleHorizontal;
    else if (TextIs(player, call->argv[4], "none")) flags |= kScaleNone;
  }
  if (call->argc >= 6) {
    if (TextIs(player, call->argv[5], "none")) flags |= kCapsNone;
    else if (TextIs(player, call->argv[5], "square")) flags |= kCapsSquare;
  }
  if (call->argc >= 7) {
    if (TextIs(player, call->argv[6], "bevel")) flags |= kJointBevel;
    else if (TextIs(player, call->argv[6], "miter")) flags |= kJointMiter;
  }
  return flags;
}

void LineStyle(NativeCall* call, DrawingCommands* commands, bool v8) {
  PlayerCore& player = *call->player;
  // Without a thickness the command is still sent, with noLine true and 1.0 as a placeholder
  // width.
  const bool noLine = call->argc < 1 || call->argv[0].LookThrough().IsUndefined();
  const double thickness = noLine ? 1.0 : ValueToNumber(player, call->argv[0]);
  const uint32_t rgb = call->argc >= 2 ? static_cast<uint32_t>(ValueToInt32(player, call->argv[1])) : 0;
  const double alpha = call->argc >= 3 ? AlphaArgument(player, call->argv[2], v8) : 100.0;
  uint32_t flags = 0;
  int32_t miterLimit = 0;
  // Below version 8 the arguments after alpha are not read, and flags and miter limit stay 0.
  if (v8) {
    flags = LineFlagsFromArguments(call);
    if (call->argc >= 8) {
      // The limit is 8.8 fixed point: 2.5 becomes 640. An explicit eighth argument is used
      // whatever the joint is; the default applies only when "miter" was asked for.
      miterLimit = TruncateInt32(ValueToNumber(player, call->argv[7]) * 256);
    } else if ((flags & kJointMiter) != 0) {
      miterLimit = kDefaultMiterLimit;
    }
  }
  // Whole pixels: 0.5 draws a hairline of width 0.
  commands->LineStyle(std::trunc(thickness), rgb, alpha, noLine, flags, miterLimit);
}

}  // namespace

void GetScale9Grid(NativeCall* call, DisplayObject* object) {
  const SRect& grid = object->extras().scale9Grid;
  // This value in xmin marks a missing grid; the call's result is then left untouched.
  if (grid.xmin == kRectEmpty) return;
  // Twips become whole pixels by integer division, with the fraction dropped toward zero: edges 30
  // and 70 give x 1 and width 2. The width comes from the difference of the edges in 64 bits, so
  // that edges far apart don't overflow before the division.
  NewScriptRectangle(call, grid.xmin / 20, grid.ymin / 20,
                     static_cast<int32_t>((int64_t{grid.xmax} - grid.xmin) / 20),
                     static_cast<int32_t>((int64_t{grid.ymax} - grid.ymin) / 20));
}

// Anything but exactly one argument that reads as a rectangle, with its edges in order, stores the
// default-constructed grid in place of the old one.
void SetScale9Grid(NativeCall* call, DisplayObject* object) {
  call->result.SetBool(false);
  SRect grid;
  ScriptRectRecord rect;
  if (call->argc == 1 && call->argv[0].LookThrough().IsObject() &&
      ReadRectObject(*call->player, call->argv[0], &rect)) {
    // The edges are summed in 64 bits, so x 2000000000 with width 2000000000 gives 4000000000 and
    // does not wrap to a negative right edge.
    const int64_t left = rect.x, top = rect.y;
    const int64_t right = left + rect.width, bottom = top + rect.height;
    // A negative width or height fails here; zero passes, and the usability test below decides
    // about it.
    if (left <= right && top <= bottom) {
      // Pixels to twips: x 10 with width 30 gives xmin 200 and xmax 800.
      grid.xmin = TruncateToLow32(static_cast<double>(left * 20));
      grid.xmax = TruncateToLow32(static_cast<double>(right * 20));
      grid.ymin = TruncateToLow32(static_cast<double>(top * 20));
      grid.ymax = TruncateToLow32(static_cast<double>(bottom * 20));
    }
  }
  object->SetScale9Grid(grid);
  RenderState identity;
  SMatrix::SetIdentity(&identity.matrix, object->Version8Rules());
  Scale9Mapper buffer(object->Version8Rules(), identity.matrix);
  // Usability is found by asking the object for a mapper under an identity matrix, after the new
  // grid is stored. The mapper is only compared with null; its buffer ends with this call.
  const bool usable = !grid.IsEmpty() && object->GetScale9Mapper(identity, &buffer, nullptr) != nullptr;
  call->result.SetBool(usable);
  object->Invalidate();
}

namespace {

// beginBitmapFill(bitmap [, matrix [, repeat [, smoothing]]]): one bitmap
// pixel per twentieth of the matrix's unit, so that without a matrix a
// bitmap pixel is a stage pixel.
void BeginBitmapFill(NativeCall* call, DrawingCommands* commands) {
  if (call->argc < 1) return;
  BitmapData* bitmap = BitmapDataFromValue(call, call->argv[0]);
  // A value that gives no valid bitmap returns before any command, so the list is not touched.
  if (bitmap == nullptr || !bitmap->IsValid()) return;
  PlayerCore& player = *call->player;
  SMatrix matrix;
  SMatrix::SetIdentity(&matrix, true);
  SMatrix read;
  // Only a result of exactly 1 accepts the script's matrix; otherwise the plain scale of 20 is
  // used.
  if (call->argc >= 2 && ReadMatrixObject(player, call->argv[1], &read, true) == 1) {
    matrix = read;
    // Only a to d are multiplied, so an a of 0.5 becomes 10; the translation stays as
    // ReadMatrixObject delivered it.
    SMatrix::SetA(&matrix, read.GetA() * 20);
    SMatrix::SetB(&matrix, read.GetB() * 20);
    SMatrix::SetC(&matrix, read.GetC() * 20);
    SMatrix::SetD(&matrix, read.GetD() * 20);
  } else {
    SMatrix::SetA(&matrix, 20);
    SMatrix::SetD(&matrix, 20);
  }
  // Repeat defaults to true and smoothing to false. The command takes the opposite of repeat,
  // hence the negation below.
  const bool repeat = call->argc >= 3 ? ToBoolean(player, call->argv[2].LookThrough()) : true;
  const bool smoothing = call->argc >= 4 && ToBoolean(player, call->argv[3].LookThrough());
  commands->BeginBitmapFill(bitmap, matrix, !repeat, smoothing);
}

}  // namespace

void MovieClipDrawingNatives(NativeCall* call) {
  TimelineThread* clip = ThisClip(call);
  if (clip == nullptr) return;
  DisplayObject* object = clip->displayObject;
  const int index = call->methodIndex;
  switch (index) {
    case kCreateEmptyMovieClip:
      AttachOrCreateClip(call, false, clip);
      return;
    case kScale9GridGet:
      GetScale9Grid(call, object);
      return;
    case kScale9GridSet:
      SetScale9Grid(call, object);
      return;
    default:
      break;
  }
  // Must stay ahead of EnsureDrawingCommands, so that an index outside the drawing methods does
  // not ask for a list.
  if (index < kBeginFill || index > kBeginBitmapFill) return;
  DrawingCommands* commands = object->EnsureDrawingCommands();
  if (commands == nullptr) return;
  PlayerCore& player = *call->player;
  const bool v8 = player.GetCurrentVersion() >= 8;
  switch (index) {
    case kBeginFill:
      BeginFill(call, commands, v8);
      return;
    case kBeginGradientFill:
    case kLineGradientStyle:
      DrawGradientFromArguments(call, commands, index == kLineGradientStyle);
      return;
    case kMoveTo:
    case kLineTo:
      if (call->argc < 2) return;
      if (index == kMoveTo) {
        commands->MoveTo(CoordinateTwips(player, call->argv[0]), CoordinateTwips(player, call->argv[1]));
      } else {
        commands->LineTo(CoordinateTwips(player, call->argv[0]), CoordinateTwips(player, call->argv[1]), true);
      }
      return;
    case kCurveTo:
      if (call->argc < 4) return;
      commands->CurveTo(CoordinateTwips(player, call->argv[0]), CoordinateTwips(player, call->argv[1]),
                        CoordinateTwips(player, call->argv[2]), CoordinateTwips(player, call->argv[3]));
      return;
    case kLineStyle:
      LineStyle(call, commands, v8);
      return;
    case kEndFill:
      commands->EndFill();
      return;
    case kClear:
      commands->Clear();
      return;
    case kBeginBitmapFill:
      BeginBitmapFill(call, commands);
      return;
    default:
      // beginMeshFill draws nothing.
      return;
  }
}

}  // namespace vxm
