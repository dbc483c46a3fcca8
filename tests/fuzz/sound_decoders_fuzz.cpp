// fuzz-links: vxm_media
// Sound data with an untrusted format byte and sample count through every
// decompressor: decode, skip and decode again, never past the data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "media/sound/sound_decompressor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  const uint32_t format = data[0];
  uint32_t claimed;
  std::memcpy(&claimed, data + 1, 4);
  const uint32_t skip = uint32_t(data[5]) * 37;
  const bool restartMidway = (data[6] & 1) != 0;
  // An exact-size copy, so that reading past the data is caught.
  std::vector<uint8_t> sound(data + 7, data + size);
  vxm::SoundFormat f;
  f.Init(format, int32_t(sound.size()), true);
  f.sampleCount = claimed;
  f.SetData(sound.empty() ? nullptr : sound.data());
  f.dataLength = uint32_t(sound.size());
  f.skipCount = int32_t(data[6] >> 1);
  std::unique_ptr<vxm::SoundDecompressor> d(vxm::CreateSoundDecompressor(format & 0xF0));
  if (!d) return 0;
  std::vector<uint8_t> out(4096 * 4);
  uint32_t frames = claimed < 20000 ? claimed : 20000;
  d->Start(&f, true);
  for (uint32_t done = 0; done < frames; done += 4096) {
    int32_t n = int32_t(frames - done < 4096 ? frames - done : 4096);
    d->Decompress(out.data(), n);
    if (done == 0) {
      d->Decompress(nullptr, int32_t(skip));
      if (restartMidway) d->Start(&f, false);
    }
  }
  return 0;
}
