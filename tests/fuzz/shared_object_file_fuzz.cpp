// Reads arbitrary bytes as a shared-object file into a data object, then
// writes what was read back out and reads that image again.
// fuzz-links: vxm_builtins
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "core/memory/page_heap.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "server/shared_objects/shared_object_file.h"

// Each input gets its own heap, collector and runtime. The bytes are read into the object in
// pins[0], and only a kSharedObjectRead result goes on to the write. The image from that is read
// into a fresh object in pins[1], so nothing left from the first read can mix with the second.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxm::PageHeap heap;
  vxm::GarbageCollector gc(&heap);
  {
    vxm::ScriptRuntime rt(&gc);
    if (!rt.Init()) return 0;
    vxm::ScriptValue pins[2];
    // Both slots hold a valid value before the root hands their memory to the collector, since
    // pins[1] stays unassigned until a write succeeds.
    for (vxm::ScriptValue& v : pins) v.SetUndefined();
    vxm::GcRoot root(&gc, pins, sizeof pins);
    pins[0].AssignNewObject(rt);
    pins[0].Object()->setClassCode(vxm::kClassSharedObjectData);
    vxm::SharedObjectFileInfo info;
    bool changed = false;
    if (vxm::ReadSharedObjectImage(rt, nullptr, data, size, "so", pins[0].Object(), &info, &changed) == vxm::kSharedObjectRead) {
      std::vector<uint8_t> image;
      bool empty = false;
      info.name = "so";
      if (vxm::WriteSharedObjectImage(rt, nullptr, info, pins[0].Object(), &image, &empty)) {
        pins[1].AssignNewObject(rt);
        vxm::ReadSharedObjectImage(rt, nullptr, image.data(), image.size(), "so", pins[1].Object(), &info, &changed);
      }
    }
    for (vxm::ScriptValue& v : pins) v.Clear();
  }
  return 0;
}
