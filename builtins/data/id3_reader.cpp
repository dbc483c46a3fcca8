/*
 * Turns the raw bytes of ID3 tags into strings, for the two tag formats separately. For an ID3v2
 * tag, ParseHeader has to succeed first; it sets the reading window, and each NextFrame call then
 * moves through that window until it returns false. The reader keeps a pointer into the caller's
 * buffer, so those bytes must stay alive and unchanged while frames are read. Reads go through a
 * byte reader that undoes unsynchronisation and marks an overrun in the position, so callers can
 * read several bytes and check once afterwards. The ID3v1 functions keep no state and work on a
 * fixed 128-byte layout.
 */
#include "builtins/data/id3_reader.h"

#include <zlib.h>

#include <cstring>

namespace vxm {

namespace {

constexpr size_t kHeaderLength = 10;
constexpr size_t kTrailerLength = 128;

bool IsUsableHeader(const uint8_t* data, size_t length) {
  if (data == nullptr || length < kHeaderLength || std::memcmp(data, "ID3", 3) != 0) return false;
  if (data[3] != 3 && data[3] != 4) return false;
  // Of the flag bits only 0x80 (unsynchronisation), 0x40 (extended header) and 0x10 may be set; a
  // header with another bit set is refused.
  if ((data[5] & 0x2F) != 0) return false;
  // The size bytes carry seven bits each.
  for (int i = 6; i < 10; ++i) {
    if ((data[i] & 0x80) != 0) return false;
  }
  return true;
}

uint32_t SyncSafe(const uint8_t* b) {
  // Seven bits per byte: 00 00 02 01 gives 2 << 7 | 1 = 257. The result stays below 2^28, so
  // adding the header length cannot overflow.
  return uint32_t(b[0] & 0x7F) << 21 | uint32_t(b[1] & 0x7F) << 14 | uint32_t(b[2] & 0x7F) << 7 | (b[3] & 0x7F);
}

void AppendUtf8(std::string* out, uint32_t c) {
  if (c < 0x80) {
    *out += char(c);
  } else if (c < 0x800) {
    *out += char(0xC0 | c >> 6);
    *out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += char(0xE0 | c >> 12);
    *out += char(0x80 | (c >> 6 & 0x3F));
    *out += char(0x80 | (c & 0x3F));
  } else {
    *out += char(0xF0 | c >> 18);
    *out += char(0x80 | (c >> 12 & 0x3F));
    *out += char(0x80 | (c >> 6 & 0x3F));
    *out += char(0x80 | (c & 0x3F));
  }
}

std::string TrimmedField(const uint8_t* bytes, size_t length) {
  // The text ends at the first zero byte or at the field's full width, and only then is trimmed,
  // so padding after a zero never counts.
  size_t n = 0;
  while (n < length && bytes[n] != 0) ++n;
  while (n > 0 && (bytes[n - 1] == ' ' || bytes[n - 1] == '\t' || bytes[n - 1] == '\n' || bytes[n - 1] == '\r')) --n;
  return std::string(reinterpret_cast<const char*>(bytes), n);
}

}  // namespace

int64_t Id3TagLength(const uint8_t* data, size_t length) {
  if (!IsUsableHeader(data, length)) return -1;
  // At least 10 for a usable header, so callers can test for > 0.
  return int64_t{SyncSafe(data + 6)} + int64_t{kHeaderLength};
}

void Id3Reader::DropStuffing(bool unsync) {
  // last_ holds the byte read before this one. Resetting it after a drop makes sure only one zero
  // goes: FF 00 00 is read as FF 00.
  if (unsync && last_ == 0xFF && position_ < end_ && data_[position_] == 0x00) {
    ++position_;
    last_ = 0;
  }
}

uint8_t Id3Reader::ReadByte(bool unsync) {
  DropStuffing(unsync);
  if (position_ >= end_) {
    // position_ == end_ means everything was consumed, position_ > end_ that a read failed.
    // Callers rely on this difference, because the 0 returned here looks like data.
    position_ = end_ + 1;  // past the end: every later read fails too
    return 0;
  }
  const uint8_t b = data_[position_++];
  last_ = b;
  return b;
}

uint32_t Id3Reader::ReadBigEndian(bool unsync) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | ReadByte(unsync);
  return v;
}

uint32_t Id3Reader::ReadSyncSafe(bool unsync) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 7 | (ReadByte(unsync) & 0x7F);
  return v;
}

int64_t Id3Reader::ParseHeader(const uint8_t* data, size_t length, bool cutAtEnd) {
  // Cleared first, so that after a failed parse NextFrame returns false at once instead of walking
  // the previous tag.
  data_ = nullptr;
  position_ = end_ = 0;
  if (!IsUsableHeader(data, length)) return -1;
  int64_t tagEnd = Id3TagLength(data, length);
  if (tagEnd > int64_t(length)) {
    if (!cutAtEnd) return 0;
    tagEnd = int64_t(length);
  }
  data_ = data;
  end_ = size_t(tagEnd);
  major_ = data[3];
  unsync_ = (data[5] & 0x80) != 0;
  last_ = 0;
  position_ = kHeaderLength;
  if ((data[5] & 0x40) != 0) {
    // The extended header is skipped, never past the tag's end.
    const size_t start = position_;
    // The two versions count the size differently: in v2.4 it includes its own four bytes, in v2.3
    // it starts behind them. A size of 6 at offset 10 leads to 16 in v2.4 and to 20 in v2.3.
    if (major_ == 4) {
      const uint32_t size = ReadSyncSafe(false);
      position_ = uint64_t{size} > end_ - start ? end_ : start + size;
    } else {
      const uint32_t size = ReadBigEndian(unsync_);
      // The first test must come first: if the size itself ran past the end, end_ - position_
      // would wrap around.
      position_ = position_ > end_ || uint64_t{size} > end_ - position_ ? end_ : position_ + size;
    }
  }
  return tagEnd;
}

bool Id3Reader::NextFrame(char id[5], std::string* text) {
  // Frames that are unwanted or cannot be decoded are passed over inside this loop; damage that
  // makes the next frame's place or content doubtful ends the walk.
  while (data_ != nullptr && position_ + kHeaderLength <= end_) {
    for (int i = 0; i < 4; ++i) id[i] = char(ReadByte(unsync_));
    id[4] = 0;
    if (id[0] == 0 && id[1] == 0 && id[2] == 0 && id[3] == 0) return false;  // padding
    const uint32_t size = major_ == 4 ? ReadSyncSafe(unsync_) : ReadBigEndian(unsync_);
    const uint32_t flags = uint32_t(ReadByte(unsync_)) << 8 | ReadByte(unsync_);
    // Also catches a frame header that ran out while dropped zeros made it longer than ten stored
    // bytes.
    if (position_ > end_ || uint64_t{size} > end_ - position_) return false;
    // Extra header bytes before the body: v2.4 grouping, encryption method
    // and data length; v2.3 decompressed size, encryption method, grouping.
    uint32_t extra = 0;
    bool usable, compressed, frameUnsync = false;
    if (major_ == 4) {
      frameUnsync = (flags & 0x0002) != 0;
      compressed = (flags & 0x0008) != 0;
      // At most 1 + 1 + 4 = 6 bytes, as in v2.3, which is the size of extras below.
      extra = ((flags & 0x0040) ? 1 : 0) + ((flags & 0x0004) ? 1 : 0) + ((flags & 0x0001) ? 4 : 0);
      // Encrypted frames and frames with unknown flags are not usable, but their size still lets
      // them be skipped.
      usable = (flags & 0x0004) == 0 && (flags & ~0x704Fu) == 0;
    } else {
      compressed = (flags & 0x0080) != 0;
      extra = (compressed ? 4 : 0) + ((flags & 0x0040) ? 1 : 0) + ((flags & 0x0020) ? 1 : 0);
      usable = (flags & 0x0040) == 0 && (flags & ~0xE0E0u) == 0;
    }
    // A v2.4 size counts the stored bytes; a v2.3 size the bytes after the
    // tag's unsynchronisation is undone.
    const bool bodyUnsync = unsync_ || frameUnsync;
    const size_t bodyStart = position_;
    const size_t bodyEnd = bodyStart + size;  // size is within the tag
    const bool wanted = usable && (id[0] == 'T' || id[0] == 'W' || std::strcmp(id, "COMM") == 0);
    if (!wanted || extra > size) {
      if (major_ == 4 || !bodyUnsync) {
        position_ = bodyEnd;
      } else {
        // The size does not count the dropped zeros here, so a jump would land too early; the
        // bytes have to be read one by one.
        for (uint32_t i = 0; i < size && position_ <= end_; ++i) ReadByte(true);
        if (position_ > end_) return false;
      }
      continue;
    }
    uint8_t extras[6] = {};
    for (uint32_t i = 0; i < extra; ++i) extras[i] = ReadByte(bodyUnsync);
    uint32_t declared = 0;
    if (major_ == 4 && (flags & 0x0001) != 0) {
      // The data length is the last of the v2.4 extra bytes, whatever precedes it.
      declared = SyncSafe(extras + extra - 4);
    } else if (major_ == 3 && compressed) {
      declared = uint32_t(extras[0]) << 24 | uint32_t(extras[1]) << 16 | uint32_t(extras[2]) << 8 | extras[3];
    }
    std::string body;
    body.reserve(size);
    if (major_ == 4) {
      // The stuffing is dropped before each test of the end: a body stored as ... FF 00 would
      // otherwise enter the loop once more and take the first byte of the next frame.
      for (DropStuffing(bodyUnsync); position_ < bodyEnd; DropStuffing(bodyUnsync)) body += char(ReadByte(bodyUnsync));
    } else {
      for (uint32_t i = extra; i < size && position_ <= end_; ++i) body += char(ReadByte(bodyUnsync));
    }
    if (position_ > end_) return false;
    if (compressed) {
      // The cap bounds the allocation below. A compressed v2.4 frame without a data length has
      // declared == 0 and ends the walk too.
      if (declared == 0 || declared > kMaxId3InflatedFrame) return false;
      std::string inflated(declared, '\0');
      // uncompress takes the capacity in out and puts the real size there; a shorter result than
      // declared counts as damage.
      uLongf out = declared;
      if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &out, reinterpret_cast<const Bytef*>(body.data()),
                     uLong(body.size())) != Z_OK ||
          out != declared) {
        return false;
      }
      body.swap(inflated);
    }
    // position_ is already behind the body, so a frame that fails to decode is simply followed by
    // the next.
    if (DecodeFrame(id, body, text)) return true;
  }
  return false;
}

bool Id3Reader::DecodeFrame(const char* id, const std::string& body, std::string* text) const {
  const auto* b = reinterpret_cast<const uint8_t*>(body.data());
  size_t n = body.size();
  const bool comment = std::strcmp(id, "COMM") == 0;
  const bool twoStrings = comment || std::strcmp(id, "TXXX") == 0 || std::strcmp(id, "WXXX") == 0;
  int encoding = 0;
  // Text frames, COMM and WXXX start with an encoding byte; the other W frames hold a bare
  // ISO-8859-1 URL.
  if (id[0] == 'T' || comment || std::strcmp(id, "WXXX") == 0) {
    if (n < 1) return false;
    encoding = b[0];
    ++b;
    --n;
    if (encoding > 3) return false;
  }
  if (comment) {
    if (n < 3) return false;
    // The three language bytes of a comment are not reported.
    b += 3;
    n -= 3;
  }
  if (twoStrings) {
    size_t used = 0;
    // Decoded only to find where the description ends. For COMM the body 00 "eng" "x" 00 "hi"
    // yields "hi". used never exceeds n, so the subtraction cannot wrap.
    DecodeText(b, n, encoding, &used);
    b += used;
    n -= used;
    if (id[0] == 'W') encoding = 0;
  }
  *text = DecodeText(b, n, id[0] == 'W' ? 0 : encoding, nullptr);
  return true;
}

std::string Id3Reader::DecodeText(const uint8_t* data, size_t length, int encoding, size_t* used) {
  std::string out;
  size_t i = 0;
  if (encoding == 0 || encoding == 3) {
    for (; i < length && data[i] != 0; ++i) {
      if (encoding == 3) {
        out += char(data[i]);
      } else {
        // Each ISO-8859-1 byte is its own code point: E9 becomes C3 A9.
        AppendUtf8(&out, data[i]);
      }
    }
    if (i < length) ++i;  // the terminator
  } else {
    // Without a byte order mark the units are big-endian. The order is settled per call, so the
    // description and the value each use their own mark.
    bool bigEndian = true;
    if (encoding == 1 && length >= 2) {
      if (data[0] == 0xFF && data[1] == 0xFE) {
        bigEndian = false;
        i = 2;
      } else if (data[0] == 0xFE && data[1] == 0xFF) {
        i = 2;
      }
    }
    auto unit = [&](size_t at) {
      return bigEndian ? uint32_t(data[at]) << 8 | data[at + 1] : uint32_t(data[at + 1]) << 8 | data[at];
    };
    while (i + 1 < length) {
      uint32_t c = unit(i);
      i += 2;
      if (c == 0) break;
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < length) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. If the second unit is no low
        // surrogate, i stays put and that unit is decoded by itself next.
        const uint32_t low = unit(i);
        if (low >= 0xDC00 && low < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
      if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;  // a lone surrogate
      AppendUtf8(&out, c);
    }
    if (i > length) i = length;
  }
  if (used != nullptr) *used = i;
  return out;
}

bool HasId3v1Trailer(const uint8_t* data, size_t length) {
  // The length test guards the pointer arithmetic, which would otherwise start before data.
  return data != nullptr && length >= kTrailerLength && std::memcmp(data + length - kTrailerLength, "TAG", 3) == 0;
}

Id3v1Fields ReadId3v1(const uint8_t* t) {
  Id3v1Fields f;
  f.songname = TrimmedField(t + 3, 30);
  f.artist = TrimmedField(t + 33, 30);
  f.album = TrimmedField(t + 63, 30);
  f.year = TrimmedField(t + 93, 4);
  // A zero at 125 marks the layout that shortens the comment to 28 bytes and keeps the track
  // number at 126; a 7 there gives "7". Otherwise the comment runs on to 126.
  const bool hasTrack = t[125] == 0;
  f.comment = TrimmedField(t + 97, hasTrack ? 28 : 30);
  if (hasTrack) f.track = std::to_string(t[126]);
  // The genre stays a number in text form, such as "17"; no name is looked up.
  f.genre = std::to_string(t[127]);
  return f;
}

}  // namespace vxm
