#include "core/script/scope_link.h"

#include "core/script/name_lookup_epoch.h"
#include "core/script/object_ref.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"

namespace vxm {

ScopeLink::ScopeLink(ObjectRef* ref, ScopeLink* next, uint32_t rangeStart, uint32_t rangeEnd)
    : ref_(ref), next_(next), rangeStart_(rangeStart), rangeEnd_(rangeEnd) {
  GcBarrier(GcOf(this), this, reinterpret_cast<uintptr_t>(ref_));
  GcBarrier(GcOf(this), this, reinterpret_cast<uintptr_t>(next_));
  if (next_ != nullptr) next_->AddRef();
  if (ScriptObject* object = ref_ != nullptr ? ref_->object() : nullptr) object->AddRef();
}

ScopeLink::~ScopeLink() {
  if (kept_ != 0) BumpNameLookupEpoch();
  // A sweep may have destroyed what the link points to already; an object
  // destroyed before its link has left its reference.
  if (!GcOf(this)->collecting()) {
    if (ScriptObject* object = ref_ != nullptr ? ref_->object() : nullptr) object->Release();
    if (next_ != nullptr) next_->Release();
  }
  ref_ = nullptr;
  next_ = nullptr;
}

void ScopeLink::ReplaceNext(ScopeLink* next) {
  if (next != nullptr) next->AddRef();
  ScopeLink* old = next_;
  next_ = next;
  GcBarrier(GcOf(this), this, reinterpret_cast<uintptr_t>(next_));
  if (old != nullptr) old->Release();
}

ScriptObject* ScopeLink::GetObject(ScriptRuntime& rt) const {
  if (ref_ == nullptr) return nullptr;
  // A live object of the running context needs neither its path nor a test.
  ScriptObject* live = ref_->target();
  if (live != nullptr && rt.runningIsCurrent() && live->securityContext() == rt.currentContext) return live;
  return ref_->Resolve(rt, false);
}

void* ScopeLink::FindClip(ScriptRuntime& rt, const ScopeLink* chain) {
  for (int n = 0; chain != nullptr && n <= kMaxScopeLinks; chain = chain->next_, ++n) {
    ScriptObject* object = chain->GetObject(rt);
    void* clip = object != nullptr ? object->GetDisplayObject() : nullptr;
    if (clip != nullptr && !rt.IsLibraryClip(clip)) return clip;
  }
  return nullptr;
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

ScopeLink* PushScope(ScriptRuntime& rt, ScriptObject* object, ScopeLink* chain,
                     uint32_t rangeStart, uint32_t rangeEnd) {
  if (object == nullptr || ScopeLink::Length(chain) >= kMaxScopeLinks) return chain;
  ObjectRef* ref = object->GetObjectRef(rt);
  if (ref == nullptr) return nullptr;
  return new (GcBeside, object) ScopeLink(ref, chain, rangeStart, rangeEnd);
}

}  // namespace vxm
