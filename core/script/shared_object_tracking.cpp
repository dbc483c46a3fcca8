/*
 * Records which objects hold which, and uses that to carry a change from a nested member up to the
 * shared object. A write marks the member changed and then links the stored object below its
 * holder; a delete takes out a link, marks the member, and then removes or hides it. Links are
 * separately allocated, one for each member holding the child, and their parent pointers are
 * uncounted, so a dying holder has to go through UnlinkDyingObject while its members can still be
 * read. Object graphs may be cyclic: the busy flag stops the upward climb and the serial number
 * stops the downward linking.
 */
#include "core/script/shared_object_tracking.h"

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/script/object_ref.h"
#include "core/script/prop_entry.h"
#include "core/script/rare_fields.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"
#include "core/script/shared_object_records.h"

namespace vxm {

namespace {

// Views the integer dirty-list field as the head pointer of the link list, so callers can rewrite
// the head in place. LinkChild allows for a null result.
SharedParentLink** ListHead(ScriptObject* object) {
  uintptr_t* field = object->GetDirtyList();
  return reinterpret_cast<SharedParentLink**>(field);
}

bool HoldsObject(const PropEntry* e, const ScriptObject* child) {
  ScriptValue v = e->value.LookThrough();
  return v.IsObject() && v.Object() == child;
}

bool IsLinkableObject(ScriptValue v) {
  v = v.LookThrough();
  return v.IsObject() && !v.Object()->IsFunction();
}

// Marks the member changed and climbs through the parents to the members
// that lead to this object.
void MarkChanged(ScriptRuntime& rt, ScriptObject* object, PropEntry* entry) {
  // Example: if data.a.b changes, a itself has nothing to set, so the climb finds member a of the
  // data object and sets its sync bit, then climbs on to the shared object, whose record gets
  // DataChanged.
  if (object->classCode() == kClassSharedObject) {
    if (SharedObjectRecord* record = rt.sharedObjectRecords.Find(object)) record->DataChanged();
  } else if (object->classCode() == kClassSharedObjectData && entry != nullptr) {
    entry->SetSyncBit0(rt.collector(), object);
  }
  for (SharedParentLink* link = FirstParentLink(object); link != nullptr; link = link->next) {
    if (link->busy != 0) continue;
    // In a cycle the climb comes back to this link while it is still busy and skips it, which ends
    // the recursion.
    link->busy = 1;
    ScriptObject* parent = link->parent;
    PropIterator it;
    it.Init(parent, false);
    // A link names the parent but not the member, so the parent is searched for every visible
    // member that holds the object.
    while (PropEntry* e = it.Next()) {
      if (!e->HasAttr(kAttrDontEnum) && HoldsObject(e, object) && !object->IsFunction()) MarkChanged(rt, parent, e);
    }
    link->busy = 0;
  }
}

// The shared object behind a data object keeps deleted members as hidden
// undefined values (a remote object sends them as deletions).
bool KeepsDeletedMembers(ScriptRuntime& rt, const ScriptObject* data) {
  // Objects nested deeper in the data fail this test, so their deleted members are really removed.
  if (data->classCode() != kClassSharedObjectData) return false;
  for (SharedParentLink* link = FirstParentLink(data); link != nullptr; link = link->next) {
    if (link->parent->classCode() != kClassSharedObject) continue;
    SharedObjectRecord* record = rt.sharedObjectRecords.Find(link->parent);
    if (record != nullptr && record->KeepsDeletedMembers()) return true;
  }
  return false;
}

enum ValueKind { kKindNumber, kKindText, kKindObject, kKindClip, kKindBool, kKindUndefined, kKindNull, kKindOther };

ValueKind KindOf(ScriptValue v) {
  if (v.IsNumber()) return kKindNumber;
  // Strings and names share one kind, so replacing one form with the other is judged by the text.
  if (v.IsStringOrName()) return kKindText;
  switch (v.TypeCode()) {
    case kTypeObject: return kKindObject;
    case kTypeClipRef: return kKindClip;
    case kTypeBool: return kKindBool;
    case kTypeUndefined: return kKindUndefined;
    case kTypeNull: return kKindNull;
    default: return kKindOther;
  }
}

}  // namespace

bool IsSharedObjectTracked(const ScriptObject* object) {
  return object != nullptr &&
         (object->classCode() == kClassSharedObjectData || object->rare().dirtyList != 0);
}

SharedParentLink* FirstParentLink(const ScriptObject* object) {
  return reinterpret_cast<SharedParentLink*>(object->rare().dirtyList);
}

void RemoveParentEntry(ScriptObject* child, const ScriptObject* parent) {
  if (child == nullptr || child->rare().dirtyList == 0) return;
  // link addresses the pointer to be rewritten, so the head and later links are unlinked alike.
  // One link goes per call: a parent holding the child in two members has two links, and losing
  // one member must leave the other link.
  for (SharedParentLink** link = ListHead(child); *link != nullptr; link = &(*link)->next) {
    if ((*link)->parent != parent) continue;
    SharedParentLink* gone = *link;
    *link = gone->next;
    MemFree(gone);
    return;
  }
}

void FreeParentList(ScriptObject* object) {
  if (object->rare().dirtyList == 0) return;
  SharedParentLink** head = ListHead(object);
  // head is the object's own field, so it ends up null and the object no longer counts as having
  // parents.
  while (*head != nullptr) {
    SharedParentLink* gone = *head;
    *head = gone->next;
    MemFree(gone);
  }
}

void UnlinkDyingObject(ScriptObject* object) {
  uint8_t code = object->classCode();
  bool canBeParent = code == kClassSharedObject || code == kClassSharedObjectData || object->rare().dirtyList != 0;
  if (!canBeParent) return;
  PropIterator it;
  it.Init(object, false);
  while (PropEntry* e = it.Next()) {
    ScriptValue v = e->value.LookThrough();
    if (!v.IsObject()) continue;
    ScriptObject* child = v.Object();
    // Children that do not survive the same sweep are left alone, and a member pointing back at
    // the object itself is covered by FreeParentList below.
    if (child == object || !SurvivesSweep(child)) continue;
    // RemoveParentEntry takes out one link at a time, so this repeats until no link names the
    // dying object; a leftover one would dangle.
    while (child->rare().dirtyList != 0) {
      SharedParentLink* before = FirstParentLink(child);
      bool named = false;
      for (SharedParentLink* l = before; l != nullptr; l = l->next) named = named || l->parent == object;
      if (!named) break;
      RemoveParentEntry(child, object);
    }
  }
  FreeParentList(object);
}

bool IsSharedValueChange(ScriptRuntime& rt, ScriptValue old, ScriptValue now) {
  old = old.LookThrough();
  now = now.LookThrough();
  ValueKind kind = KindOf(old);
  // A different kind is a change even if the values would convert to each other, such as the
  // number 1 replaced by the text "1".
  if (kind != KindOf(now)) return true;
  switch (kind) {
    case kKindNumber: {
      double a = old.NumberValue(), b = now.NumberValue();
      return !(a == b);  // NaN is always a change
    }
    case kKindText: {
      if (old.String() == now.String()) return false;
      char* a = old.String()->ToUtf8Copy();
      char* b = now.String()->ToUtf8Copy();
      bool same = StrEqualNoCase(a != nullptr ? a : "", b != nullptr ? b : "");
      MemFree(a);
      MemFree(b);
      return !same;
    }
    case kKindObject: return old.Object() != now.Object();
    // Clip references are resolved first, so two references to the same clip are no change.
    case kKindClip: return rt.ClipRefObject(old) != rt.ClipRefObject(now);
    case kKindBool: return old.BoolValue() != now.BoolValue();
    case kKindUndefined:
    case kKindNull: return false;
    default: return old.word != now.word;
  }
}

void LinkChild(ScriptRuntime& rt, ScriptObject* parent, ScriptObject* child) {
  if (child == nullptr || child->rare().serial > 0) return;  // being linked higher up
  int holding = 0;
  PropIterator it;
  it.Init(parent, false);
  while (PropEntry* e = it.Next()) holding += HoldsObject(e, child) ? 1 : 0;
  int links = 0;
  for (SharedParentLink* l = FirstParentLink(child); l != nullptr; l = l->next) links += l->parent == parent ? 1 : 0;
  // Only the shortfall is added: with the child in two members and one link present, one more is
  // made. Linking the same pair again therefore adds nothing.
  SharedParentLink** head = links < holding ? ListHead(child) : nullptr;
  for (; links < holding && head != nullptr; ++links) {
    auto* link = static_cast<SharedParentLink*>(MemAlloc(sizeof(SharedParentLink)));
    // This leaves before the serial is set, so the child is not stuck as being linked, but nothing
    // below it gets linked in this call.
    if (link == nullptr) return;
    link->parent = parent;
    link->busy = 0;
    link->next = *head;
    *head = link;
  }
  // A positive serial makes a nested call for this child return at once, so a cycle below it ends.
  // The -1 at the end lets later calls in again.
  child->SetSerial(1);
  PropIterator below;
  below.Init(child, false);
  while (PropEntry* e = below.Next()) {
    if (!e->HasAttr(kAttrDontEnum) && IsLinkableObject(e->value)) LinkChild(rt, child, e->value.LookThrough().Object());
  }
  child->SetSerial(-1);
}

void TrackPropertyWrite(ScriptRuntime& rt, ScriptObject* object, ScriptValue name) {
  // The new value must already be in the slot, since both the value examined here and the count of
  // holding members in LinkChild are read from the object.
  PropEntry* e = object->FindSlotForVersion(rt, name);
  if (e == nullptr) return;
  MarkChanged(rt, object, e);
  ScriptValue v = e->value.LookThrough();
  if (!IsLinkableObject(v)) return;
  uint8_t code = v.Object()->classCode();
  // Objects of other classes still mark the member changed, but get no parent link from here.
  if (code == kClassObject || code == kClassArray) LinkChild(rt, object, v.Object());
}

bool TrackPropertyDelete(ScriptRuntime& rt, ScriptObject* object, ScriptValue name) {
  PropEntry* e = object->FindSlotForVersion(rt, name);
  if (e == nullptr) return false;
  ScriptValue v = e->value.LookThrough();
  if (e->HasAttr(kAttrDontEnum) && v.IsUndefined()) return false;  // already a deletion marker
  // The link and the mark both depend on the slot, so they are dealt with before the member is
  // deleted or overwritten.
  if (v.IsObject()) RemoveParentEntry(v.Object(), object);
  MarkChanged(rt, object, e);
  if (KeepsDeletedMembers(rt, object)) {
    // Undefined together with the hidden attribute is the deletion marker that the check above
    // recognises, so deleting the member again returns false.
    object->StoreEntryValue(rt, e, ScriptValue::Undefined());
    return e->SetAttributes(rt.collector(), object, e->GetAttributes() | kAttrDontEnum);
  }
  return object->DeleteProperty(rt, name);
}

}  // namespace vxm
