// Table 1100 (vexil.display.BitmapData): the constructor, loadBitmap, the
// read-only accessors and the 23 methods. Methods preset the result to -1
// and answer -1 for a disposed bitmap or too few arguments; bad arguments
// give the small negative codes of each method.
#include <cstdint>
#include <cstring>

#include "builtins/bitmap/bitmap_data_draw.h"
#include "builtins/bitmap/bitmap_data_value.h"
#include "builtins/bitmap/filter_value.h"
#include "builtins/clip/color_transform_value.h"
#include "builtins/language/geometry_makers.h"
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/value_helpers.h"
#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/native_call.h"
#include "player/player.h"
#include "render/bitmapdata/bitmap_data.h"
#include "render/bitmapdata/bitmap_generators.h"
#include "render/bitmapdata/bitmap_region_ops.h"
#include "render/bitmapdata/bitmap_search.h"
#include "render/pixels/pixel_conversions.h"
#include "render/raster/color_transform.h"

namespace vxm {
namespace {

// The values are the native method indices of the table, so the order of the names is binding:
// counting on from kGetPixel = 1, kGetPixel32 is 10 and kGenerateFilterRect 23. Accessors take
// pairs from 100 on, the even index being the getter and the odd one after it the setter.
enum BitmapDataMethod : int32_t {
  kConstructor = 0,
  kGetPixel = 1, kSetPixel, kFillRect, kCopyPixels, kApplyFilter, kScroll, kThreshold, kDraw, kPixelDissolve,
  kGetPixel32, kSetPixel32, kFloodFill, kGetColorBoundsRect, kPerlinNoise, kColorTransform, kHitTest, kPaletteMap,
  kMerge, kNoise, kCopyChannel, kClone, kDispose, kGenerateFilterRect,
  kLoadBitmap = 40,
  kWidth = 100, kHeight = 102, kRectangle = 104, kTransparent = 106,
};

// Arguments each method needs.
int RequiredArguments(int32_t method) {
  // Counts only what a method cannot do without; later arguments get their defaults where they are
  // read. Merge needs 6, for instance, and its seventh, the alpha multiplier, defaults to 256.
  // Clone and dispose fall under the default of 0.
  switch (method) {
    case kGetPixel: case kGetPixel32: case kScroll: case kColorTransform: case kGenerateFilterRect:
    case kFillRect: case kGetColorBoundsRect:
      return 2;
    case kSetPixel: case kSetPixel32: case kFloodFill: case kCopyPixels: case kHitTest:
      return 3;
    case kApplyFilter: case kPaletteMap:
      return 4;
    case kThreshold: case kPixelDissolve: case kCopyChannel:
      return 5;
    case kPerlinNoise: case kMerge:
      return 6;
    case kNoise: case kDraw:
      return 1;
    default:
      return 0;
  }
}

// Reads the call's arguments by position with conversion. A default applies only when the argument
// is absent; an undefined that was passed is converted like any other value. It keeps a pointer to
// the call and a reference to the player, so it must not outlive them.
class Arguments {
 public:
  explicit Arguments(NativeCall* call) : call_(call), player_(*call->player) {}
  bool Has(int i) const { return i < call_->argc; }
  ScriptValue At(int i) const { return Has(i) ? call_->argv[i].LookThrough() : ScriptValue::Undefined(); }
  int32_t Int(int i, int32_t otherwise = 0) const { return Has(i) ? ValueToInt32(player_, At(i)) : otherwise; }
  // The default passes through int32_t and back without losing bits: 0xFFFFFFFF becomes -1 and
  // then 0xFFFFFFFF again.
  uint32_t Colour(int i, uint32_t otherwise = 0) const { return uint32_t(Int(i, int32_t(otherwise))); }
  double Number(int i, double otherwise = 0) const { return Has(i) ? ValueToNumber(player_, At(i)) : otherwise; }
  bool Bool(int i, bool otherwise = false) const { return Has(i) ? ToBoolean(player_, At(i)) : otherwise; }
  SPoint Point(int i) const {
    SPoint p{0, 0};
    // A value that is no point counts as (0, 0), the same as an absent one. Methods that must tell
    // the two apart call ReadBitmapPoint themselves.
    if (Has(i) && !ReadBitmapPoint(call_, At(i), &p)) p = SPoint{0, 0};
    return p;
  }

 private:
  NativeCall* call_;
  Player& player_;
};

// The source triple (sourceBitmap, sourceRect, destPoint): 0, or the
// method's code for a missing bitmap (-2), a bitmap without pixels (-3) or
// a source rectangle that is none (-4).
struct SourceTriple {
  // Borrowed from the script value; no reference is taken here.
  BitmapData* bitmap = nullptr;
  SRect rect;
  SPoint point{0, 0};
};
// The checks run in argument order, so the first bad argument decides the code. The destination
// point has no code of its own, since a bad one reads as (0, 0).
int ReadSourceTriple(NativeCall* call, SourceTriple* out) {
  Arguments a(call);
  out->bitmap = BitmapDataFromValue(call, a.At(0));
  if (out->bitmap == nullptr) return -2;
  if (!out->bitmap->IsValid()) return -3;
  if (!ReadBitmapRect(call, a.At(1), &out->rect)) return -4;
  out->point = a.Point(2);
  return 0;
}

// The lower bound is tested first, so it wins if the bounds are ever crossed.
int32_t ClampInt(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

void SetResultInt(NativeCall* call, int32_t v) { call->result.SetInt(*call->player, v); }

// A new object with the class's prototype holding data; false (data
// released) without memory.
bool NewBitmapObject(NativeCall* call, ScriptValue prototype, BitmapData* data) {
  Player& player = *call->player;
  ScriptObject* object = NewScriptObject(player, 4);
  if (object == nullptr) {
    data->Release(nullptr);
    return false;
  }
  // From here on the object is the call's result; the record is attached last, and the object's
  // finalizer then releases it.
  call->result.SetObject(player, object);
  object->SetProto(player, prototype, 0);
  AttachBitmapDataRecord(object, data);
  return true;
}

// Fills in the object made by new. With fewer than two arguments, or a size that gives no valid
// pixels, thisValue becomes undefined, so that no object without a record is handed out.
void Construct(NativeCall* call) {
  if (!call->isConstruct || !call->thisValue.IsObject()) return;
  Arguments a(call);
  Player& player = *call->player;
  BitmapData* data = nullptr;
  if (call->argc >= 2) {
    // Sides are read as 32-bit integers, then range-checked in 64 bits.
    data = new BitmapData(&player, a.Int(0), a.Int(1), a.Bool(2, true), a.Colour(3, 0xFFFFFFFFu));
  }
  if (data == nullptr || !data->IsValid()) {
    // The record was not attached to an object yet, so no finalizer would clean it up.
    if (data != nullptr) data->Dispose();
    call->thisValue = ScriptValue::Undefined();
    return;
  }
  AttachBitmapDataRecord(call->thisValue.Object(), data);
}

// A static method: thisValue is the class, and its "prototype" member becomes the prototype of the
// new object. Each early return leaves the result as the caller had it, because the -1 preset is
// made only for instance methods.
void LoadBitmap(NativeCall* call) {
  if (call->argc < 1 || !call->thisValue.IsObject()) return;
  Player& player = *call->player;
  char* name = ValueToCString(player, call->argv[0].LookThrough());
  if (name == nullptr) return;
  BitmapData* data = LoadBitmapFromExport(call, name);
  // The name is needed just for the lookup and is freed before the outcome is examined, which
  // covers each return below.
  MemFree(name);
  if (data == nullptr) return;
  if (!data->IsValid()) {
    data->Dispose();
    return;
  }
  ScriptValue prototype = ScriptValue::Undefined();
  GetMemberByCName(player, call->thisValue.Object(), "prototype", &prototype, 0, nullptr);
  NewBitmapObject(call, prototype, data);
}

// Collects the options and per-octave offsets, then lets the bitmap generate the noise over its
// whole area. The result becomes 0 only if that succeeds; otherwise the preset -1 stays.
void PerlinNoise(NativeCall* call, BitmapData* bitmap) {
  Arguments a(call);
  Player& player = *call->player;
  PerlinOptions o;
  o.baseX = a.Number(0);
  o.baseY = a.Number(1);
  // The limit of 30 is the length of the offset arrays below, which are indexed by octave; raising
  // one without the other would run past their end.
  o.octaves = ClampInt(a.Int(2), 0, 30);
  o.seed = a.Int(3);
  o.stitch = a.Bool(4);
  o.fractal = a.Bool(5);
  o.channels = a.Int(6, 7);
  o.grayScale = a.Bool(7);
  // Starts at zero, so octaves without an offset of their own are not shifted.
  double ox[30] = {}, oy[30] = {};
  const ScriptValue offsets = a.At(8);
  if (a.Has(8) && offsets.IsObject()) {
    ScriptObject* object = offsets.Object();
    // Both members are fetched before either output is written, so a failed read leaves x and y as
    // they were.
    auto readPoint = [&](ScriptValue v, double* x, double* y) {
      v = v.LookThrough();
      if (!v.IsObject()) return false;
      ScriptValue mx = ScriptValue::Undefined(), my = ScriptValue::Undefined();
      if (GetMemberByCName(player, v.Object(), "x", &mx, 0, nullptr) != 1 ||
          GetMemberByCName(player, v.Object(), "y", &my, 0, nullptr) != 1)
        return false;
      *x = ValueToNumber(player, mx);
      *y = ValueToNumber(player, my);
      return true;
    };
    double x = 0, y = 0;
    // One point object gives the same offset to all octaves, while an array gives element k to
    // octave k. With 4 octaves and an array of 2, octaves 2 and 3 stay at (0, 0).
    if (object->classCode() != kClassArray && readPoint(offsets, &x, &y)) {
      for (int k = 0; k < o.octaves; ++k) {
        ox[k] = x;
        oy[k] = y;
      }
    } else if (object->classCode() == kClassArray) {
      const int32_t length = object->GetLength(player);
      for (int k = 0; k < o.octaves && k < length; ++k) {
        ScriptValue element = ScriptValue::Undefined();
        object->GetElement(player, k, &element);
        if (!readPoint(element, &ox[k], &oy[k])) ox[k] = oy[k] = 0;
      }
    }
  }
  // These point at local arrays, so the options are usable only during this call.
  o.offsetX = ox;
  o.offsetY = oy;
  if (bitmap->PerlinNoise(bitmap->Bounds(), o)) {
    bitmap->NotifyAll();
    SetResultInt(call, 0);
  }
}

// Tests against a rectangle, a point or another bitmap, depending on what argument 2 turns out to
// be. The codes are -2 for a bad first point, -3 for an unusable second object and -4 for a bad
// second point; otherwise a boolean replaces the preset -1.
void HitTest(NativeCall* call, BitmapData* bitmap) {
  Arguments a(call);
  SPoint first;
  if (!ReadBitmapPoint(call, a.At(0), &first)) return SetResultInt(call, -2);
  const int32_t threshold = ClampInt(a.Int(1), 0, 255);
  const ScriptValue second = a.At(2);
  SRect rect;
  SPoint point;
  bool hit;
  // The rectangle has to be tried before the point: it has x and y as well, so the point test
  // would accept it and drop its size.
  if (ReadBitmapRect(call, second, &rect)) {
    hit = bitmap->HitTestRect(threshold, first, rect);
  } else if (ReadBitmapPoint(call, second, &point)) {
    hit = bitmap->HitTestPoint(threshold, first, point);
  } else if (BitmapData* other = BitmapDataFromValue(call, second); other != nullptr && other->IsValid()) {
    SPoint otherPoint{0, 0};
    // An absent fourth argument means (0, 0), but one that is present and no point is an error.
    if (call->argc >= 4 && !ReadBitmapPoint(call, a.At(3), &otherPoint)) return SetResultInt(call, -4);
    hit = bitmap->HitTestBitmap(threshold, first, *other, ClampInt(a.Int(4, 1), 0, 255), otherPoint);
  } else {
    return SetResultInt(call, -3);
  }
  call->result.SetBool(hit);
}

// Reads up to four lookup tables of 256 entries from arguments 3 to 6. They share one allocation,
// table c starting at entry 256 * c. A channel whose argument is missing or no object keeps a null
// table.
void PaletteMap(NativeCall* call, BitmapData* bitmap, const SourceTriple& source) {
  Arguments a(call);
  Player& player = *call->player;
  int32_t* storage = static_cast<int32_t*>(MemAlloc(sizeof(int32_t) * 256 * 4));
  if (storage == nullptr) return;
  const int32_t* tables[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int c = 0; c < 4; ++c) {
    const ScriptValue v = a.At(3 + c);
    if (!a.Has(3 + c) || !v.IsObject()) continue;
    int32_t* table = storage + 256 * c;
    const int32_t length = v.Object()->GetLength(player);
    for (int i = 0; i < 256; ++i) {
      ScriptValue element = ScriptValue::Undefined();
      // Entries past the end of a short array, or that cannot be read, become 0, so the whole
      // table is initialised.
      table[i] = i < length && v.Object()->GetElement(player, i, &element) ? ValueToInt32(player, element) : 0;
    }
    tables[c] = table;
  }
  bitmap->PaletteMap(source.bitmap, source.rect, source.point, tables);
  // The tables point into this block, so it is freed only after the mapping is done.
  MemFree(storage);
}

// The position in kNames is the operation code, "==" giving 2. Unknown or missing text gives 0,
// the code of "<".
int32_t ThresholdOperation(NativeCall* call, ScriptValue v) {
  static const char* const kNames[] = {"<", ">", "==", "!=", "<=", ">="};
  char* text = ValueToCString(*call->player, v);
  int32_t op = 0;
  for (int i = 0; text != nullptr && i < 6; ++i)
    if (std::strcmp(text, kNames[i]) == 0) op = i;
  MemFree(text);
  return op;
}

// Runs in two stages. The first switch handles the methods that work without a source triple and
// returns from each case; the others fall through its default, have their source triple read once,
// and are handled by the second switch. A case that returns without setting a result leaves the
// preset -1.
void Method(NativeCall* call, int32_t method, BitmapData* bitmap) {
  Arguments a(call);
  switch (method) {
    case kGetPixel:
      // getPixel drops the alpha byte, which getPixel32 below keeps: 0x80123456 answers 0x123456
      // here.
      return SetResultInt(call, int32_t(bitmap->GetPixel(a.Int(0), a.Int(1)) & 0x00FFFFFFu));
    case kGetPixel32:
      return SetResultInt(call, int32_t(bitmap->GetPixel(a.Int(0), a.Int(1))));
    case kSetPixel:
      bitmap->SetPixel(a.Int(0), a.Int(1), a.Colour(2));
      return SetResultInt(call, 0);
    case kSetPixel32:
      bitmap->SetPixel32(a.Int(0), a.Int(1), a.Colour(2));
      return SetResultInt(call, 0);
    case kFillRect: {
      SRect rect;
      if (!ReadBitmapRect(call, a.At(0), &rect)) return;
      BitmapFillRect(bitmap, rect, a.Colour(1));
      return SetResultInt(call, 0);
    }
    case kScroll:
      bitmap->Scroll(a.Int(0), a.Int(1));
      return SetResultInt(call, 0);
    case kFloodFill:
      return SetResultInt(call, bitmap->FloodFill(a.Int(0), a.Int(1), a.Colour(2)) ? 1 : 0);
    case kGetColorBoundsRect: {
      uint32_t colour = a.Colour(1);
      // For a transparent bitmap the colour is converted with StoredWord before the search; the
      // mask in argument 0 is passed on unchanged.
      if (bitmap->transparent()) colour = bitmap->StoredWord(colour);
      const SRect r = GetColorBoundsRect(*bitmap, a.Colour(0), colour, a.Bool(2, true));
      NewScriptRectangle(call, r.xmin, r.ymin, int32_t(r.Width()), int32_t(r.Height()));
      return;
    }
    case kPerlinNoise:
      return PerlinNoise(call, bitmap);
    case kColorTransform: {
      SRect rect;
      if (!ReadBitmapRect(call, a.At(0), &rect)) return SetResultInt(call, -2);
      SColorTransform transform;
      if (!ValueToColorTransform(a.At(1), &transform)) return SetResultInt(call, -3);
      BitmapColorTransform(bitmap, rect, transform);
      return;
    }
    case kHitTest:
      return HitTest(call, bitmap);
    case kNoise: {
      const int32_t low = ClampInt(a.Int(1, 0), 0, 255);
      // The upper bound is kept at or above the lower one: low 200 with high 100 gives 200 to 200.
      const int32_t high = ClampInt(a.Int(2, 255), low, 255);
      bitmap->Noise(bitmap->Bounds(), a.Int(0), low, high, a.Int(3, 7), a.Bool(4));
      bitmap->NotifyAll();
      return SetResultInt(call, 0);
    }
    case kClone: {
      BitmapData* copy = BitmapData::Clone(call->player, *bitmap);
      if (copy == nullptr) return;
      if (!copy->IsValid()) {
        copy->Dispose();
        return;
      }
      ScriptValue prototype = ScriptValue::Undefined();
      // The copy takes the prototype of the object itself, so a clone of a subclass instance keeps
      // its class.
      GetMemberByCName(*call->player, call->thisValue.Object(), "__proto__", &prototype, 0, nullptr);
      NewBitmapObject(call, prototype, copy);
      return;
    }
    case kDispose:
      // Users are told before the pixels are freed. The record stays attached to the script
      // object; only its pixels go.
      bitmap->NotifyAll();
      bitmap->FreePixels();
      return;
    case kDraw:
      return SetResultInt(call, DrawIntoBitmap(call, bitmap));
    case kGenerateFilterRect: {
      SRect rect;
      if (!ReadBitmapRect(call, a.At(0), &rect)) return;
      SRect out;
      if (!FilterRectOfValue(call, a.At(1), bitmap, rect, &out)) return SetResultInt(call, -2);
      NewScriptRectangle(call, out.xmin, out.ymin, int32_t(out.Width()), int32_t(out.Height()));
      return;
    }
    default:
      break;
  }
  // The methods that read another bitmap.
  SourceTriple source;
  if (const int code = ReadSourceTriple(call, &source); code != 0) return SetResultInt(call, code);
  switch (method) {
    case kCopyPixels: {
      // The alpha bitmap counts only if its point argument is given too; with just four arguments
      // it is ignored.
      BitmapData* alpha = call->argc >= 5 ? BitmapDataFromValue(call, a.At(3)) : nullptr;
      BitmapCopyPixels(bitmap, source.bitmap, source.rect, source.point, alpha, a.Point(4), a.Bool(5));
      return SetResultInt(call, 0);
    }
    case kApplyFilter:
      return SetResultInt(call, ApplyFilterValue(call, a.At(3), bitmap, source.bitmap, source.rect, source.point));
    case kThreshold: {
      // The count comes back in 64 bits and is narrowed for the script. An absent mask defaults to
      // all bits set, so whole colour words are compared.
      const int64_t passed =
          bitmap->Threshold(source.bitmap, source.rect, source.point, ThresholdOperation(call, a.At(3)), a.Colour(4),
                            a.Colour(5), a.Colour(6, 0xFFFFFFFFu), a.Bool(7));
      return SetResultInt(call, int32_t(passed));
    }
    case kPixelDissolve:
      return SetResultInt(
          call, bitmap->PixelDissolve(source.bitmap, source.rect, source.point, a.Int(3), a.Colour(4), a.Colour(5)));
    case kPaletteMap:
      return PaletteMap(call, bitmap, source);
    case kMerge: {
      // Multipliers run from 0 to 256, with 256 as the top of the scale, not 255.
      const int32_t m[4] = {ClampInt(a.Int(3), 0, 256), ClampInt(a.Int(4), 0, 256), ClampInt(a.Int(5), 0, 256),
                            ClampInt(a.Int(6, 256), 0, 256)};
      bitmap->Merge(source.bitmap, source.rect, source.point, m);
      return;
    }
    case kCopyChannel:
      bitmap->CopyChannel(source.bitmap, source.rect, source.point, a.Int(3), a.Int(4));
      return;
    default:
      return;
  }
}

void Accessor(NativeCall* call, int32_t method, BitmapData* bitmap) {
  switch (method) {
    case kWidth:
      return SetResultInt(call, bitmap->width());
    case kHeight:
      return SetResultInt(call, bitmap->height());
    case kRectangle:
      NewScriptRectangle(call, 0, 0, bitmap->width(), bitmap->height());
      return;
    case kTransparent:
      call->result.SetBool(bitmap->transparent());
      return;
    default:
      return;  // the setters: read-only
  }
}

}  // namespace

// Entry point of the table. The constructor and loadBitmap are handled first because they do not
// need an existing record; the rest need a thisValue with a valid bitmap and enough arguments, and
// answer -1 otherwise.
void BitmapDataNatives(NativeCall* call) {
  const int32_t method = call->methodIndex;
  if (!call->thisValue.IsObject()) return;
  if (method == kConstructor) return Construct(call);
  if (method == kLoadBitmap) return LoadBitmap(call);
  SetResultInt(call, -1);
  BitmapData* bitmap = BitmapDataFromValue(call, call->thisValue);
  if (bitmap == nullptr || !bitmap->IsValid()) return;
  if (method >= kWidth) return Accessor(call, method, bitmap);
  // Rejects indices in the gaps of the enum, such as 24 or 99, before the argument count is
  // compared.
  if (method < kGetPixel || method > kGenerateFilterRect || call->argc < RequiredArguments(method)) return;
  Method(call, method, bitmap);
}

}  // namespace vxm
