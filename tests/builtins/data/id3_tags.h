// ID3 tags written by tests: ID3v2.3 and 2.4 tags of frames (with tag and
// frame flags, unsynchronisation and padding), text frame bodies in each
// encoding, and ID3v1 trailers.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vxm::test {

using Bytes = std::vector<uint8_t>;

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline void PutSize(Bytes* out, uint32_t v, bool syncSafe) {
  if (syncSafe) v = (v & 0x7F) | (v & 0x3F80) << 1 | (v & 0x1FC000) << 2 | (v & 0xFE00000) << 3;
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(v >> shift));
}

// A text frame body: the encoding byte, then the bytes as given.
inline Bytes TextBody(int encoding, const Bytes& text) {
  Bytes b{uint8_t(encoding)};
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

// UTF-16 units of an ASCII text, with a byte order mark when asked.
inline Bytes Utf16(const std::u16string& text, bool bigEndian, bool mark) {
  Bytes b;
  if (mark) {
    b.push_back(bigEndian ? 0xFE : 0xFF);
    b.push_back(bigEndian ? 0xFF : 0xFE);
  }
  for (char16_t c : text) {
    b.push_back(uint8_t(bigEndian ? c >> 8 : c & 0xFF));
    b.push_back(uint8_t(bigEndian ? c & 0xFF : c >> 8));
  }
  return b;
}

struct Id3Frame {
  Id3Frame(std::string frameId, Bytes frameBody, uint16_t frameFlags = 0, Bytes extraBytes = {}, int32_t size = -1)
      : id(std::move(frameId)), body(std::move(frameBody)), flags(frameFlags), extra(std::move(extraBytes)),
        sizeOverride(size) {}
  std::string id;
  Bytes body;
  uint16_t flags;
  Bytes extra;           // header bytes between the frame header and the body
  int32_t sizeOverride;  // -1: the size of extra and body
};

// Inserts 0x00 after every 0xFF.
inline Bytes Unsynchronised(const Bytes& in) {
  Bytes out;
  for (uint8_t b : in) {
    out.push_back(b);
    if (b == 0xFF) out.push_back(0);
  }
  return out;
}

inline Bytes Id3v2Tag(int major, const std::vector<Id3Frame>& frames, uint8_t tagFlags = 0, const Bytes& extended = {},
                      size_t padding = 0) {
  // v2.3 unsynchronises the whole tag (frame sizes count the bytes before);
  // v2.4 each frame's data (sizes count the stored bytes).
  const bool unsync = (tagFlags & 0x80) != 0;
  Bytes content = extended;
  for (const Id3Frame& f : frames) {
    content.insert(content.end(), f.id.begin(), f.id.end());
    Bytes data = f.extra;
    data.insert(data.end(), f.body.begin(), f.body.end());
    if (unsync && major == 4) data = Unsynchronised(data);
    PutSize(&content, f.sizeOverride >= 0 ? uint32_t(f.sizeOverride) : uint32_t(data.size()), major == 4);
    content.push_back(uint8_t(f.flags >> 8));
    content.push_back(uint8_t(f.flags));
    content.insert(content.end(), data.begin(), data.end());
  }
  content.insert(content.end(), padding, 0);
  if (unsync && major == 3) content = Unsynchronised(content);
  Bytes tag{'I', 'D', '3', uint8_t(major), 0, tagFlags};
  PutSize(&tag, uint32_t(content.size()), true);
  tag.insert(tag.end(), content.begin(), content.end());
  return tag;
}

inline Bytes Compressed(const Bytes& in) {
  uLongf length = compressBound(uLong(in.size()));
  Bytes out(length);
  compress(out.data(), &length, in.data(), uLong(in.size()));
  out.resize(length);
  return out;
}

// 128 bytes: "TAG", the fields, a track (byte 126 after a zero byte 125)
// when track >= 0, the genre.
inline Bytes Id3v1Trailer(const std::string& song, const std::string& artist, const std::string& album,
                          const std::string& year, const std::string& comment, int track, int genre) {
  Bytes t(128, 0);
  t[0] = 'T';
  t[1] = 'A';
  t[2] = 'G';
  auto put = [&t](size_t at, size_t width, const std::string& s) {
    for (size_t i = 0; i < width && i < s.size(); ++i) t[at + i] = uint8_t(s[i]);
  };
  put(3, 30, song);
  put(33, 30, artist);
  put(63, 30, album);
  put(93, 4, year);
  put(97, track >= 0 ? 28 : 30, comment);
  if (track >= 0) {
    t[125] = 0;
    t[126] = uint8_t(track);
  }
  t[127] = uint8_t(genre);
  return t;
}

}  // namespace vxm::test
