#include "core/script/object_ref.h"

#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"

namespace vxm {

bool SurvivesSweep(const void* object) {
  GarbageCollector* gc = GcOf(object);
  return !gc->collecting() || gc->IsMarked(object);
}

DisplayRef::DisplayRef(ScriptRuntime& rt, ScriptObject* object) {
  if (object == nullptr) return;
  weak_ = new GcWeakRef(GcOf(object), object);
  if (void* clip = object->GetDisplayObject()) {
    path_ = rt.ClipTargetPath(clip);
    if (path_ == nullptr) {
      path_ = static_cast<char*>(MemAlloc(1));
      if (path_ != nullptr) path_[0] = 0;
    }
  }
}

DisplayRef::~DisplayRef() {
  delete weak_;
  weak_ = nullptr;
  MemFree(path_);
  path_ = nullptr;
}

ScriptObject* DisplayRef::Resolve(ScriptRuntime& rt, bool skipAccessCheck) const {
  ScriptObject* object = target();
  if (object == nullptr) {
    if (path_ == nullptr || path_[0] == 0) return nullptr;
    object = rt.ResolveClipPath(path_);
  }
  // A path may lead into another domain's clip: the same test as for a live object.
  if (object != nullptr && !skipAccessCheck && !MayReach(rt, object, 0)) return nullptr;
  return object;
}

void DisplayRef::Detach() {
  if (weak_ != nullptr) weak_->SetTarget(nullptr);
}

ObjectRef::ObjectRef(ScriptRuntime& rt, ScriptObject* object) : DisplayRef(rt, object), object_(object) {
  if (object_ != nullptr) {
    object_->AddRef();
    GcBarrier(GcOf(this), this, reinterpret_cast<uintptr_t>(object_));
  }
}

ObjectRef::~ObjectRef() {
  // In a sweep the object may have died with the reference.
  if (object_ != nullptr && !GcOf(this)->collecting()) object_->Release();
  object_ = nullptr;
}

void ObjectRef::Detach() {
  // The object is being destroyed: its count no longer matters.
  object_ = nullptr;
  DisplayRef::Detach();
}

}  // namespace vxm
