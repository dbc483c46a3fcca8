// Test-only writer of VXS files: the header and tags of audio, video and
// data messages (the player itself only reads VXS files).
#pragma once

#include <cstdint>

#include "tools/lib/movie_bytes.h"

namespace vxm::tools {

struct VxsTag {
  uint8_t type = 9;  // 8 audio, 9 video, 18 data
  uint32_t time = 0;
  uint32_t streamId = 0;
  Bytes payload;
};

// A video tag whose first payload byte is frame type << 4 | codec id.
VxsTag VxsVideoTag(uint32_t time, int frameType, int codec, const Bytes& data);

class VxsWriter {
 public:
  // "VXS", version, flags and a header of `headerSize` bytes (at least 9).
  explicit VxsWriter(uint8_t version = 1, uint8_t flags = 5, uint32_t headerSize = 9);
  VxsWriter& Add(const VxsTag& tag);
  // File offset of each tag header, in order.
  const std::vector<uint32_t>& positions() const { return positions_; }
  const Bytes& bytes() const { return out_; }

 private:
  Bytes out_;
  std::vector<uint32_t> positions_;
  uint32_t previousSize_ = 0;
};

}  // namespace vxm::tools
