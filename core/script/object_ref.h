// DisplayRef and ObjectRef: how values and native objects keep hold of a
// script object that may be destroyed under them. A weak record follows the
// object; for a clip, the dot-form target path it had finds the clip that
// stands there now once the object itself is gone.
#pragma once

#include "core/script/script_heap.h"

namespace vxm {

class ScriptObject;
class ScriptRuntime;

class DisplayRef : public GcObject {
 public:
  // Follows object; remembers its clip's target path when it stands for one.
  DisplayRef(ScriptRuntime& rt, ScriptObject* object);
  ~DisplayRef() override;

  // The live object (checked against the running context unless skip is
  // set); once it died, the object found by the remembered path from level
  // 0 (checked the same way). Null when neither gives one.
  ScriptObject* Resolve(ScriptRuntime& rt, bool skipAccessCheck) const;
  // The live object without any check, or null once it died.
  ScriptObject* target() const {
    return weak_ != nullptr ? static_cast<ScriptObject*>(weak_->target()) : nullptr;
  }
  // MemAlloc text of the target path, or null for an object that is no clip.
  const char* path() const { return path_; }

  // Called by the object's destruction: the reference loses its object.
  virtual void Detach();

 protected:
  GcWeakRef* weak_ = nullptr;  // untraced record; its target clears when the object dies
  char* path_ = nullptr;
};

class ObjectRef : public DisplayRef {
 public:
  ObjectRef(ScriptRuntime& rt, ScriptObject* object);
  ~ObjectRef() override;

  // The object held, null once detached.
  ScriptObject* object() const { return object_; }
  void Detach() override;

 private:
  ScriptObject* object_;  // strong and counted: keeps a plain object alive
};

// Whether a collected object outlives the sweep that is running (always
// true outside a sweep): the destructors that touch other objects ask first.
bool SurvivesSweep(const void* object);

}  // namespace vxm
