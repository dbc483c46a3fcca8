// bench-links: vxm_core
// NumberToString / NumberToWide / ParseNumber against std::to_chars and
// std::from_chars on the same doubles.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/base/number_text.h"

namespace vxm {
namespace {

// Times this library's number conversions and the standard ones over one shared set of 4,096
// finite doubles. Doubles() builds the set once, and Texts() spells it out through NumberToString,
// so both parsers read the same strings. The benchmarks fetch their inputs before the timed loop
// and step through them with a counter masked by 4095, which covers the set only while it holds
// exactly 4,096 entries.
const std::vector<double>& Doubles() {
  static const std::vector<double> values = [] {
    std::vector<double> v;
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> unit(-1e6, 1e6);
    for (int i = 0; i < 4096; ++i) {
      // Odd entries are ordinary values within a million of zero; even ones are random bit
      // patterns, which spread over the whole exponent range.
      double x = (i % 2) ? unit(rng) : std::bit_cast<double>(rng());
      // x != x catches NaN, and x - x is NaN for an infinity; either is replaced by a finite
      // fraction, 1/5 at i = 2.
      if (x != x || x - x != 0) x = 1.0 / (i + 3);
      v.push_back(x);
    }
    return v;
  }();
  return values;
}

const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    for (double x : Doubles()) {
      char* s = NumberToString(x);
      t.emplace_back(s);
      MemFree(s);
    }
    return t;
  }();
  return texts;
}

void BM_NumberToString(benchmark::State& state) {
  const auto& values = Doubles();
  size_t i = 0;
  for (auto _ : state) {
    // The string's allocation and its release are both in the measured time, unlike in the
    // benchmarks that write to a stack buffer.
    char* text = NumberToString(values[i++ & 4095]);
    benchmark::DoNotOptimize(text);
    MemFree(text);
  }
}
BENCHMARK(BM_NumberToString);

void BM_NumberToWide(benchmark::State& state) {
  const auto& values = Doubles();
  uint16_t buffer[kNumberTextCapacity];
  size_t i = 0;
  for (auto _ : state) {
    NumberToWide(values[i++ & 4095], buffer, 0, 15);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_NumberToWide);

void BM_StdToCharsPrecision15(benchmark::State& state) {
  const auto& values = Doubles();
  char buffer[64];
  size_t i = 0;
  for (auto _ : state) {
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), values[i++ & 4095], std::chars_format::general, 15);
    benchmark::DoNotOptimize(result.ptr);
  }
}
BENCHMARK(BM_StdToCharsPrecision15);

void BM_StdToCharsShortest(benchmark::State& state) {
  const auto& values = Doubles();
  // The shortest round-trip form of a double takes at most 24 characters, so it fits.
  char buffer[64];
  size_t i = 0;
  for (auto _ : state) {
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), values[i++ & 4095]);
    benchmark::DoNotOptimize(result.ptr);
  }
}
BENCHMARK(BM_StdToCharsShortest);

void BM_ParseNumber(benchmark::State& state) {
  const auto& texts = Texts();
  size_t i = 0;
  for (auto _ : state) {
    double value;
    benchmark::DoNotOptimize(ParseNumber(texts[i++ & 4095].c_str(), &value, true));
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_ParseNumber);

void BM_StdFromChars(benchmark::State& state) {
  const auto& texts = Texts();
  size_t i = 0;
  for (auto _ : state) {
    const std::string& text = texts[i++ & 4095];
    double value;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    benchmark::DoNotOptimize(result.ptr);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_StdFromChars);

}  // namespace
}  // namespace vxm
