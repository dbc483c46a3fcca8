// Reads a remoting reply packet: version, headers and bodies, each value
// bounded by its own u32 length, so that a value the reader cannot take
// costs only itself and the rest of the packet stays in step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vxm {

class AmfClassServices;
class ScriptRuntime;
class ValueStack;

class RemotingReplyReader {
 public:
  struct Entry {
    std::string target;    // header name, or body target
    std::string response;  // bodies only
    bool mustUnderstand = false;
  };

  // Replies longer than this are not read (the load refuses them first).
  static constexpr size_t kMaxReply = 64u << 20;
  // Shorter replies hold no packet: they are not read at all.
  static constexpr size_t kShortestPacket = 7;

  // classes may be null (objects are read bare).
  RemotingReplyReader(ScriptRuntime& rt, AmfClassServices* classes, const uint8_t* bytes, size_t count);

  // Version and header count; false for a reply shorter than the shortest packet.
  bool ReadStart();
  uint32_t version() const { return version_; }
  uint32_t headerCount() const { return headerCount_; }
  // One header or body: its texts into entry, its value pushed on values.
  // False when the packet ends inside it.
  bool ReadHeader(Entry* entry, ValueStack* values);
  // The body count; false when fewer than 2 bytes remain.
  bool ReadBodyCount();
  uint32_t bodyCount() const { return bodyCount_; }
  bool ReadBody(Entry* entry, ValueStack* values);

  size_t position() const { return at_; }

 private:
  bool Need(size_t n) const { return n <= count_ - at_; }
  bool U8(uint32_t* out);
  bool U16(uint32_t* out);
  bool U32(uint32_t* out);
  bool ShortText(std::string* out);
  bool Value(ValueStack* values);

  ScriptRuntime& rt_;
  AmfClassServices* classes_;
  const uint8_t* bytes_;
  size_t count_;
  size_t at_ = 0;
  uint32_t version_ = 0;
  uint32_t headerCount_ = 0;
  uint32_t bodyCount_ = 0;
};

}  // namespace vxm
