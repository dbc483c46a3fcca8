/*
 * Converts text with iconv between a numbered code page and UTF-16. Each direction opens a
 * descriptor, then runs it until the input is used up. When iconv stops at input it cannot
 * convert, the loop writes a replacement, steps over the input and resumes. Naming UTF-16LE fixes
 * the byte order, so no byte order mark is written.
 */
#include "platform/system/code_page_converter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <iconv.h>

namespace vxm {
namespace {

// An iconv descriptor for one direction, closed at scope exit.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  // iconv_open reports failure as -1, not null.
  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  // iconv(3) with its result: (size_t)-1 and errno on failure.
  size_t Run(char** in, size_t* in_left, char** out, size_t* out_left) { return iconv(handle_, in, in_left, out, out_left); }

 private:
  iconv_t handle_;
};

// Code page 1252 becomes "CP1252". Ten digits at most, the prefix and the terminator fit the
// callers' 24 bytes.
void CodePageName(uint32_t code_page, char* name, size_t size) { std::snprintf(name, size, "CP%u", code_page); }

}  // namespace

long ConvertCodePageToUtf16(uint32_t code_page, const char* bytes, size_t length, uint16_t* out, size_t capacity) {
  char name[24];
  CodePageName(code_page, name, sizeof(name));
  Converter converter("UTF-16LE", name);
  if (!converter.valid()) return -1;
  char* in = const_cast<char*>(bytes);
  size_t in_left = length;
  char* out_bytes = reinterpret_cast<char*>(out);
  size_t out_left = capacity * sizeof(uint16_t);
  while (in_left > 0) {
    // iconv moves all four cursors even when it fails, so after an error `in` stands at the
    // offending input. Any other result means the input was consumed.
    if (converter.Run(&in, &in_left, &out_bytes, &out_left) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) return -1;
    // An undecodable byte (EILSEQ) or a sequence cut by the end (EINVAL).
    if (out_left < sizeof(uint16_t)) return -1;
    const uint16_t replacement = 0xFFFD;
    std::memcpy(out_bytes, &replacement, sizeof(replacement));
    out_bytes += sizeof(replacement);
    out_left -= sizeof(replacement);
    // A sequence cut by the end gets one replacement, however many bytes are left of it.
    if (errno == EINVAL) break;
    // Stepping a single byte gives the byte after a bad one its own chance to decode.
    ++in;
    --in_left;
  }
  return static_cast<long>((capacity * sizeof(uint16_t) - out_left) / sizeof(uint16_t));
}

long ConvertUtf16ToCodePage(uint32_t code_page, const uint16_t* units, size_t count, char* out, size_t capacity) {
  char name[24];
  CodePageName(code_page, name, sizeof(name));
  Converter converter(name, "UTF-16LE");
  if (!converter.valid()) return -1;
  // iconv's signature wants a non-const pointer, though it does not write to the input.
  char* in = reinterpret_cast<char*>(const_cast<uint16_t*>(units));
  size_t in_left = count * sizeof(uint16_t);
  char* out_bytes = out;
  size_t out_left = capacity;
  while (in_left > 0) {
    if (converter.Run(&in, &in_left, &out_bytes, &out_left) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) return -1;
    // A unit the code page lacks, or a lone surrogate.
    if (out_left < 1) return -1;
    *out_bytes++ = '?';
    --out_left;
    if (errno == EINVAL) break;
    in += sizeof(uint16_t);
    // The guard keeps the unsigned count from wrapping below zero. A surrogate pair the code page
    // lacks yields two question marks, as its second half then fails alone.
    in_left -= in_left >= sizeof(uint16_t) ? sizeof(uint16_t) : in_left;
  }
  return static_cast<long>(capacity - out_left);
}

}  // namespace vxm
