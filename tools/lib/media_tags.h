// Encoders of bitmap, sound, stream-sound and video tags.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/lib/movie_builder.h"
#include "tools/lib/movie_records.h"
#include "tools/lib/tag_stream.h"

namespace vxm::tools {

// JpegTablesDef (8): the tables as given.
EncodedTag EncodeJpegTables(const Bytes& tables);
// JpegBitmapDef (6) and JpegBitmapDef2 (21): the id and the image bytes.
EncodedTag EncodeJpegBitmap(uint16_t code, uint16_t id, const Bytes& image);
// JpegBitmapDef3 (35): the image, then the alpha plane (width * height
// bytes, compressed here).
EncodedTag EncodeJpegBitmapWithAlpha(uint16_t id, const Bytes& image, const Bytes& alphaPlane,
                                     ZlibDamage damage = ZlibDamage::kNone);

// LosslessBitmapDef (20) and LosslessBitmapDef2 (36, alpha). Format 3 has a
// colour table (red, green, blue[, alpha] per entry) before the rows; rows
// are given as stored, padding included, and compressed together.
struct LosslessBitmap {
  uint16_t code = 20;
  uint16_t id = 1;
  uint8_t format = 5;  // 3 palette, 4 15-bit, 5 32-bit
  uint16_t width = 1, height = 1;
  std::vector<Rgba> palette;
  std::optional<uint8_t> forcedTableSizeByte;
  Bytes rows;
  ZlibDamage damage = ZlibDamage::kNone;
};
EncodedTag EncodeLosslessBitmap(const LosslessBitmap& bitmap);
// Bytes per stored row of a format: 8-bit rows and 15-bit rows padded to 4 bytes.
uint32_t LosslessRowBytes(uint8_t format, uint16_t width);

// SoundDef (14): format byte (codec << 4 | rate << 2 | 16-bit << 1 | stereo),
// sample count, the seek samples for MP3 (codec 2), then the data.
struct SoundDef {
  uint16_t id = 1;
  uint8_t format = 0;
  uint32_t sampleCount = 0;
  uint16_t seekSamples = 0;
  Bytes data;
};
EncodedTag EncodeSound(const SoundDef& sound);
// SoundStart (15).
EncodedTag EncodeSoundStart(uint16_t soundId, const SoundInfoRecord& info);
// StreamSoundHead (18) and StreamSoundHead2 (45); the latency is written for MP3.
EncodedTag EncodeStreamSoundHead(uint16_t code, uint8_t playbackFormat, uint8_t streamFormat,
                                 uint16_t samplesPerBlock, int16_t latency = 0);
// StreamSoundBlock (19); for MP3 blocks the sample and seek counts come first.
EncodedTag EncodeStreamSoundBlock(const Bytes& data);
EncodedTag EncodeMp3StreamSoundBlock(uint16_t samples, int16_t seek, const Bytes& data);

// VideoStreamDef (60) and VideoFrameData (61).
struct VideoStream {
  uint16_t id = 1;
  uint16_t frameCount = 0;
  uint16_t width = 0, height = 0;
  uint8_t flags = 0;
  uint8_t codec = 2;
};
EncodedTag EncodeVideoStream(const VideoStream& video);
EncodedTag EncodeVideoFrame(uint16_t videoId, uint16_t frame, const Bytes& data);

}  // namespace vxm::tools
