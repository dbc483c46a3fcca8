#include "tools/lib/movie_builder.h"

#include <zlib.h>

namespace vxm::tools {

Bytes MovieBuilder::Body(bool appendEnd) const {
  ByteWriter w;
  WriteRect(w, frameRect_);
  w.U16(frameRate_);
  w.U16(frameCount_ ? *frameCount_ : static_cast<uint32_t>(tags_.frameEnds()));
  w.Append(tags_.bytes());
  if (appendEnd && !tags_.endsWithEnd()) w.U16(0);
  return w.Take();
}

Bytes MovieBuilder::Build(const MovieFileOptions& options) const {
  Bytes body = Body(options.appendEnd);
  std::string signature = options.signature;
  if (signature.empty()) signature = options.compressed ? "CXV" : "MXV";
  signature.resize(3, ' ');
  uint32_t length = options.forcedLength ? *options.forcedLength : static_cast<uint32_t>(8 + body.size());

  ByteWriter w;
  w.Append(signature.data(), 3);
  w.U8(static_cast<uint32_t>(version_));
  w.U32(length);
  w.Append(options.compressed ? ZlibCompress(body, options.damage) : body);
  Bytes file = w.Take();
  if (options.truncateAt && *options.truncateAt < file.size()) file.resize(*options.truncateAt);
  return file;
}

Bytes ZlibCompress(const Bytes& data, ZlibDamage damage) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9) != Z_OK) return {};
  out.resize(size);
  switch (damage) {
    case ZlibDamage::kNone:
      break;
    case ZlibDamage::kBadHeader:
      out[1] ^= 1;  // (CMF * 256 + FLG) is no longer a multiple of 31
      break;
    case ZlibDamage::kBadBlock:
      out[2] |= 0x06;  // BTYPE bits of the first block become 11
      break;
    case ZlibDamage::kBadChecksum:
      out.back() ^= 0xFF;
      break;
  }
  return out;
}

}  // namespace vxm::tools
