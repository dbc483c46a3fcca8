// Turning the coverage runs of an anti-aliased pixel row into pixels.
#include <algorithm>
#include <cstring>

#include "render/raster/fill_record.h"
#include "render/raster/raster_context.h"
#include "render/raster/raster_run.h"

namespace vxm {

namespace {

struct Accumulator {
  uint32_t sum[2] = {0, 0};
  int pixel = -32000;
};

}  // namespace

void RasterContext::WritePixel(int x, LaneColor colour) {
  if (colour.Alpha() == 255) {
    if (format == kFormat32 || format == kFormat32Alpha) {
      uint32_t w = PackArgb(colour);
      std::memcpy(row + 4 * (x + xOffset), &w, 4);
      return;
    }
    if (format == kFormat555 || format == kFormat565) {
      uint32_t v = format == kFormat555 ? Pack555(colour) : Pack565(colour);
      uint8_t* p = row + 2 * (x + xOffset);
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
      return;
    }
    spanWriter(this, x, x + 1, &colour);
    return;
  }
  LaneColor background;
  backgroundReader(this, x, x + 1, &background);
  LaneColor out = Over(colour, background);
  spanWriter(this, x, x + 1, &out);
}

void RasterContext::ResolveRow(int y) {
  const int s = factor == 4 ? 2 : 1;
  const int m = factor - 1;
  const int pixelRow = y >> s;
  const int edgeShift = factor == 4 ? 4 : 2;  // f * f samples
  const int innerShift = factor / 2;          // f samples of one column
  SetRow(pixelRow);
  RasterRun* run = runList;
  runList = runCursor = nullptr;
  Accumulator acc;
  auto flush = [&]() {
    if ((acc.sum[1] >> 16) != 0) {
      LaneColor c{(acc.sum[0] >> edgeShift) & kLaneMask, (acc.sum[1] >> edgeShift) & kLaneMask};
      WritePixel(acc.pixel, c);
    }
    acc.sum[0] = acc.sum[1] = 0;
  };
  auto switchTo = [&](int x) {
    if (acc.pixel != x) {
      flush();
      acc.pixel = x;
    }
  };
  auto add = [&](const uint32_t sum[2], int weight) {
    acc.sum[0] += sum[0] * uint32_t(weight);
    acc.sum[1] += sum[1] * uint32_t(weight);
  };
  if (run) __builtin_prefetch(run->next);
  LaneColor chunk[kChunk];
  LaneColor background[kChunk];
  for (; run; run = run->next) {
    // The runs lie in the order they were split off, not in x order: the
    // one after next is fetched while this one is resolved, and the top
    // fill of the next (whose header came with the last fetch).
    if (RasterRun* next = run->next) {
      __builtin_prefetch(next->next);
      if (next->count > 0) __builtin_prefetch(next->entries[0][next->count - 1]);
    }
    if (run->count <= 0) continue;
    int x0 = run->start >> s, f0 = run->start & m;
    const int x1 = run->end >> s, f1 = run->end & m;
    uint32_t sum[2];
    if (x0 == x1) {
      run->PixelSum(this, x0, pixelRow, sum);
      switchTo(x0);
      add(sum, f1 - f0);
      continue;
    }
    // Solid fills that no background shows through sum alike at every
    // pixel of the run: the first pixel's sum serves them all (haveSum:
    // sum holds it).
    const bool uniform = !run->nonSolid && !run->needsBackground;
    bool haveSum = false;
    if (f0 != 0) {
      run->PixelSum(this, x0, pixelRow, sum);
      haveSum = uniform;
      switchTo(x0);
      add(sum, factor - f0);
      ++x0;
    }
    bool haveRunColour = false;
    LaneColor runColour{0, 0};
    if (x0 < x1) {
      if (!run->differs && run->count == factor) {
        FillRecord* top = run->At(0, 0);
        if (!run->transparent) {
          top->paint(top, x0, x1);
        } else {
          FillRecord* stack[RasterRun::kMaxStack];
          run->CopyStack(0, stack);
          PaintStack(x0, x1, stack, run->depths[0]);
        }
      } else {
        for (int start = x0; start < x1; start += kChunk) {
          const int end = std::min(x1, start + kChunk);
          for (int x = start; x < end; ++x) {
            if (!haveRunColour) {
              if (!haveSum) run->PixelSum(this, x, pixelRow, sum);
              haveSum = haveRunColour = uniform;
              runColour = LaneColor{(sum[0] >> innerShift) & kLaneMask, (sum[1] >> innerShift) & kLaneMask};
            }
            chunk[x - start] = runColour;
          }
          if (run->count == factor && !run->transparent) {
            spanWriter(this, start, end, chunk);
          } else {
            backgroundReader(this, start, end, background);
            tables->compositeOver(chunk, background, end - start);
            spanWriter(this, start, end, background);
          }
        }
      }
    }
    if (f1 != 0) {
      if (!haveSum) run->PixelSum(this, x1, pixelRow, sum);
      switchTo(x1);
      add(sum, f1);
    }
  }
  flush();
}

}  // namespace vxm
