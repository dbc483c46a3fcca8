// LoadRecord: what the clip loader keeps per request (flags, URL, a counted
// reference). A collector root, so the reference stays visible.
#pragma once

#include <cstdint>

#include "core/memory/gc_root.h"
#include "core/memory/ref_ptr.h"
#include "core/base/string_buffer.h"

namespace vxm {

class LoadRecord : public GcRoot {
 public:
  explicit LoadRecord(GarbageCollector* gc) : GcRoot(gc) {}
  ~LoadRecord() override = default;

  // A copy of the URL.
  StringBuffer GetUrl() const { return StringBuffer(url_); }
  // Copies text into the URL and frees text (a MemAlloc temporary); null
  // empties it.
  void SetUrl(char* text);

  uint8_t flags[2] = {0, 0};
  RefPtr ref;
  uintptr_t extra = 0;

 private:
  StringBuffer url_;
};

}  // namespace vxm
