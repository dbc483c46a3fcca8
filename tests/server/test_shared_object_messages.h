// Shared-object messages (type 19) as the tests' server writes and reads
// them, built byte by byte apart from the player's own code: a header (name,
// version, flags, header word) and events of type, length and body.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/server/test_amf.h"

namespace vxm::test {

struct SoEvent {
  uint8_t type = 0;
  std::vector<uint8_t> body;
};

struct SoMessage {
  std::string name;
  uint32_t version = 0;
  uint32_t flags = 0;
  uint32_t headerWord = 0;
  std::vector<SoEvent> events;
};

inline std::vector<uint8_t> SoEncode(const SoMessage& m) {
  std::vector<uint8_t> out;
  AmfPutName(out, m.name);
  AmfPutU32(out, m.version);
  AmfPutU32(out, m.flags);
  AmfPutU32(out, m.headerWord);
  for (const SoEvent& e : m.events) {
    out.push_back(e.type);
    AmfPutU32(out, uint32_t(e.body.size()));
    out.insert(out.end(), e.body.begin(), e.body.end());
  }
  return out;
}

// False when the header or an event does not fit.
inline bool SoDecode(const std::vector<uint8_t>& bytes, SoMessage* m) {
  AmfReader r(bytes.data(), bytes.size());
  m->name = r.Name();
  m->version = r.U32();
  m->flags = r.U32();
  m->headerWord = r.U32();
  if (!r.ok()) return false;
  m->events.clear();
  while (!r.done()) {
    SoEvent e;
    e.type = uint8_t(r.U8());
    const uint32_t length = r.U32();
    if (!r.ok() || length > bytes.size() - r.position()) return false;
    e.body.assign(bytes.begin() + long(r.position()), bytes.begin() + long(r.position() + length));
    r.Skip(length);
    m->events.push_back(e);
  }
  return true;
}

inline SoEvent SoNamed(uint8_t type, const std::string& name) {
  SoEvent e{type, {}};
  AmfPutName(e.body, name);
  return e;
}
inline SoEvent SoChange(const std::string& name, const Amf& value) {
  SoEvent e = SoNamed(4, name);
  AmfWrite(e.body, value);
  return e;
}
inline SoEvent SoSuccess(const std::vector<std::string>& names) {
  SoEvent e{5, {}};
  for (const std::string& n : names) AmfPutName(e.body, n);
  return e;
}
inline SoEvent SoSend(const std::vector<Amf>& values) { return SoEvent{6, AmfEncode(values)}; }
inline SoEvent SoStatus(const std::string& code, const std::string& level) {
  SoEvent e = SoNamed(7, code);
  AmfPutName(e.body, level);
  return e;
}
inline SoEvent SoClear() { return SoEvent{8, {}}; }
inline SoEvent SoDelete(const std::string& name) { return SoNamed(9, name); }
inline SoEvent SoUseSuccess() { return SoEvent{11, {}}; }

// The name (and, for a change request, the value) of a client's event.
struct SoRequest {
  std::string name;
  Amf value;
};
inline SoRequest SoReadRequest(const SoEvent& e) {
  AmfReader r(e.body.data(), e.body.size());
  SoRequest out;
  out.name = r.Name();
  if (e.type == 3 && !r.done()) out.value = r.Value();
  return out;
}

}  // namespace vxm::test
