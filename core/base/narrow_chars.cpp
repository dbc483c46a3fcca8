#include "core/base/narrow_chars.h"

#include <cstring>

#include "core/base/code_pages.h"
#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/base/utf8.h"
#include "core/base/wide_string.h"

namespace vxm {
namespace {

// Length of the UTF-8 sequence at p, cut short at the terminating 0.
size_t Utf8StepWithinText(const char* p) {
  const size_t length = static_cast<size_t>(Utf8SequenceLength(static_cast<uint8_t>(*p)));
  size_t i = 1;
  while (i < length && p[i] != 0) ++i;
  return i;
}

// A double-byte character takes its trail byte unless the text ends there.
size_t DbcsStepWithinText(const char* p) {
  return (IsDbcsLeadByte(static_cast<uint8_t>(p[0])) && p[1] != 0) ? 2 : 1;
}

}  // namespace

int32_t NarrowCharCount(const char* text, int version, bool multi_byte) {
  if (text == nullptr) return 0;
  int32_t count = 0;
  if (version >= 6) {
    for (const char* p = text; *p != 0;) {
      const size_t step = Utf8StepWithinText(p);
      ++count;
      if (step < static_cast<size_t>(Utf8SequenceLength(static_cast<uint8_t>(*p)))) break;  // cut short: ends the count
      p += step;
    }
    return count;
  }
  if (multi_byte) {
    for (const char* p = text; *p != 0; p += DbcsStepWithinText(p)) ++count;
    return count;
  }
  return static_cast<int32_t>(std::strlen(text));
}

int NarrowCompare(const char* a, const char* b, int version) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  if (version >= 6) {
    uint16_t* wa = Utf8ToUtf16(a);
    uint16_t* wb = Utf8ToUtf16(b);
    const uint16_t empty = 0;
    const int result = WideStrCmp(wa ? wa : &empty, wb ? wb : &empty);
    MemFree(wa);
    MemFree(wb);
    return result;
  }
  const uint8_t* pa = reinterpret_cast<const uint8_t*>(a);
  const uint8_t* pb = reinterpret_cast<const uint8_t*>(b);
  for (;;) {
    if (*pa == 0) return -static_cast<int>(*pb);
    uint32_t ca = *pa++;
    if (IsDbcsLeadByte(static_cast<uint8_t>(ca)) && *pa != 0) ca = ca * 256 + *pa++;
    uint32_t cb = 0;
    if (*pb != 0) {
      cb = *pb++;
      if (IsDbcsLeadByte(static_cast<uint8_t>(cb)) && *pb != 0) cb = cb * 256 + *pb++;
    }
    if (ca != cb) return static_cast<int>(static_cast<uint16_t>(ca)) - static_cast<int>(static_cast<uint16_t>(cb));
  }
}

const char* NarrowAdvance(const char* text, int32_t n, int version) {
  if (text == nullptr) return nullptr;
  const char* p = text;
  for (int32_t i = 0; i < n && *p != 0; ++i) p += version >= 6 ? Utf8StepWithinText(p) : DbcsStepWithinText(p);
  return p;
}

char* NarrowSubstring(const char* text, int32_t start, int32_t count, int version, bool multi_byte) {
  if (text == nullptr) text = "";
  const int32_t total = NarrowCharCount(text, version, multi_byte);
  if (start < 0) start = 0;
  if (start > total) start = total;
  if (count < 0 || count > total - start) count = total - start;
  if (version >= 6 || multi_byte) {
    const char* from = NarrowAdvance(text, start, version);
    const char* to = NarrowAdvance(from, count, version);
    return StrNDup(from, static_cast<size_t>(to - from));
  }
  return StrNDup(text + start, static_cast<size_t>(count));
}

}  // namespace vxm
