#include "tools/lib/media_tags.h"

namespace vxm::tools {

EncodedTag EncodeJpegTables(const Bytes& tables) { return {8, tables}; }

EncodedTag EncodeJpegBitmap(uint16_t code, uint16_t id, const Bytes& image) {
  ByteWriter w;
  w.U16(id);
  w.Append(image);
  return {code, w.Take()};
}

EncodedTag EncodeJpegBitmapWithAlpha(uint16_t id, const Bytes& image, const Bytes& alphaPlane,
                                     ZlibDamage damage) {
  ByteWriter w;
  w.U16(id);
  w.U32(static_cast<uint32_t>(image.size()));
  w.Append(image);
  w.Append(ZlibCompress(alphaPlane, damage));
  return {35, w.Take()};
}

uint32_t LosslessRowBytes(uint8_t format, uint16_t width) {
  switch (format) {
    case 3: return (width + 3u) & ~3u;
    case 4: return (2u * width + 3u) & ~3u;
    default: return 4u * width;
  }
}

EncodedTag EncodeLosslessBitmap(const LosslessBitmap& b) {
  bool alpha = b.code == 36;
  ByteWriter w;
  w.U16(b.id);
  w.U8(b.format);
  w.U16(b.width);
  w.U16(b.height);
  ByteWriter data;
  if (b.format == 3) {
    uint32_t sizeByte = b.forcedTableSizeByte ? *b.forcedTableSizeByte
                                              : static_cast<uint32_t>(b.palette.empty() ? 0 : b.palette.size() - 1);
    w.U8(sizeByte);
    for (const Rgba& c : b.palette) WriteColor(data, c, alpha);
  }
  data.Append(b.rows);
  w.Append(ZlibCompress(data.Take(), b.damage));
  return {b.code, w.Take()};
}

EncodedTag EncodeSound(const SoundDef& s) {
  ByteWriter w;
  w.U16(s.id);
  w.U8(s.format);
  w.U32(s.sampleCount);
  if ((s.format >> 4) == 2) w.U16(s.seekSamples);
  w.Append(s.data);
  return {14, w.Take()};
}

EncodedTag EncodeSoundStart(uint16_t soundId, const SoundInfoRecord& info) {
  ByteWriter w;
  w.U16(soundId);
  WriteSoundInfo(w, info);
  return {15, w.Take()};
}

EncodedTag EncodeStreamSoundHead(uint16_t code, uint8_t playbackFormat, uint8_t streamFormat,
                                 uint16_t samplesPerBlock, int16_t latency) {
  ByteWriter w;
  w.U8(playbackFormat);
  w.U8(streamFormat);
  w.U16(samplesPerBlock);
  if ((streamFormat >> 4) == 2) w.S16(latency);
  return {code, w.Take()};
}

EncodedTag EncodeStreamSoundBlock(const Bytes& data) { return {19, data}; }

EncodedTag EncodeMp3StreamSoundBlock(uint16_t samples, int16_t seek, const Bytes& data) {
  ByteWriter w;
  w.U16(samples);
  w.S16(seek);
  w.Append(data);
  return {19, w.Take()};
}

EncodedTag EncodeVideoStream(const VideoStream& v) {
  ByteWriter w;
  w.U16(v.id);
  w.U16(v.frameCount);
  w.U16(v.width);
  w.U16(v.height);
  w.U8(v.flags);
  w.U8(v.codec);
  return {60, w.Take()};
}

EncodedTag EncodeVideoFrame(uint16_t videoId, uint16_t frame, const Bytes& data) {
  ByteWriter w;
  w.U16(videoId);
  w.U16(frame);
  w.Append(data);
  return {61, w.Take()};
}

}  // namespace vxm::tools
