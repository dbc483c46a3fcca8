#include "core/scope_link.h"

#include "core/script_object.h"
#include "core/script_runtime.h"

namespace vxm {

ScopeLink::ScopeLink(ScriptObject* object, ScopeLink* next, uint32_t rangeStart,
                     uint32_t rangeEnd)
    : object_(object), next_(next), rangeStart_(rangeStart), rangeEnd_(rangeEnd) {
  if (object_ != nullptr) object_->AddRef();
  if (next_ != nullptr) next_->AddRef();
}

ScopeLink::~ScopeLink() {
  // A sweep may have destroyed what the link points to already.
  if (!GcOf(this)->collecting()) {
    if (object_ != nullptr) object_->Release();
    if (next_ != nullptr) next_->Release();
  }
  object_ = nullptr;
  next_ = nullptr;
}

ScriptObject* ScopeLink::GetObject(ScriptRuntime& rt) const {
  return object_ != nullptr && rt.CanReach(object_, 1) ? object_ : nullptr;
}

ScopeLink* ScopeLink::PopToPosition(ScopeLink* chain, uint32_t position) {
  ScopeLink* link = chain;
  while (link != nullptr && link->rangeStart_ != 0 &&
         (position < link->rangeStart_ || position > link->rangeEnd_)) {
    // The link keeps its object counted until it dies: a function defined
    // inside the block may still hold the link.
    link->rangeStart_ = 0;
    link = link->next_;
  }
  return link;
}

int ScopeLink::Length(const ScopeLink* chain) {
  int n = 0;
  for (; chain != nullptr && n <= kMaxScopeLinks; chain = chain->next_) ++n;
  return n;
}

ScopeLink* PushScope(ScriptObject* object, ScopeLink* chain, uint32_t rangeStart,
                     uint32_t rangeEnd) {
  if (object == nullptr || ScopeLink::Length(chain) >= kMaxScopeLinks) return chain;
  return new (GcBeside, object) ScopeLink(object, chain, rangeStart, rangeEnd);
}

}  // namespace vxm
