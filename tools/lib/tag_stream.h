// Tag records and tag streams of the test-movie builder: a 2-byte header
// (code << 6 | length) or the 6-byte long form (length 63, then a u32).
#pragma once

#include <cstdint>
#include <optional>

#include "tools/lib/movie_bytes.h"

namespace vxm::tools {

// A tag body together with its code, as the encoders return it.
struct EncodedTag {
  uint16_t code = 0;
  Bytes body;
};

enum class HeaderForm { kAuto, kShort, kLong };

struct TagOptions {
  HeaderForm form = HeaderForm::kAuto;
  // Written in the header instead of the body's size (the body stays as is).
  std::optional<uint32_t> forcedLength;
};

// Bitmap definitions and stream-sound blocks are always written in the long
// form by the automatic choice; others when the length does not fit 6 bits.
bool TagAlwaysLong(uint16_t code);

// The header bytes. The short form stores min(length, 63), so forcing it with
// a long length leaves the long-form marker without its u32.
Bytes TagHeader(uint16_t code, uint32_t length, HeaderForm form);

class TagStream {
 public:
  TagStream& Tag(uint16_t code, const Bytes& body, const TagOptions& options = {});
  TagStream& Tag(const EncodedTag& tag, const TagOptions& options = {});
  TagStream& FrameEnd();
  TagStream& End();
  // Bytes written as they are (garbage, partial headers).
  TagStream& Raw(const Bytes& bytes);

  const Bytes& bytes() const { return bytes_; }
  int frameEnds() const { return frameEnds_; }
  bool endsWithEnd() const { return endsWithEnd_; }

 private:
  Bytes bytes_;
  int frameEnds_ = 0;
  bool endsWithEnd_ = false;
};

}  // namespace vxm::tools
