// ScriptDomains: the script state each security domain has of its own — its
// global object (made on first use) and its table of classes registered for
// exported symbols. The PlayerCore global-object and class operations that
// work on it are declared in player/player_core.h.
#pragma once

#include <cstdint>

#include "core/script/script_heap.h"

namespace vxm {

class NameMap;
class PlayerCore;
class ScriptObject;
struct SecurityContext;

class ScriptDomains {
 public:
  struct Domain {
    const void* key;        // the deciding domain record (or the context itself)
    ScriptObject* global;   // counted; null until made
    NameMap* classes;       // symbol name -> counted constructor; null until used
  };

  explicit ScriptDomains(GarbageCollector* gc);
  ~ScriptDomains();
  ScriptDomains(const ScriptDomains&) = delete;
  ScriptDomains& operator=(const ScriptDomains&) = delete;

  // The record of a context's deciding domain; made when create is set.
  // Null for a null context or when memory runs out.
  Domain* Find(const SecurityContext* context, bool create);
  uint32_t count() const { return count_; }
  const Domain& At(uint32_t i) const { return domains_[i]; }

 private:
  GarbageCollector* gc_;
  Domain* domains_ = nullptr;  // MemAlloc array, scanned as a root range
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
  GcRoot* root_ = nullptr;
};

// A new Array object: room for capacity + 3 properties, class code 7,
// `length` 0 and the Array class of the running domain. Null on failure.
ScriptObject* NewArrayObject(PlayerCore& player, uint32_t capacity);

}  // namespace vxm
