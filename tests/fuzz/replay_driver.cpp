// Bounded stand-in for libFuzzer: replays every file of the seed folders,
// then feeds a fixed number of deterministic mutations of them, so a fuzz
// target runs as an ordinary test under the sanitizers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Runs the linked target first on each seed as it is and then on mutated copies of randomly picked
// seeds. Arguments are files, folders searched recursively, or --mutations=N, which defaults to 0.
// The generator starts from a fixed state and serves both the seed choice and the edits, so the
// same seeds in the same order give the same inputs. The target's return value is ignored; a
// failure shows as a crash of the process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Rng {
  // Xorshift needs a non-zero state, since zero would map to itself for ever.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state >> 16);
  }
  uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};

Bytes Mutate(const Bytes& seed, Rng& rng) {
  Bytes out = seed;
  int edits = 1 + static_cast<int>(rng.Below(8));
  for (int i = 0; i < edits; ++i) {
    switch (rng.Below(6)) {
      case 0:  // flip a bit
        if (!out.empty()) out[rng.Below(out.size())] ^= static_cast<uint8_t>(1u << rng.Below(8));
        break;
      case 1:  // set an interesting byte
        if (!out.empty()) {
          static const uint8_t kInteresting[] = {0, 1, 0x7F, 0x80, 0xFF, 0xFE, 0x40, 0x10};
          out[rng.Below(out.size())] = kInteresting[rng.Below(sizeof kInteresting)];
        }
        break;
      case 2:  // truncate
        // The new size is below the old one and may be 0, so the edits that need existing bytes
        // check the size first.
        if (!out.empty()) out.resize(rng.Below(out.size()));
        break;
      case 3:  // insert random bytes
        {
          // The + 1 lets the bytes also go at the very end, and into an empty input.
          size_t at = rng.Below(out.size() + 1);
          size_t n = 1 + rng.Below(16);
          Bytes extra(n);
          for (auto& b : extra) b = static_cast<uint8_t>(rng.Next());
          out.insert(out.begin() + at, extra.begin(), extra.end());
        }
        break;
      case 4:  // erase a range
        if (!out.empty()) {
          size_t at = rng.Below(out.size());
          // Between 1 and 32 bytes, but not beyond the end: with at on the last byte, n is 1.
          size_t n = 1 + rng.Below(std::min<size_t>(32, out.size() - at));
          out.erase(out.begin() + at, out.begin() + at + n);
        }
        break;
      default:  // overwrite a 32-bit word with an extreme value
        if (out.size() >= 4) {
          static const uint32_t kWords[] = {0, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x10000u};
          uint32_t w = kWords[rng.Below(5)];
          // The last start that leaves room for four bytes is size - 4; memcpy is used because the
          // offset may be unaligned.
          std::memcpy(&out[rng.Below(out.size() - 3)], &w, 4);
        }
        break;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  long mutations = 0;
  std::vector<Bytes> seeds;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--mutations=", 12) == 0) {
      mutations = std::strtol(argv[i] + 12, nullptr, 10);
      continue;
    }
    std::filesystem::path path(argv[i]);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec))
        if (entry.is_regular_file()) seeds.push_back(ReadFile(entry.path()));
    } else if (std::filesystem::is_regular_file(path, ec)) {
      seeds.push_back(ReadFile(path));
    }
  }
  // The empty input also keeps seeds from being empty, so the random index below is valid with no
  // files given.
  seeds.push_back({});
  for (const Bytes& seed : seeds) LLVMFuzzerTestOneInput(seed.data(), seed.size());
  Rng rng;
  for (long i = 0; i < mutations; ++i) {
    Bytes input = Mutate(seeds[rng.Below(seeds.size())], rng);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("replayed %zu seeds and %ld mutations\n", seeds.size(), mutations);
  return 0;
}
