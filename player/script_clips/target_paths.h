// Target paths: clips and objects named in slash form ("/a/b", "../c") or
// dot form ("_root.a.b", "_level1.c", "_global.o"), the variable paths built
// on them ("/a/b:x", "_root.a.x") and frame targets ("/a:12", "b:label").
#pragma once

#include <cstdint>

#include "core/script/script_value.h"

namespace vxm {

class DisplayObject;
class Player;
class PlayerCore;
class ScriptObject;
class TimelineThread;

enum TargetPathFlag : int {
  kPathColonIsText = 1,  // ':' is not a separator
  kPathClipsOnly = 2,    // no member lookups: only clips and special names
};

// A part of a path is cut after this many characters; the rest is read as
// the next part.
constexpr int kMaxPathPart = 127;

// The display object "_root" and a leading '/' climb to from o (level 0's
// from the stage or null): its topmost clip below the stage, or the first
// one marked _lockroot in a movie of version 7 or later.
const DisplayObject* ClipRootDisplay(PlayerCore& player, const DisplayObject* o);

// Whether a path from the stack may climb to _root past _lockroot marks
// (the player's override while it resolves): not for code of version 8, nor
// when the clip recordTarget's chain stops at (a _lockroot clip or the
// topmost one below the stage) or that clip's parent is of version 8.
bool PathOverridesLockRoot(PlayerCore& player, TimelineThread* recordTarget, int codeVersion);

// The object the path names from start, or null (unknown names, missing
// levels, refused access, empty paths).
ScriptObject* ResolveTargetPath(PlayerCore& player, ScriptObject* start, const char* path, int flags);

// The clip the path names from clip (null: level 0), or null; ':' is not a
// separator in old-movie mode.
TimelineThread* FindClipByPath(PlayerCore& player, TimelineThread* clip, const char* path);
// The same, only when the running security context may reach the clip
// (mode as for CanAccessMovie).
TimelineThread* FindTargetClip(PlayerCore& player, TimelineThread* clip, const char* path, int mode);

// The clip named by the part of a variable path before its separator (the
// default clip when that part is empty or there is no separator); *rest
// points at the variable name. Null when a non-empty part names no
// reachable clip.
TimelineThread* SplitTargetPath(PlayerCore& player, const char* path, TimelineThread* defaultClip,
                                const char** rest);

// Whether a name value holds a path separator ('/', ':' or '.' by the
// running rules) or a slash: such names go through the path resolver.
bool NameHasPathCharacters(ScriptValue name);

// A variable by name or path, searched along the scope of clip (null: level
// 0): 1 with *out (borrowed) and *thisObject (the object it was found on,
// undefined for a clip named by a slash path), else 0.
int GetPathVariable(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptValue* out,
                    ScriptValue* thisObject, int lookupFlags);

// The same with the object the variable was found on (null for a clip named
// by a slash path).
int FindPathVariable(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptValue* out,
                     ScriptObject** holder, int lookupFlags);

// Deletes a variable by name or path along the scope of clip: the first
// object that has it as its own property loses it. The result of the delete.
bool DeleteVariable(PlayerCore& player, TimelineThread* clip, ScriptValue name);

// The variable's value as new MemAlloc text, or null when it does not exist.
char* GetVariableAsCString(PlayerCore& player, TimelineThread* clip, ScriptValue name);
char* GetVariableAsCStringByCName(PlayerCore& player, TimelineThread* clip, const char* name);

// New MemAlloc text of the absolute form of a variable path seen from clip:
// "_level0/a/b:x" (a path of level 0 gets "_level0" in front), or the text
// itself when it has no target part. Null when the target names no clip.
char* GetAbsoluteVariablePath(PlayerCore& player, TimelineThread* clip, const char* path);

// A frame reference: "12" (frame 11 of the default clip), "label",
// "/a:3", "_root.b:label". The clip (null when none is reachable or the
// frame is unknown) and its 0-based frame in *frame.
TimelineThread* ResolveFrameTarget(PlayerCore& player, const char* text, TimelineThread* defaultClip,
                                   int32_t* frame);

// A "Print:" or "PrintAsBitmap:" URL prints the clip the target names
// (level 0 from "" or "/") with the mode of its "#bframe"/"#bmax" suffix;
// false for any other URL.
bool HandlePrintUrl(Player& player, const char* url, const char* target);

}  // namespace vxm
