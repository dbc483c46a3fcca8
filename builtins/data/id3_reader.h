// Id3Reader: the ID3v2.3 and ID3v2.4 tags at the start of MP3 files, read
// with bounds checks (frame by frame, with unsynchronisation, extended
// headers, frame flags, zlib-compressed frames and the four text
// encodings), and the 128-byte ID3v1 trailer's fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vxm {

// The bytes a tag of the 10-byte header at data spans, header included;
// -1 when data holds no usable ID3v2.3/2.4 header.
int64_t Id3TagLength(const uint8_t* data, size_t length);

// The longest tag that is kept, and the most a compressed frame may claim
// to inflate to: a larger claim is a malformed file.
constexpr int64_t kMaxId3TagLength = int64_t{4} << 20;
constexpr uint32_t kMaxId3InflatedFrame = uint32_t{1} << 20;

class Id3Reader {
 public:
  // Reads the header (and skips an extended header); the tag end (header
  // included), 0 when the tag claims more than length bytes, -1 when there
  // is no usable tag. With cutAtEnd, a tag that claims more ends at length.
  int64_t ParseHeader(const uint8_t* data, size_t length, bool cutAtEnd = false);

  // The next frame with text: its four-character id and its value as UTF-8.
  // False at the end, at padding, or at the first frame it cannot read.
  bool NextFrame(char id[5], std::string* text);

  int majorVersion() const { return major_; }

  // Text of an ID3v2 string in the given encoding (0 ISO-8859-1, 1 UTF-16
  // with or without a byte order mark, 2 UTF-16 big-endian, 3 UTF-8) as
  // UTF-8, up to its terminator or the end of the data. *used gets the bytes
  // taken, terminator included (may be null).
  static std::string DecodeText(const uint8_t* data, size_t length, int encoding, size_t* used);

 private:
  // With unsync, a 0x00 that follows a 0xFF is dropped.
  void DropStuffing(bool unsync);
  uint8_t ReadByte(bool unsync);
  uint32_t ReadBigEndian(bool unsync);
  uint32_t ReadSyncSafe(bool unsync);
  bool DecodeFrame(const char* id, const std::string& body, std::string* text) const;

  const uint8_t* data_ = nullptr;
  size_t position_ = 0;
  size_t end_ = 0;
  int major_ = 0;
  bool unsync_ = false;
  uint8_t last_ = 0;
};

// The fields of an ID3v1 trailer (128 bytes starting "TAG"), trailing
// spaces, tabs and line ends removed; track is empty when the trailer has
// none.
struct Id3v1Fields {
  std::string songname, artist, album, year, comment, track, genre;
};
Id3v1Fields ReadId3v1(const uint8_t* trailer);
// Whether the last 128 bytes of data form an ID3v1 trailer.
bool HasId3v1Trailer(const uint8_t* data, size_t length);

}  // namespace vxm
