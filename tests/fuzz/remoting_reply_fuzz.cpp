// Reads arbitrary bytes as a remoting reply packet: headers and bodies with
// their texts, lengths and AMF0 values, as a hostile gateway would answer.
// fuzz-links: vxm_builtins
#include <cstddef>
#include <cstdint>

#include "core/memory/garbage_collector.h"
#include "core/memory/page_heap.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/script/value_stack.h"
#include "server/connection/remoting_reply.h"

namespace {

struct FuzzRuntime {
  vxm::PageHeap heap;
  vxm::GarbageCollector gc{&heap};
  vxm::ScriptRuntime rt{&gc};
  FuzzRuntime() { rt.Init(); }
};

void Empty(vxm::ValueStack* values) {
  while (!values->empty()) {
    // Read objects may hold themselves: empty them so counted cycles go.
    vxm::ScriptValue v = values->Peek().LookThrough();
    if (v.IsObject() && v.Object() != nullptr) v.Object()->ClearProperties();
    values->Drop();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzRuntime* fuzz = new FuzzRuntime;
  vxm::ValueStack* values = new vxm::ValueStack(&fuzz->gc);
  vxm::RemotingReplyReader reader(fuzz->rt, nullptr, data, size);
  vxm::RemotingReplyReader::Entry entry;
  if (reader.ReadStart()) {
    bool whole = true;
    for (uint32_t i = 0; i < reader.headerCount() && whole; ++i) whole = reader.ReadHeader(&entry, values);
    if (whole && reader.ReadBodyCount()) {
      for (uint32_t i = 0; i < reader.bodyCount() && reader.ReadBody(&entry, values); ++i) {
        if (values->count() > 64) Empty(values);
      }
    }
    if (reader.position() > size) __builtin_trap();
  }
  Empty(values);
  delete values;
  return 0;
}
