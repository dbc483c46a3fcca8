// giflib reading a GIF file held in memory: the reference decoder of the GIF
// tests and benchmarks.
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace imgtest {

// Where giflib stands in the file; it must outlive the GifFileType.
struct GifMemoryReader {
  const std::vector<uint8_t>* data;
  size_t pos;
};

// DGifOpen over the reader's file (null, with the error set, when giflib
// refuses it).
inline GifFileType* OpenGifInMemory(GifMemoryReader* reader, int* error) {
  return DGifOpen(
      reader,
      [](GifFileType* g, GifByteType* buf, int n) -> int {
        auto* r = static_cast<GifMemoryReader*>(g->UserData);
        int count = int(std::min<size_t>(size_t(n), r->data->size() - r->pos));
        std::memcpy(buf, r->data->data() + r->pos, size_t(count));
        r->pos += size_t(count);
        return count;
      },
      error);
}

}  // namespace imgtest
