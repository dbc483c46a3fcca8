// Arbitrary action bytes through the script-model readers: a constant pool,
// the activation test of a function record, and narrow text made into
// strings and names by movie version.
// fuzz-links: vxm_core
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/memory/page_heap.h"
#include "core/script/script_function.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"
#include "core/script/value_array.h"

namespace {

// Each input sets the movie version on one runtime that lives as long as the process, then has its
// bytes after the first read as a constant pool, as a function record and as text. Since the
// runtime is shared, its state can carry over from input to input.
vxm::ScriptRuntime& Runtime() {
  static vxm::PageHeap* heap = new vxm::PageHeap;
  static vxm::GarbageCollector* gc = new vxm::GarbageCollector(heap);
  static vxm::ScriptRuntime* rt = [] {
    auto* r = new vxm::ScriptRuntime(gc);
    r->Init();
    return r;
  }();
  return *rt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  vxm::ScriptRuntime& rt = Runtime();
  // Versions 4 to 8: a first byte of 13 gives 4 + 13 % 5 = 7.
  int version = 4 + data[0] % 5;
  rt.setCurrentVersion(version);
  rt.setTargetVersion(version);
  const uint8_t* bytes = data + 1;
  uint32_t length = static_cast<uint32_t>(size - 1);

  uint32_t count = 0;
  vxm::ScriptValue* pool = vxm::ReadConstantPool(rt, bytes, length, version, &count);
  // Reading may give no pool. Asking each name for its characters makes a bad string pointer show
  // up here.
  for (uint32_t i = 0; pool != nullptr && i < count; ++i) {
    if (pool[i].IsName()) (void)pool[i].String()->Chars();
  }
  (void)vxm::ScriptFunction::NeedsActivation(bytes, length, 1);

  std::vector<char> text(bytes, bytes + length);
  // NewStringFromNarrow is given no length, so the text needs its closing zero.
  text.push_back(0);
  vxm::ScriptString* s = vxm::NewStringFromNarrow(rt, text.data(), version);
  if (s != nullptr) {
    vxm::ScriptString* upper = s->ToUpper(rt.collector());
    if (upper != nullptr) (void)vxm::ScriptString::Compare(s, upper);
    char* narrow = s->ToNarrowCopy();
    vxm::MemFree(narrow);
    (void)rt.InternStringValue(s);
  }
  return 0;
}
