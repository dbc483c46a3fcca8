// bench-links: vxm_render png gif
// Decode speed of 1024 x 1024 PNG and GIF images: the player's decoders
// against libpng and giflib on the same files, in the same run.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <png.h>

#include <cstring>
#include <random>

#include "render/image/gif_decoder.h"
#include "render/image/png_decoder.h"
#include "render/pixels/bitmap_surface.h"
#include "tests/render/gif_memory_reader.h"
#include "tests/render/image_writers.h"

namespace {

// Builds PNG and GIF files of kSide x kSide pixels in memory and times the player's decoder and
// the matching library on the same bytes. PngFile and GifFile write a file on first use and keep
// it in a static, and they are called before the timed loop, so writing is not measured. Fixed
// random seeds repeat the same picture in every run. Items are pixels, which makes the rates of a
// pair directly comparable.
constexpr int kSide = 1024;

// A smooth picture with some noise, like a photograph or a rendered image.
const imgtest::Bytes& PngFile(int filterMode) {
  static imgtest::Bytes files[6];
  // Filter modes -1 to 4 map to slots 0 to 5; any other mode would index outside the array.
  imgtest::Bytes& f = files[filterMode + 1];
  if (f.empty()) {
    imgtest::PngSpec s;
    s.width = s.height = kSide;
    s.colourType = 6;
    s.bitDepth = 8;
    s.filterMode = filterMode;
    std::mt19937 rng(1);
    s.samples.resize(size_t(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        // Samples are 16 bits wide whatever the bit depth, so the values are kept within 0 to 255
        // here.
        uint16_t* p = &s.samples[(size_t(y) * kSide + x) * 4];
        p[0] = uint16_t((x / 4 + rng() % 8) & 255);
        p[1] = uint16_t((y / 4 + rng() % 8) & 255);
        p[2] = uint16_t(((x + y) / 8) & 255);
        // The left half is opaque; the right half has alpha 128 to 255, for example 128 + 72 = 200
        // in row 200.
        p[3] = uint16_t(x < 512 ? 255 : 128 + (y & 127));
      }
    }
    f = imgtest::WritePng(s);
  }
  return f;
}

const imgtest::Bytes& GifFile() {
  static imgtest::Bytes f;
  if (f.empty()) {
    imgtest::GifSpec s;
    s.screenWidth = s.width = kSide;
    s.screenHeight = s.height = kSide;
    s.minCodeSize = 8;
    for (int i = 0; i < 256; ++i) s.globalTable.insert(s.globalTable.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    std::mt19937 rng(2);
    s.indices.resize(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        // Blocks of 8 x 8 pixels with index 0 to 127; about one pixel in 16 gets 0 to 3 added, so
        // the sum stays below 131 and within the 256 colours.
        s.indices[size_t(y) * kSide + x] = uint8_t(((x / 8) ^ (y / 8)) + (rng() % 16 == 0 ? rng() % 4 : 0));
      }
    }
    f = imgtest::WriteGif(s);
  }
  return f;
}

void OursPng(benchmark::State& state) {
  const imgtest::Bytes& file = PngFile(int(state.range(0)));
  for (auto _ : state) {
    // A new surface each pass, so its set-up and release are timed too, while LibpngPng reuses one
    // output buffer.
    vxm::BitmapSurface target;
    vxm::PngDecoder d(file.data(), uint32_t(file.size()), &target);
    bool ok = d.ReadHeader() && d.Decode();
    benchmark::DoNotOptimize(ok);
    target.Free();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void LibpngPng(benchmark::State& state) {
  const imgtest::Bytes& file = PngFile(int(state.range(0)));
  std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
  for (auto _ : state) {
    png_image image;
    // libpng's simplified API needs the structure zeroed and the version set before reading
    // begins. The output format is set after that, because beginning the read fills in the file's
    // own format.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, file.data(), file.size());
    image.format = PNG_FORMAT_BGRA;
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
    benchmark::DoNotOptimize(out.data());
    png_image_free(&image);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void OursGif(benchmark::State& state) {
  const imgtest::Bytes& file = GifFile();
  for (auto _ : state) {
    vxm::BitmapSurface target;
    vxm::GifDecoder d(file.data(), uint32_t(file.size()), &target);
    bool ok = d.ReadHeader() && d.Decode();
    benchmark::DoNotOptimize(ok);
    target.Free();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void GiflibGif(benchmark::State& state) {
  const imgtest::Bytes& file = GifFile();
  for (auto _ : state) {
    imgtest::GifMemoryReader reader{&file, 0};
    int error = 0;
    GifFileType* gif = imgtest::OpenGifInMemory(&reader, &error);
    // DGifSlurp leaves palette indices in memory; it does not turn them into colours.
    benchmark::DoNotOptimize(DGifSlurp(gif));
    DGifCloseFile(gif, &error);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

// Argument: the PNG filter of every row (-1 cycles through all five).
BENCHMARK(OursPng)->Arg(-1)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);
// The same arguments as OursPng, so that the results pair up by filter.
BENCHMARK(LibpngPng)->Arg(-1)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(OursGif)->Unit(benchmark::kMillisecond);
BENCHMARK(GiflibGif)->Unit(benchmark::kMillisecond);

}  // namespace
