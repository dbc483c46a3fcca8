// Change tracking of shared-object data. An object that lies in a shared
// object's data keeps the list of objects that hold it (its parent links,
// in the dirty-list field of its rare record); a changed member marks its
// slot, and through the parents the top-level member of the data object
// that leads to it, so that the shared object knows what to save or send.
#pragma once

#include <cstdint>

#include "core/script/script_value.h"

namespace vxm {

class ScriptObject;
class ScriptRuntime;

struct SharedParentLink {
  ScriptObject* parent;  // not counted: the parent unlinks itself when it dies
  SharedParentLink* next;
  uint8_t busy;  // set while a change climbs through this link
};

// Shared-object data (class code 20) or an object with parent links.
bool IsSharedObjectTracked(const ScriptObject* object);
// The first parent link, or null.
SharedParentLink* FirstParentLink(const ScriptObject* object);
// Removes the first link naming the parent.
void RemoveParentEntry(ScriptObject* child, const ScriptObject* parent);
// Frees every link of the object.
void FreeParentList(ScriptObject* object);
// A dying object that held tracked children takes its links out of those
// that outlive it, then frees its own list.
void UnlinkDyingObject(ScriptObject* object);

// Whether writing now over old counts as a change of a tracked member.
bool IsSharedValueChange(ScriptRuntime& rt, ScriptValue old, ScriptValue now);

// A script wrote a changed value to the member: it is marked changed, and a
// plain object or array stored there is linked below the object.
void TrackPropertyWrite(ScriptRuntime& rt, ScriptObject* object, ScriptValue name);
// A script deletes a tracked member: false when it is absent. An object
// value loses this parent; the member is marked changed, then deleted, or
// set to a hidden undefined for a shared object that keeps deleted members.
bool TrackPropertyDelete(ScriptRuntime& rt, ScriptObject* object, ScriptValue name);

// Links the child below the parent once for each member of the parent that
// holds it, then the child's own object values below it.
void LinkChild(ScriptRuntime& rt, ScriptObject* parent, ScriptObject* child);

}  // namespace vxm
