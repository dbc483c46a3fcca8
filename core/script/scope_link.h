// ScopeLink: one link of the scope chain that a function captures and that
// `with` blocks extend; counted like an object, at most 16 links to a chain.
#pragma once

#include <cstdint>

#include "core/script/script_heap.h"

namespace vxm {

class ObjectRef;
class ScriptObject;
class ScriptRuntime;

constexpr int kMaxScopeLinks = 16;

class ScopeLink : public RcObject {
 public:
  ScopeLink(ObjectRef* ref, ScopeLink* next, uint32_t rangeStart, uint32_t rangeEnd);
  ~ScopeLink() override;

  // The scope object when the running context may reach it, else null; a
  // clip that went is found again by its target path.
  ScriptObject* GetObject(ScriptRuntime& rt) const;
  ObjectRef* objectRef() const { return ref_; }
  ScopeLink* next() const { return next_; }
  // Positions are offsets within the action block; both 0 outside `with`.
  uint32_t rangeStart() const { return rangeStart_; }
  uint32_t rangeEnd() const { return rangeEnd_; }

  // Leaves the `with` blocks whose range no longer holds position; returns
  // the first link that holds it or has no range.
  static ScopeLink* PopToPosition(ScopeLink* chain, uint32_t position);
  static int Length(const ScopeLink* chain);
  // The clip of the first scope object (that the running context may reach)
  // standing for a clip other than the class library's; null when none does.
  static void* FindClip(ScriptRuntime& rt, const ScopeLink* chain);

  // A kept name answer or kept first clip is keyed by this link: its death
  // moves the name-lookup epoch (a new link may take its address).
  void MarkKept() const { kept_ = 1; }
  bool kept() const { return kept_ != 0; }

  // The rest of the chain becomes next (counted; the old rest let go): for
  // a call's link taken again for the next call on the same object. Only
  // for a link that no kept answer names and that stands for no `with`.
  void ReplaceNext(ScopeLink* next);

 private:
  mutable uint8_t kept_ = 0;
  ObjectRef* ref_;  // its object is counted by the link too (a with-scope on
                    // an object another link is for counts it once more)
  ScopeLink* next_;       // counted
  uint32_t rangeStart_;
  uint32_t rangeEnd_;
};

// A new link in front of chain for object; a chain of 16 links is returned
// unchanged (the new scope is dropped). Null when out of memory.
ScopeLink* PushScope(ScriptRuntime& rt, ScriptObject* object, ScopeLink* chain,
                     uint32_t rangeStart, uint32_t rangeEnd);

}  // namespace vxm
