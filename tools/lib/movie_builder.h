// Writes whole movie files for tests: the 8-byte file header, the movie
// header, a tag stream, plain ("MXV") or zlib-compressed ("CXV"), and the
// knobs that make malformed files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/lib/movie_records.h"
#include "tools/lib/tag_stream.h"

namespace vxm::tools {

enum class ZlibDamage {
  kNone,
  kBadHeader,    // the zlib header's check bits are wrong: inflate fails at once
  kBadBlock,     // the first deflate block has the reserved type 3
  kBadChecksum,  // all data inflate, the trailing Adler-32 is wrong
};

struct MovieFileOptions {
  bool compressed = false;
  std::string signature;                  // empty: "MXV" or "CXV"
  std::optional<uint32_t> forcedLength;   // header length field instead of the real one
  bool appendEnd = true;                  // add an End tag unless the stream has one
  std::optional<size_t> truncateAt;       // keep only this many bytes of the file
  ZlibDamage damage = ZlibDamage::kNone;  // compressed files only
};

class MovieBuilder {
 public:
  explicit MovieBuilder(int version = 8) : version_(version) {}

  MovieBuilder& Version(int version) { version_ = version; return *this; }
  MovieBuilder& FrameRect(const RectRecord& rect) { frameRect_ = rect; return *this; }
  // 8.8 fixed point: 0x0C00 is 12 frames per second.
  MovieBuilder& FrameRate(uint16_t rate) { frameRate_ = rate; return *this; }
  // Without a forced count the number of FrameEnd tags is written.
  MovieBuilder& FrameCount(uint16_t count) { frameCount_ = count; return *this; }

  TagStream& tags() { return tags_; }

  // The bytes after the 8-byte file header, uncompressed.
  Bytes Body(bool appendEnd = true) const;
  Bytes Build(const MovieFileOptions& options = {}) const;

 private:
  int version_;
  RectRecord frameRect_{0, 11000, 0, 8000, -1};
  uint16_t frameRate_ = 0x0C00;
  std::optional<uint16_t> frameCount_;
  TagStream tags_;
};

// zlib stream of the bytes, optionally damaged.
Bytes ZlibCompress(const Bytes& data, ZlibDamage damage = ZlibDamage::kNone);

}  // namespace vxm::tools
