// AMF0 markers and the limits every AMF0 transfer keeps against hostile input.
#pragma once

#include <cstdint>

namespace vxm {

enum AmfMarker : uint8_t {
  kAmfNumber = 0,
  kAmfBoolean = 1,
  kAmfString = 2,
  kAmfObject = 3,
  kAmfMovieClip = 4,  // read as a string, never written
  kAmfNull = 5,
  kAmfUndefined = 6,
  kAmfReference = 7,
  kAmfEcmaArray = 8,
  kAmfObjectEnd = 9,
  kAmfStrictArray = 10,
  kAmfDate = 11,
  kAmfLongString = 12,
  kAmfUnsupported = 13,
  kAmfRecordSet = 14,  // read as nothing, never written
  kAmfXml = 15,
  kAmfTypedObject = 16,
};

// Texts longer than this go as long strings; names can never be longer.
constexpr uint32_t kAmfMaxShortText = 0xFFFF;
// References carry 16 bits: an object recorded above this index is written in full again.
constexpr int32_t kAmfMaxReferenceIndex = 0xFFFF;

// Bounds the nesting of objects and arrays, and the number of values, of one
// transfer (reading or writing), so a hostile peer or file cannot overflow
// the stack or make a transfer run without end.
class AmfNesting {
 public:
  static constexpr int kMaxDepth = 256;
  static constexpr uint32_t kMaxValues = 1u << 22;

  // False, and the transfer is to stop, when one more level or value would pass a limit.
  bool Enter() {
    if (depth_ >= kMaxDepth) return false;
    ++depth_;
    return true;
  }
  void Leave() {
    if (depth_ > 0) --depth_;
  }
  bool CountValue() { return ++values_ <= kMaxValues; }
  int depth() const { return depth_; }
  uint32_t values() const { return values_; }

 private:
  int depth_ = 0;
  uint32_t values_ = 0;
};

}  // namespace vxm
