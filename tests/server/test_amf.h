// A small AMF0 codec of the test servers' own, independent of the player's
// serializer: numbers, booleans, strings, null, undefined, objects and
// arrays, enough to speak the command messages of a streaming server and a
// remoting gateway.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vxm::test {

// Turns values into AMF0 bytes and back, with one tagged struct holding every kind of value.
// AmfEncode hands each value to AmfWrite, which puts a marker byte first and calls itself for
// members and items. AmfDecodeAll goes the other way through AmfReader::Value, which picks the
// field to fill by the marker. The reader's position and its ok flag are shared by all its reads:
// the first failed read clears the flag for good, so callers check it after a value rather than
// after each byte.
struct Amf {
  enum Kind { Number, Boolean, String, Object, Null, Undefined, EcmaArray, StrictArray, Other };
  Kind kind = Undefined;
  double number = 0;
  bool boolean = false;
  std::string text;                                  // String; the class name of a typed object
  std::vector<std::pair<std::string, Amf>> members;  // Object, EcmaArray
  std::vector<Amf> items;                            // StrictArray

  static Amf Num(double d) { Amf a; a.kind = Number; a.number = d; return a; }
  static Amf Bool(bool b) { Amf a; a.kind = Boolean; a.boolean = b; return a; }
  static Amf Str(const std::string& s) { Amf a; a.kind = String; a.text = s; return a; }
  static Amf Nil() { Amf a; a.kind = Null; return a; }
  static Amf Obj(std::vector<std::pair<std::string, Amf>> m) { Amf a; a.kind = Object; a.members = std::move(m); return a; }
  static Amf List(std::vector<Amf> items) { Amf a; a.kind = StrictArray; a.items = std::move(items); return a; }

  // The first member of that name wins when names repeat. The pointer leads into this value's own
  // list, so it holds only while the value lives and its members stay unchanged.
  const Amf* Member(const std::string& name) const {
    for (const auto& m : members) {
      if (m.first == name) return &m.second;
    }
    return nullptr;
  }
  // An empty result can mean a missing member, one of another kind, or a text that is really
  // empty.
  std::string MemberText(const std::string& name) const {
    const Amf* m = Member(name);
    return m != nullptr && m->kind == String ? m->text : std::string();
  }
};

// High byte first, as AMF0 wants: 300 (0x012C) goes out as 01 2C.
inline void AmfPutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
inline void AmfPutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
// The length takes 16 bits, so a text must stay below 65536 bytes.
inline void AmfPutName(std::vector<uint8_t>& out, const std::string& s) {
  AmfPutU16(out, uint32_t(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

inline void AmfWrite(std::vector<uint8_t>& out, const Amf& v) {
  switch (v.kind) {
    case Amf::Number: {
      out.push_back(0);
      uint64_t bits;
      // The double's bits are copied to an integer and shifted out from the top, which gives the
      // same bytes on any host: 1.0 becomes 3F F0 and six zero bytes.
      std::memcpy(&bits, &v.number, 8);
      for (int s = 56; s >= 0; s -= 8) out.push_back(uint8_t(bits >> s));
      return;
    }
    case Amf::Boolean: out.push_back(1); out.push_back(v.boolean ? 1 : 0); return;
    case Amf::String: out.push_back(2); AmfPutName(out, v.text); return;
    case Amf::Object:
    case Amf::EcmaArray:
      out.push_back(v.kind == Amf::Object ? 3 : 8);
      if (v.kind == Amf::EcmaArray) AmfPutU32(out, uint32_t(v.members.size()));
      for (const auto& m : v.members) {
        AmfPutName(out, m.first);
        AmfWrite(out, m.second);
      }
      // An empty name (two zero bytes) and the marker 9 end the member list. The EcmaArray needs
      // them too, in spite of its count.
      out.insert(out.end(), {0, 0, 9});
      return;
    case Amf::Null: out.push_back(5); return;
    case Amf::StrictArray:
      out.push_back(10);
      AmfPutU32(out, uint32_t(v.items.size()));
      for (const Amf& item : v.items) AmfWrite(out, item);
      return;
    default: out.push_back(6); return;
  }
}

inline std::vector<uint8_t> AmfEncode(const std::vector<Amf>& values) {
  std::vector<uint8_t> out;
  for (const Amf& v : values) AmfWrite(out, v);
  return out;
}

// Reads values from bytes; `ok` turns false on anything it cannot read.
class AmfReader {
 public:
  AmfReader(const uint8_t* bytes, size_t size) : p_(bytes), size_(size) {}
  bool ok() const { return ok_; }
  bool done() const { return at_ >= size_; }
  size_t position() const { return at_; }
  // Stops at the end of the bytes without touching ok, so the position never passes the size.
  void Skip(size_t n) { at_ = n > size_ - at_ ? size_ : at_ + n; }

  uint32_t U8() { return Need(1) ? p_[at_++] : 0; }
  // The high half is read in a statement of its own because C++ leaves the order of the operands
  // of | open.
  uint32_t U16() { uint32_t hi = U8(); return hi << 8 | U8(); }
  uint32_t U32() { uint32_t hi = U16(); return hi << 16 | U16(); }
  std::string Name() {
    uint32_t n = U16();
    if (!Need(n)) return std::string();
    std::string s(reinterpret_cast<const char*>(p_ + at_), n);
    at_ += n;
    return s;
  }

  Amf Value(int depth = 0) {
    Amf v;
    // Bounds the recursion, so deeply nested input ends in a failure instead of using up the
    // stack.
    if (depth > 32) { ok_ = false; return v; }
    const uint32_t marker = U8();
    if (!ok_) return v;
    switch (marker) {
      case 0: {
        uint64_t bits = uint64_t(U32()) << 32;
        bits |= U32();
        v.kind = Amf::Number;
        std::memcpy(&v.number, &bits, 8);
        return v;
      }
      case 1: v.kind = Amf::Boolean; v.boolean = U8() != 0; return v;
      case 2: v.kind = Amf::String; v.text = Name(); return v;
      case 3: case 8: case 16: {
        v.kind = marker == 8 ? Amf::EcmaArray : Amf::Object;
        // The count is read only to step over it; the end marker closes the list.
        if (marker == 8) U32();
        if (marker == 16) v.text = Name();
        while (ok_) {
          std::string name = Name();
          // An empty name alone does not end the object: without a 9 behind it, it is a member
          // whose name is empty.
          if (name.empty() && Need(1) && p_[at_] == 9) { ++at_; break; }
          v.members.emplace_back(name, Value(depth + 1));
        }
        return v;
      }
      case 5: v.kind = Amf::Null; return v;
      case 6: v.kind = Amf::Undefined; return v;
      case 10: {
        v.kind = Amf::StrictArray;
        uint32_t n = U32();
        // A count larger than the data does no harm, as the loop ends at the first item that
        // cannot be read.
        for (uint32_t i = 0; i < n && ok_; ++i) v.items.push_back(Value(depth + 1));
        return v;
      }
      case 11: v.kind = Amf::Other; Skip(10); return v;
      default: ok_ = false; return v;
    }
  }

 private:
  bool Need(size_t n) {
    // The subtraction cannot wrap, since the position stays within the size. Nothing sets the flag
    // back to true, so later reads give zeros and do not move.
    if (n > size_ - at_) ok_ = false;
    return ok_;
  }
  const uint8_t* p_;
  size_t size_;
  size_t at_ = 0;
  bool ok_ = true;
};

inline std::vector<Amf> AmfDecodeAll(const uint8_t* bytes, size_t size) {
  AmfReader r(bytes, size);
  std::vector<Amf> out;
  while (!r.done() && r.ok()) {
    // A value cut short is dropped, while the whole ones before it are still returned.
    Amf v = r.Value();
    if (r.ok()) out.push_back(std::move(v));
  }
  return out;
}

}  // namespace vxm::test
