/*
 * Maps a codec nibble to one of four decoder families and creates the decoder, either singly or as
 * a cached set of all four. Family numbers double as cache slots, so FamilyOf and CreateFamily
 * must agree on them. The base class supplies the binding step and a decoder that yields no
 * frames.
 */
#include "media/sound/sound_decompressor.h"

#include "core/memory/mem_alloc.h"
#include "media/sound/adpcm_decompressor.h"
#include "media/sound/mp3_decompressor.h"
#include "media/sound/raw_decompressor.h"
#include "media/sound/speech_decompressor.h"

namespace vxm {

void* SoundDecompressor::operator new(size_t size) noexcept { return MemAlloc(size); }
void SoundDecompressor::operator delete(void* pointer) noexcept { MemFree(pointer); }

void SoundDecompressor::Start(const SoundFormat* format, bool restart) {
  // The format and read pointer are set before Reset runs, so an override can rely on both.
  format_ = format;
  current_ = format != nullptr ? format->data : nullptr;
  Reset(format, restart);
}

int32_t SoundDecompressor::Decompress(uint8_t*, int32_t) { return 0; }

void SoundDecompressor::Reset(const SoundFormat*, bool) {}

namespace {

int FamilyOf(uint32_t codec) {
  switch (codec) {
    case kCodecPcm:
    case kCodecPcmAlt: return 0;
    case kCodecAdpcm: return 1;
    case kCodecMp3: return 2;
    case kCodecSpeech16k:
    case kCodecSpeech8k:
    case kCodecSpeech: return 3;
    default: return -1;
  }
}

SoundDecompressor* CreateFamily(int family) {
  switch (family) {
    case 0: return new RawSoundDecompressor();
    case 1: return new AdpcmSoundDecompressor();
    case 2: return Mp3SoundDecompressor::Create();
    case 3: return SpeechSoundDecompressor::Create();
    default: return nullptr;
  }
}

}  // namespace

SoundDecompressor* CreateSoundDecompressor(uint32_t codec) { return CreateFamily(FamilyOf(codec)); }

SoundDecompressorCache::SoundDecompressorCache() {
  // A family that could not be created leaves a null slot; the others still work.
  for (int i = 0; i < 4; ++i) decoders_[i] = CreateFamily(i);
}

SoundDecompressorCache::~SoundDecompressorCache() {
  for (SoundDecompressor* decoder : decoders_) delete decoder;
}

SoundDecompressor* SoundDecompressorCache::Get(uint32_t codec) const {
  int family = FamilyOf(codec);
  // Null means an unknown codec or an empty slot. The cache keeps ownership, so callers must not
  // delete the result.
  return family < 0 ? nullptr : decoders_[family];
}

bool SoundDecompressorCache::Owns(const SoundDecompressor* decompressor) const {
  // Without this test a null argument would match an empty slot.
  if (decompressor == nullptr) return false;
  for (SoundDecompressor* decoder : decoders_)
    if (decoder == decompressor) return true;
  return false;
}

}  // namespace vxm
