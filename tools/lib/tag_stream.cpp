/*
 * Builds a tag stream by appending a header and a body per tag to one growing buffer. Each call
 * also updates the frame-end count and the end marker, so both describe the tags added through
 * Tag, and Raw bytes are never parsed for them.
 */
#include "tools/lib/tag_stream.h"

#include <algorithm>

namespace vxm::tools {

bool TagAlwaysLong(uint16_t code) {
  switch (code) {
    case 6: case 19: case 20: case 21: case 35: case 36:
      return true;
    default:
      return false;
  }
}

Bytes TagHeader(uint16_t code, uint32_t length, HeaderForm form) {
  if (form == HeaderForm::kAuto)
    form = (length >= 63 || TagAlwaysLong(code)) ? HeaderForm::kLong : HeaderForm::kShort;
  ByteWriter w;
  if (form == HeaderForm::kShort) {
    // Code 10 with a 20-byte body gives 640 | 20 = 660.
    w.U16((static_cast<uint32_t>(code) << 6) | std::min<uint32_t>(length, 63));
  } else {
    w.U16((static_cast<uint32_t>(code) << 6) | 63);
    w.U32(length);
  }
  return w.Take();
}

TagStream& TagStream::Tag(uint16_t code, const Bytes& body, const TagOptions& options) {
  // A forced length changes only the header; the whole body is still appended, so the two can
  // disagree on purpose.
  uint32_t length = options.forcedLength ? *options.forcedLength : static_cast<uint32_t>(body.size());
  Bytes header = TagHeader(code, length, options.form);
  bytes_.insert(bytes_.end(), header.begin(), header.end());
  bytes_.insert(bytes_.end(), body.begin(), body.end());
  if (code == 1) ++frameEnds_;
  endsWithEnd_ = code == 0;
  return *this;
}

TagStream& TagStream::Tag(const EncodedTag& tag, const TagOptions& options) {
  return Tag(tag.code, tag.body, options);
}

TagStream& TagStream::FrameEnd() { return Tag(1, {}); }

TagStream& TagStream::End() { return Tag(0, {}); }

TagStream& TagStream::Raw(const Bytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  endsWithEnd_ = false;
  return *this;
}

}  // namespace vxm::tools
