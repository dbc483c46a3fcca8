// fuzz-links: vxm_core
// UTF-8, UTF-16 and code-page decoding of arbitrary bytes, and the narrow
// character operations on the result.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/code_pages.h"
#include "core/memory/mem_alloc.h"
#include "core/base/narrow_chars.h"
#include "core/base/text_conversion.h"
#include "core/base/utf8.h"

// Runs the same bytes through two kinds of call: those given a length, which are offered the whole
// input, and those given only a pointer, which need the terminated copy and see it end at its
// first 0 byte. No result is compared, and returned strings go straight to MemFree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One unit beyond the capacity passed below keeps the buffer non-empty when size is 0.
  std::vector<uint16_t> units(size + 1);
  vxm::DecodeUtf8ToWide(data, size, units.data(), size);
  vxm::DecodeUtf8ToWide(data, size, nullptr, 0);
  std::vector<char> text(data, data + size);
  text.push_back(0);
  vxm::MemFree(vxm::Utf8ToUtf16(text.data()));
  for (int code = 0; code <= 7; ++code) vxm::MemFree(vxm::ConvertTextToUtf8(data, size, code));
  vxm::DetectByteOrderMark(data, size);
  for (uint32_t code_page : {1252u, 932u, 936u}) {
    vxm::SetSystemCodePage(code_page);
    for (int version : {5, 6}) {
      const int32_t count = vxm::NarrowCharCount(text.data(), version, true);
      vxm::MemFree(vxm::NarrowSubstring(text.data(), count / 3, count / 2, version, true));
      vxm::MemFree(vxm::NarrowSubstring(text.data(), 1, -1, version, false));
      vxm::NarrowAdvance(text.data(), count, version);
      vxm::NarrowCompare(text.data(), "abc", version);
      vxm::MemFree(vxm::ConvertTextForVersion(text.data(), version));
    }
    vxm::MemFree(vxm::Utf8ToMultiByte(text.data()));
  }
  // The code page outlasts this call; without the reset the next input would begin under 936.
  vxm::SetSystemCodePage(vxm::kDefaultSystemCodePage);
  return 0;
}
