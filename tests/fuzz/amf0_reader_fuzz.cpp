// Walks arbitrary bytes as a sequence of AMF0 values through the payload
// readers, nesting objects and arrays under the nesting bound; then reads the
// same bytes into script values with the serializer and writes them back.
// fuzz-links: vxm_builtins
#include <cstddef>
#include <cstdint>

#include "core/memory/mem_alloc.h"
#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "core/memory/page_heap.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "server/amf/amf0_payloads.h"
#include "server/amf/amf_serializer.h"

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

struct FuzzRuntime {
  vxm::PageHeap heap;
  vxm::GarbageCollector gc{&heap};
  vxm::ScriptRuntime rt{&gc};
  vxm::ScriptValue slots[8];
  vxm::GcRoot* root = nullptr;
  FuzzRuntime() {
    rt.Init();
    for (vxm::ScriptValue& v : slots) v.SetUndefined();
    root = new vxm::GcRoot(&gc, slots, sizeof(slots));
  }
};

void SerializerRoundTrip(const uint8_t* data, size_t size) {
  static FuzzRuntime* fuzz = new FuzzRuntime;
  int n = 0;
  {
    vxm::AmfSerializer reader(data, static_cast<uint32_t>(size), fuzz->rt, false);
    while (n < 8 && !reader.stream().error && reader.stream().Remaining() > 0) {
      reader.TransferValue(&fuzz->slots[n++], false);
    }
  }
  {
    // ECMA arrays only: a strict array of a hostile length writes millions of holes.
    vxm::AmfSerializer writer(fuzz->rt, false);
    for (int i = 0; i < n; ++i) writer.TransferValue(&fuzz->slots[i], false);
  }
  for (int i = 0; i < n; ++i) {
    // Read objects may hold themselves: empty them so counted cycles go.
    vxm::ScriptValue v = fuzz->slots[i].LookThrough();
    if (v.IsObject() && v.Object() != nullptr) v.Object()->ClearProperties();
    fuzz->slots[i].Clear();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteStream s;
  s.InitRead(data, static_cast<uint32_t>(size));
  AmfNesting nesting;
  while (!s.error && s.Remaining() > 0) {
    if (!ReadValue(s, vxm::AmfTransferMarker(s, 0), nesting)) break;
  }
  SerializerRoundTrip(data, size);
  return 0;
}
