/*
 * Resolves textual paths to clips, objects, variables and frames. A cursor cuts the text into
 * parts and a walk takes one step per part, moving between display objects (clip mode) and plain
 * script objects (object mode); the object it arrives at must then pass an access test. Variable
 * paths are first split at their separator: the front is resolved as a target and the rest is
 * looked up as a member, from one scope object after another until one answers. Frame references,
 * absolute paths and print URLs reuse the same walk. Mode and rule settings come from the player,
 * so the same text can resolve differently under different rules.
 */
#include "player/script_clips/target_paths.h"

#include <cstring>

#include "core/script/conversions.h"
#include "core/base/cstring_utils.h"
#include "player/script_clips/clip_object.h"
#include "player/script_clips/clip_properties.h"
#include "player/actions/url_requests.h"
#include "player/interpreter/scope_chain.h"
#include "player/interpreter/scope_lookup_cache.h"
#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/script/name_paths.h"
#include "core/base/number_text.h"
#include "core/script/scope_link.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "core/base/string_buffer.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "core/script/security_context.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

// Levels from here on are reserved for a context that forces exact domains.
constexpr int32_t kFirstReservedLevel = 2130706430;

// With exact set the comparison is byte for byte; otherwise letter case is ignored. Callers pass
// the player's case rule.
bool SameText(const char* a, const char* b, bool exact) {
  return exact ? std::strcmp(a, b) == 0 : StrEqualNoCase(a, b);
}

// The script object of the clip a display object shows, or null.
ScriptObject* ObjectOf(const DisplayObject* o) {
  // The link must hold both ways: a timeline that now points at another display object does not
  // count, so the walk treats such an object as having no script side.
  if (o == nullptr || o->timeline == nullptr || o->timeline->displayObject != o) return nullptr;
  return o->timeline->scriptObject;
}

// A clip answers with its own version, another object with that of its security context. Without
// either the result is 0, which counts as below version 6 in the access test.
int ObjectMovieVersion(const ScriptObject* object) {
  if (const TimelineThread* clip = ClipOf(object)) return clip->GetVersion();
  const SecurityContext* own = object->securityContext();
  return own != nullptr ? own->version : 0;
}

// The cast brings both pointers to the same type before they are compared.
bool IsRootOfItsMovie(const TimelineThread* clip) {
  return clip != nullptr && clip->movie != nullptr && static_cast<const TimelineThread*>(clip->movie) == clip;
}

// The final test of a resolved path: same context or domain, both movies
// below version 6, the root clip of a movie, or the full access decision.
bool MayReachResolved(PlayerCore& player, ScriptObject* object) {
  // The tests run in order and the first that holds grants access; the access decision of the
  // player is asked last. With no running context there is nobody to compare with, and the object
  // is granted.
  SecurityContext* running = player.RunningContext();
  if (running == nullptr) return true;
  const SecurityContext* own = object->securityContext();
  if (own == running || (own != nullptr && player.SameDomain(own, running))) return true;
  if (player.rulesVersion() < 6 && ObjectMovieVersion(object) < 6) return true;
  if (IsRootOfItsMovie(ClipOf(object))) return true;
  return player.CanAccessMovie(object, 1);
}

// Cuts a path into parts: '/' (dots off from there), ':' unless it is text
// or followed by '/', and, while dots are on, a single '.'; ".." stays in
// the part and switches dots off. A part ends after kMaxPathPart characters.
class PathCursor {
 public:
  PathCursor(const char* path, bool dots, int flags) : p_(path), dots_(dots), flags_(flags) {}

  // Writes the next part, zero-terminated, and returns false once the text is used up. part needs
  // room for kMaxPathPart + 1 characters. Empty parts are skipped, so "a//b" gives "a" and "b",
  // and "_root.a.b" gives three parts while dots are on. The state survives between calls: once a
  // slash or ".." has been read, a later "b.c" stays one part.
  bool Next(char* part) {
    int n = 0;
    while (*p_ != 0) {
      char c = *p_;
      if (c == '/') {
        ++p_;
        dots_ = false;
        if (n > 0) break;
        continue;
      }
      // A colon before a slash fails this test and is copied as text further down: "a:/b" gives
      // the parts "a:" and "b".
      if (c == ':' && (flags_ & kPathColonIsText) == 0 && p_[1] != '/') {
        ++p_;
        if (n > 0) break;
        continue;
      }
      if (c == '.' && dots_) {
        // The two dots are added to what has been read so far: "../c" gives ".." and "c", while
        // "a..b" stays whole as "a..b".
        if (p_[1] == '.') {
          // Both dots must fit, so the pair is never divided between two parts. The cursor has not
          // moved here, and the next call starts with the pair; n is at least 126, so the part
          // returned is not empty.
          if (n + 2 > kMaxPathPart) break;
          part[n++] = '.';
          part[n++] = '.';
          p_ += 2;
          dots_ = false;
          continue;
        }
        ++p_;
        if (n > 0) break;
        continue;
      }
      part[n++] = c;
      ++p_;
      if (n == kMaxPathPart) break;
    }
    part[n] = 0;
    return n > 0;
  }
  void DotsOff() { dots_ = false; }

 private:
  const char* p_;
  bool dots_;
  int flags_;
};

// Where a walk stands: a display object in clip mode (the stage itself
// too), else an object.
struct PathWalk {
  // clipMode says which of clip and object is current; the other may hold a stale value from an
  // earlier step. In clip mode clip can still be null, when there is no display object to start
  // from.
  PlayerCore& player;
  int flags;
  const DisplayObject* clip = nullptr;
  ScriptObject* object = nullptr;
  bool clipMode = false;
  bool firstPart = true;

  void EnterObject(ScriptObject* o) {
    clipMode = false;
    object = o;
  }
  void EnterClip(const DisplayObject* o) {
    clipMode = true;
    clip = o;
  }
  // False when the walk ends with nothing.
  bool Step(const char* part);
  bool ClipStep(const char* part);
  bool ObjectStep(const char* part);
};

// The order of the tests is the precedence of names: level, _root, parent, _global, child clip,
// then member of the clip's own object. A child clip named like one of the special names is
// therefore not found by that name while the special meaning is in force.
bool PathWalk::ClipStep(const char* part) {
  const bool exact = player.caseSensitive();
  const bool old = player.oldMovieMode;
  // Saved and cleared before any return, because a level prefix counts in the first part alone:
  // "_level1.c" starts at level 1, but in "a._level1" the second part is an ordinary name.
  const bool first = firstPart;
  firstPart = false;
  if (first) {
    int32_t n = ParseLevelPrefix(part, true, exact);
    // A negative result means the part is no level name. Once it is one, a reserved or empty level
    // ends the walk and is not retried as a child name.
    if (n >= 0) {
      SecurityContext* running = player.RunningContext();
      if (n >= kFirstReservedLevel && (running == nullptr || !running->exactDomains)) return false;
      Sprite* level = player.level(n);
      if (level == nullptr || level->displayObject == nullptr) return false;
      EnterClip(level->displayObject);
      return true;
    }
  }
  if (!old && SameText(part, "_root", exact)) {
    const DisplayObject* root = ClipRootDisplay(player, clip);
    if (root == nullptr) return false;
    EnterClip(root);
    return true;
  }
  // ".." works in old-movie mode too, while "_parent" does not. A parent without a script object
  // ends the walk, so the climb cannot stop on a display object that has nothing to return.
  if (std::strcmp(part, "..") == 0 || (!old && SameText(part, "_parent", exact))) {
    const DisplayObject* parent = clip != nullptr ? clip->parent : nullptr;
    if (ObjectOf(parent) == nullptr) return false;
    EnterClip(parent);
    return true;
  }
  // Entering the global object leaves clip mode, so the parts after it are read as members.
  if (player.rulesVersion() >= 6 && SameText(part, "_global", exact)) {
    ScriptObject* global = player.GetGlobalObject(true);
    if (global == nullptr) return false;
    EnterObject(global);
    return true;
  }
  ScriptValue name = player.InternCString(part);
  if (clip != nullptr && name.IsName()) {
    // The first match in sibling order wins when names repeat. Children without a script object
    // are passed over, since a walk ending there would have no result.
    for (const DisplayObject* c = clip->firstChild; c != nullptr; c = c->next) {
      if (ObjectOf(c) != nullptr && c->name.IsName() && ScriptValue::IsSameObject(c->name, name, exact)) {
        EnterClip(c);
        return true;
      }
    }
  }
  // No child has the name, so it is tried as a member of the clip's own object. A variable holding
  // an object, or a reference to another clip, is reached this way.
  ScriptObject* own = ObjectOf(clip);
  if (own == nullptr) return false;
  EnterObject(own);
  return ObjectStep(part);
}

bool PathWalk::ObjectStep(const char* part) {
  // Cleared here as well: a walk that starts on an object and then enters a clip must not take a
  // later part for a level name.
  firstPart = false;
  if ((flags & kPathClipsOnly) != 0 || object == nullptr) return false;
  ScriptValue name = player.InternCString(part);
  if (!name.IsName()) return false;
  ScriptValue found;
  // Anything but 1 is treated as not found, and found is not used then.
  if (GetMemberForTarget(player, object, name, &found, 0, nullptr) != 1) return false;
  ScriptObject* next = ToObject(player, found);
  if (next == nullptr) return false;
  TimelineThread* clipOfNext = ClipOf(next);
  // A member that refers to a clip on display puts the walk back into clip mode, so the next part
  // can name one of its children. Library clips and clips without a display object are walked as
  // plain objects, by their members.
  if (clipOfNext != nullptr && !player.IsLibraryClip(clipOfNext) && clipOfNext->displayObject != nullptr) {
    EnterClip(clipOfNext->displayObject);
  } else {
    EnterObject(next);
  }
  return true;
}

bool PathWalk::Step(const char* part) { return clipMode ? ClipStep(part) : ObjectStep(part); }

// The walk from a clip display object (the stage for null) or an object.
ScriptObject* Resolve(PlayerCore& player, const DisplayObject* startClip, ScriptObject* startObject,
                      const char* path, int flags) {
  // An empty path names nothing, not the start itself.
  if (path == nullptr || path[0] == 0) return nullptr;
  PathWalk walk{player, flags};
  if (startObject != nullptr) {
    // A start object takes precedence over a start clip, and the walk then begins in object mode.
    walk.EnterObject(startObject);
  } else {
    walk.EnterClip(startClip != nullptr ? startClip : player.displayList().root);
  }
  PathCursor cursor(path, !player.oldMovieMode, flags);
  // A leading slash means the root of the starting clip, found before any part is read. The path
  // "/" has no parts, so the loop below does not run and the root itself is the result.
  if (walk.clipMode && path[0] == '/') {
    const DisplayObject* root = ClipRootDisplay(player, walk.clip);
    if (root == nullptr) return nullptr;
    walk.EnterClip(root);
    cursor.DotsOff();
  }
  char part[kMaxPathPart + 1];
  while (cursor.Next(part)) {
    if (!walk.Step(part)) return nullptr;
  }
  ScriptObject* result = walk.clipMode ? ObjectOf(walk.clip) : walk.object;
  if (result == nullptr || !MayReachResolved(player, result)) return nullptr;
  return result;
}

// Null stands for level 0. If that gives no display object either, Resolve begins at the root of
// the display list.
const DisplayObject* StartOf(PlayerCore& player, TimelineThread* clip) {
  if (clip == nullptr) clip = player.levelZero();
  return clip != nullptr ? clip->displayObject : nullptr;
}

// A name's text holds a character that makes it a path.
bool UnitsHavePathCharacters(ScriptValue name) {
  name = name.LookThrough();
  // A value that is not text counts as a path, which sends it through conversion to text instead
  // of the direct name lookup.
  if (!name.IsStringOrName()) return true;
  ScriptString* s = name.String();
  return s != nullptr && s->HasPathCharacters();
}

// True for "/a/b", but not for "/a:x" or "/a.b", whose extra separator may divide a target from a
// variable.
bool IsSlashPathText(const char* text) {
  return std::strchr(text, '/') != nullptr && std::strchr(text, '.') == nullptr && std::strchr(text, ':') == nullptr;
}

// A variable path split at its separator: the target part (MemAlloc, null
// when there is none) and the variable name. False for a separator at the
// very start.
struct VariablePath {
  char* target = nullptr;
  ScriptValue name = ScriptValue::Undefined();
  ~VariablePath() { MemFree(target); }
  // "/a/b:x" gives the target "/a/b" and the name "x". Without a separator the name is the
  // caller's value unchanged and target stays null. Neither member points into text afterwards, so
  // the caller may free it at once; target belongs to this struct and is freed with it.
  bool Split(PlayerCore& player, const char* text, ScriptValue whole) {
    const char* separator = FindVariableSeparator(player, text);
    if (separator == nullptr) {
      name = whole;
      return true;
    }
    if (separator == text) return false;
    target = StrNDup(text, static_cast<size_t>(separator - text));
    name = player.InternCString(separator + 1);
    return target != nullptr && name.IsName();
  }
};

}  // namespace

const DisplayObject* ClipRootDisplay(PlayerCore& player, const DisplayObject* o) {
  const DisplayObject* stage = player.displayList().root;
  // The stage and null have no chain to climb, so they answer with level 0, or null when that is
  // not there.
  if (o == nullptr || o == stage) {
    Sprite* zero = player.levelZero();
    return zero != nullptr ? zero->displayObject : nullptr;
  }
  while (o->parent != nullptr && o->parent != stage) {
    // The mark is tested before the step up, so a marked starting clip is its own root. Either
    // side of the boundary can supply version 7: a marked clip of version 6 inside a version 7
    // parent still stops the climb.
    if ((o->flags & kObjLockRoot) != 0 && !player.lockRootOverride &&
        (o->GetMovieVersion() >= 7 || o->parent->GetMovieVersion() >= 7)) {
      break;
    }
    o = o->parent;
  }
  return o;
}

bool PathOverridesLockRoot(PlayerCore& player, TimelineThread* recordTarget, int codeVersion) {
  // Without a clip on display there is no chain to examine, and the marks stay in force.
  if (codeVersion >= 8 || recordTarget == nullptr || recordTarget->displayObject == nullptr) return false;
  const DisplayObject* stage = player.displayList().root;
  const DisplayObject* o = recordTarget->displayObject;
  while (o->parent != nullptr && o->parent != stage && (o->flags & kObjLockRoot) == 0) o = o->parent;
  if (o->GetMovieVersion() >= 8) return false;
  // The parent counts only below the stage. With code, clip and parent of version 7 the answer is
  // true; a parent of version 8 makes it false.
  return !(o->parent != nullptr && o->parent != stage && o->parent->GetMovieVersion() >= 8);
}

ScriptObject* ResolveTargetPath(PlayerCore& player, ScriptObject* start, const char* path, int flags) {
  if (start == nullptr) return nullptr;
  TimelineThread* clip = ClipOf(start);
  // A clip is walked by its display object, so child clips and special names apply from the first
  // part on; other objects start with their members.
  if (clip != nullptr) return Resolve(player, clip->displayObject, nullptr, path, flags);
  return Resolve(player, nullptr, start, path, flags);
}

TimelineThread* FindClipByPath(PlayerCore& player, TimelineThread* clip, const char* path) {
  int flags = player.oldMovieMode ? kPathColonIsText : 0;
  // A path that ends on an object other than a clip gives null here, although the walk itself
  // succeeded.
  return ClipOf(Resolve(player, StartOf(player, clip), nullptr, path, flags));
}

TimelineThread* FindTargetClip(PlayerCore& player, TimelineThread* clip, const char* path, int mode) {
  // The walk has already applied its own access test; CanReach below is a further condition under
  // the caller's mode.
  TimelineThread* found = FindClipByPath(player, clip, path);
  if (found == nullptr || found->scriptObject == nullptr) return found;
  return player.CanReach(found->scriptObject, mode) ? found : nullptr;
}

TimelineThread* SplitTargetPath(PlayerCore& player, const char* path, TimelineThread* defaultClip,
                                const char** rest) {
  if (path == nullptr) return nullptr;
  const char* separator = FindVariableSeparator(player, path);
  // "x" and ":x" both leave the variable "x" on the default clip, but the second has its separator
  // skipped. *rest points into path, so it lives no longer than path does; a null path leaves it
  // unset.
  if (separator == nullptr || separator == path) {
    *rest = separator == nullptr ? path : path + 1;
    return defaultClip;
  }
  *rest = separator + 1;
  char* target = StrNDup(path, static_cast<size_t>(separator - path));
  TimelineThread* clip = target != nullptr ? FindTargetClip(player, defaultClip, target, 0) : nullptr;
  MemFree(target);
  return clip;
}

bool NameHasPathCharacters(ScriptValue name) { return UnitsHavePathCharacters(name); }

namespace {

// FindPathVariable past its first probe of the scope lookup cache.
[[gnu::noinline]] int WalkPathVariable(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptValue* out,
                                       ScriptObject** holder, int lookupFlags) {
  *holder = nullptr;
  ScriptObject* objects[kMaxScopeLinks];
  // Plain names can use the scope cache. Names with path characters skip this branch entirely, and
  // nothing found for them is remembered.
  if (!UnitsHavePathCharacters(name)) {
    name = name.LookThrough();
    PropEntry* entry = nullptr;
    // With kLookupKeepCell the caller gets the entry's value as stored; otherwise it is looked
    // through first.
    if (FindCachedScopeVariable(player, clip, name, holder, &entry)) {
      *out = (lookupFlags & kLookupKeepCell) != 0 ? entry->value : entry->value.LookThrough();
      return 1;
    }
    int n = GetScopeObjectsForName(player, clip, name, objects);
    for (int i = 0; i < n; ++i) {
      if (objects[i] == nullptr) continue;
      if (GetMemberForTarget(player, objects[i], name, out, lookupFlags, nullptr) == 1) {
        *holder = objects[i];
        // The list and the index of the hit are handed over together, so the answer is recorded
        // with the objects that were searched before it.
        RememberScopeVariable(player, clip, name, objects, n, i);
        return 1;
      }
    }
    return 0;
  }
  char* text = ValueToCString(player, name);
  if (text == nullptr) return 0;
  // A text with slashes and no other separator may name a clip, and then the clip's object is the
  // value. *holder stays null in that case, as the clip was not found as a member of anything. If
  // no clip answers, the text goes on as a variable path.
  if (!player.oldMovieMode && IsSlashPathText(text)) {
    TimelineThread* named = FindTargetClip(player, clip, text, 0);
    if (named != nullptr && named->scriptObject != nullptr) {
      MemFree(text);
      out->SetObject(player, named->scriptObject);
      return 1;
    }
  }
  VariablePath split;
  bool ok = split.Split(player, text, name);
  MemFree(text);
  if (!ok) return 0;
  int n = GetScopeObjects(player, clip, objects);
  for (int i = 0; i < n; ++i) {
    ScriptObject* at = objects[i];
    if (at == nullptr) continue;
    // The target is resolved anew from each scope object, so a relative path that fails from the
    // first may still succeed from a later one. at then becomes the object the variable is looked
    // up on.
    if (split.target != nullptr) at = ResolveTargetPath(player, at, split.target, 0);
    if (at == nullptr) continue;
    if (GetMemberForTarget(player, at, split.name, out, lookupFlags, nullptr) == 1) {
      *holder = at;
      return 1;
    }
  }
  return 0;
}

}  // namespace

// Goes from the cheapest lookup to the dearest: kept answer, head of the scope, full walk. The
// quick routes must set *out and *holder just as the walk would, because callers cannot tell which
// one answered.
int FindPathVariable(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptValue* out,
                     ScriptObject** holder, int lookupFlags) {
  // A kept answer settles a plain name at once (a kept name has no path).
  if (clip != nullptr) {
    if (const ScopeAnswer* answer = ProbeScopeAnswer(player, clip, name)) {
      *holder = answer->holder;
      *out = (lookupFlags & kLookupKeepCell) != 0 ? answer->entry->value : answer->entry->value.LookThrough();
      return 1;
    }
  }
  // So does the first scope object.
  if (PropEntry* entry = FindFromScopeHead(player, clip, name, holder)) {
    *out = (lookupFlags & kLookupKeepCell) != 0 ? entry->value : entry->value.LookThrough();
    return 1;
  }
  return WalkPathVariable(player, clip, name, out, holder, lookupFlags);
}

int GetPathVariable(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptValue* out,
                    ScriptValue* thisObject, int lookupFlags) {
  ScriptObject* holder = nullptr;
  // On failure *thisObject is left as it was.
  if (FindPathVariable(player, clip, name, out, &holder, lookupFlags) != 1) return 0;
  if (thisObject != nullptr) {
    if (holder != nullptr) {
      thisObject->SetObject(player, holder);
    } else {
      *thisObject = ScriptValue::Undefined();
    }
  }
  return 1;
}

bool DeleteVariable(PlayerCore& player, TimelineThread* clip, ScriptValue name) {
  // The key must be a name before it is split or searched for; a value that cannot become one
  // deletes nothing.
  name = ValueToName(player, name);
  if (!name.IsName()) return false;
  VariablePath split;
  if (UnitsHavePathCharacters(name)) {
    char* text = ValueToCString(player, name);
    // No slash path to a clip is tried here, unlike in the lookup: the text is taken as a target
    // and a variable, or as a variable alone.
    bool ok = text != nullptr && split.Split(player, text, name);
    MemFree(text);
    if (!ok) return false;
  } else {
    split.name = name;
  }
  ScriptObject* objects[kMaxScopeLinks];
  int n = GetScopeObjects(player, clip, objects);
  for (int i = 0; i < n; ++i) {
    ScriptObject* at = objects[i];
    if (at == nullptr) continue;
    if (split.target != nullptr) at = ResolveTargetPath(player, at, split.target, 0);
    // Scope objects without the slot are passed over. The first that has it ends the search, even
    // if it refuses the delete, so a variable of the same name further along the scope stays.
    if (at == nullptr || at->FindSlotForVersion(player, split.name) == nullptr) continue;
    return at->DeleteProperty(player, split.name);
  }
  return false;
}

char* GetVariableAsCString(PlayerCore& player, TimelineThread* clip, ScriptValue name) {
  ScriptValue value;
  ScriptValue self;
  // self only receives the holder; the text is made from the value alone.
  if (GetPathVariable(player, clip, name, &value, &self, kLookupResolve) != 1) return nullptr;
  return ValueToCString(player, value);
}

char* GetVariableAsCStringByCName(PlayerCore& player, TimelineThread* clip, const char* name) {
  if (name == nullptr) return nullptr;
  ScriptValue interned = player.InternCString(name);
  return interned.IsName() ? GetVariableAsCString(player, clip, interned) : nullptr;
}

TimelineThread* ResolveFrameTarget(PlayerCore& player, const char* text, TimelineThread* defaultClip,
                                   int32_t* frame) {
  if (text == nullptr) return nullptr;
  TimelineThread* clip = defaultClip != nullptr ? defaultClip : static_cast<TimelineThread*>(player.levelZero());
  const char* frameText = text;
  int32_t number = 0;
  // Text that reads as a number is a frame of the default clip and is not searched for a
  // separator. "/a:3" fails this parse, so it is split into the clip "/a" and the frame text "3".
  if (ParseIntRadix(text, &number, 10, false) == 0) {
    const char* separator = FindVariableSeparator(player, text);
    if (separator != nullptr) {
      frameText = separator + 1;
      // With the separator at the very start there is no target, and the default clip stays.
      if (separator != text) {
        char* target = StrNDup(text, static_cast<size_t>(separator - text));
        clip = target != nullptr ? FindClipByPath(player, clip, target) : nullptr;
        MemFree(target);
      }
    }
  }
  if (clip == nullptr) return nullptr;
  // The default clip has not been through the path walk, so access is decided here for either
  // kind. The conditions are those of MayReachResolved without its exception for the root clip of
  // a movie.
  if (ScriptObject* object = clip->scriptObject) {
    SecurityContext* running = player.RunningContext();
    const SecurityContext* own = object->securityContext();
    bool reach = running == nullptr || own == running || (own != nullptr && player.SameDomain(own, running)) ||
                 (player.rulesVersion() < 6 && clip->GetVersion() < 6) || player.CanAccessMovie(object, 1);
    if (!reach) return nullptr;
  }
  int32_t index = -1;
  if (ParseIntRadix(frameText, &number, 10, true) == 1) {
    // Frames are written from 1 and kept from 0: "12" becomes 11, and "0" becomes -1, which is
    // refused below.
    index = static_cast<int32_t>(static_cast<uint32_t>(number) - 1u);
  } else {
    index = clip->FindLabel(frameText, 0);
  }
  // Catches unknown labels as well; *frame is written only on success.
  if (index < 0) return nullptr;
  *frame = index;
  return clip;
}

char* GetAbsoluteVariablePath(PlayerCore& player, TimelineThread* clip, const char* path) {
  if (path == nullptr) return nullptr;
  TimelineThread* target = clip != nullptr ? clip : static_cast<TimelineThread*>(player.levelZero());
  const char* variable = path;
  if (const char* separator = FindVariableSeparator(player, path)) {
    variable = separator + 1;
    // A leading separator keeps the starting clip, and just the text after it is used.
    if (separator != path) {
      char* part = StrNDup(path, static_cast<size_t>(separator - path));
      target = part != nullptr ? FindClipByPath(player, clip, part) : nullptr;
      MemFree(part);
    }
  }
  if (target == nullptr) return nullptr;
  // Spelled as a variable written on the clip spells it (ValueVariablePath).
  return variable[0] != 0 ? player.MakeAbsoluteTargetPath(target, variable) : StrDup("");
}

bool HandlePrintUrl(Player& player, const char* url, const char* target) {
  if (url == nullptr) return false;
  bool bitmap = UrlHasPrefix(url, "PrintAsBitmap:");
  if (!bitmap && !UrlHasPrefix(url, "Print:")) return false;
  const char* mode = url + (bitmap ? std::strlen("PrintAsBitmap:") : std::strlen("Print:"));
  // The path is resolved from level 0, whatever clip asked for the print.
  TimelineThread* clip = target != nullptr && target[0] != 0 ? FindClipByPath(player, nullptr, target) : nullptr;
  Sprite* sprite = nullptr;
  if (clip != nullptr && clip->displayObject != nullptr) {
    int kind = clip->displayObject->kind();
    // The cast is valid only for these kinds. Another kind, or a path that finds nothing, leaves
    // sprite null, and the print call is still made.
    if (kind == kCharSprite || kind == kCharLoadedMovie || kind == kCharRootDisplay) sprite = static_cast<Sprite*>(clip);
  }
  const int asBitmap = bitmap ? 32 : 0;
  // The bitmap bit is added to the mode's own bits: "#bmax" passes 9 for "Print:" and 9 | 32 = 41
  // for "PrintAsBitmap:". Any other suffix takes the last branch.
  if (std::strcmp(mode, "#bframe") == 0) {
    player.PrintFrames(sprite, 17 | asBitmap);
  } else if (std::strcmp(mode, "#bmax") == 0) {
    player.PrintFrames(sprite, 9 | asBitmap);
  } else {
    // The player borrows the target text for the length of the call. The old pointer is put back
    // afterwards, because target belongs to the caller and may not outlive it.
    const char* saved = player.printTargetText;
    if (target != nullptr && std::strcmp(target, "/") != 0) player.printTargetText = target;
    player.PrintFrames(sprite, 1 | asBitmap);
    player.printTargetText = saved;
  }
  return true;
}

}  // namespace vxm
