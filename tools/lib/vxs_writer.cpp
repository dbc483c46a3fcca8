/*
 * Writes a VXS file into memory: the constructor lays down the header and a zero previous-tag
 * size, then each Add appends a tag followed by its own size. Multi-byte numbers go out with the
 * highest byte first.
 */
#include "tools/lib/vxs_writer.h"

namespace vxm::tools {

namespace {

void PutBig(Bytes* out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out->push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

VxsTag VxsVideoTag(uint32_t time, int frameType, int codec, const Bytes& data) {
  VxsTag tag;
  tag.type = 9;
  tag.time = time;
  tag.payload.push_back(uint8_t(frameType << 4 | codec));
  tag.payload.insert(tag.payload.end(), data.begin(), data.end());
  return tag;
}

VxsWriter::VxsWriter(uint8_t version, uint8_t flags, uint32_t headerSize) {
  out_ = {'V', 'X', 'S', version, flags};
  PutBig(&out_, headerSize, 4);
  // A header longer than 9 bytes is padded with zeros: 13 leaves four.
  out_.resize(headerSize < 9 ? 9 : headerSize, 0);
  PutBig(&out_, 0, 4);  // the first previous-tag size
}

VxsWriter& VxsWriter::Add(const VxsTag& tag) {
  positions_.push_back(uint32_t(out_.size()));
  out_.push_back(tag.type);
  PutBig(&out_, uint32_t(tag.payload.size()), 3);
  // The low 24 bits come first and the top byte after them: 0x01020304 is stored as 02 03 04 01.
  PutBig(&out_, tag.time & 0xFFFFFF, 3);
  out_.push_back(uint8_t(tag.time >> 24));
  PutBig(&out_, tag.streamId, 3);
  out_.insert(out_.end(), tag.payload.begin(), tag.payload.end());
  // The 11 bytes of the tag header count too, so a 5-byte payload gives 16.
  previousSize_ = uint32_t(tag.payload.size()) + 11;
  PutBig(&out_, previousSize_, 4);
  return *this;
}

}  // namespace vxm::tools
