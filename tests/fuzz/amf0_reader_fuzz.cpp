// Walks arbitrary bytes as a sequence of AMF0 values through the payload
// readers, nesting objects and arrays under the nesting bound.
// fuzz-links: vxm_server
#include <cstddef>
#include <cstdint>

#include "core/mem_alloc.h"
#include "server/amf0_payloads.h"

namespace {

using vxm::AmfNesting;
using vxm::ByteStream;

bool ReadValue(ByteStream& s, uint8_t marker, AmfNesting& nesting);

// Pairs up to the end pair, or elements of a strict array.
bool ReadMembers(ByteStream& s, uint8_t marker, AmfNesting& nesting) {
  if (!nesting.Enter()) return false;
  if (marker == vxm::kAmfStrictArray) {
    uint32_t count = 0;
    vxm::AmfTransferCount(s, count);
    for (uint32_t i = 0; i < count && !s.error; ++i) {
      if (!ReadValue(s, vxm::AmfTransferMarker(s, 0), nesting)) break;
    }
  } else {
    if (marker == vxm::kAmfEcmaArray) {
      uint32_t count = 0;
      vxm::AmfTransferCount(s, count);
    }
    if (marker == vxm::kAmfTypedObject) {
      char* className = nullptr;
      vxm::AmfTransferName(s, &className);
      vxm::MemFree(className);
    }
    while (!s.error) {
      char* name = nullptr;
      vxm::AmfTransferName(s, &name);
      vxm::MemFree(name);
      uint8_t valueMarker = vxm::AmfTransferMarker(s, 0);
      if (valueMarker == vxm::kAmfObjectEnd) break;
      if (!ReadValue(s, valueMarker, nesting)) break;
    }
  }
  nesting.Leave();
  return !s.error;
}

bool ReadValue(ByteStream& s, uint8_t marker, AmfNesting& nesting) {
  if (s.error || !nesting.CountValue()) return false;
  switch (marker) {
    case vxm::kAmfNumber: { double v; vxm::AmfTransferNumber(s, v); break; }
    case vxm::kAmfBoolean: { bool v; vxm::AmfTransferBoolean(s, v); break; }
    case vxm::kAmfString:
    case vxm::kAmfMovieClip:
    case vxm::kAmfLongString:
    case vxm::kAmfXml: {
      char* text = nullptr;
      vxm::AmfTransferText(s, marker, &text);
      vxm::MemFree(text);
      break;
    }
    case vxm::kAmfReference: { uint16_t i; vxm::AmfTransferReferenceIndex(s, i); break; }
    case vxm::kAmfDate: { double t; int16_t z; vxm::AmfTransferDate(s, t, z); break; }
    case vxm::kAmfObject:
    case vxm::kAmfEcmaArray:
    case vxm::kAmfStrictArray:
    case vxm::kAmfTypedObject:
      return ReadMembers(s, marker, nesting);
    default:  // null, undefined, unsupported, record set and unknown markers carry nothing
      break;
  }
  return !s.error;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteStream s;
  s.InitRead(data, static_cast<uint32_t>(size));
  AmfNesting nesting;
  while (!s.error && s.Remaining() > 0) {
    if (!ReadValue(s, vxm::AmfTransferMarker(s, 0), nesting)) break;
  }
  return 0;
}
