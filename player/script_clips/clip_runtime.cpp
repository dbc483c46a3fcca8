// The player's answers to the value model about clips: target paths of
// clips and the clips found by them, handler masks by kind of clip, and the
// variable paths that text fields bind to.
#include <cstring>

#include "core/base/cstring_utils.h"
#include "player/script_clips/clip_object.h"
#include "player/script_clips/clip_properties.h"
#include "core/memory/mem_alloc.h"
#include "core/script/name_paths.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "core/base/string_buffer.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {
namespace {

// The same depth that GetTargetPath writes as "_global".
constexpr int32_t kLibraryDepth = 15999;

// The copy outlives the caller's local buffer and has to be freed by whoever receives it; null
// when the buffer holds no storage.
char* TakeText(const StringBuffer& buffer) {
  return buffer.HasStorage() ? StrDup(buffer.Data()) : nullptr;
}

}  // namespace

char* PlayerCore::ClipTargetPath(void* clip) {
  if (clip == nullptr) return nullptr;
  StringBuffer path;
  // Asks for the dot form, the one ResolveClipPath can split again, and lets the clip keep it.
  if (!GetTargetPath(*this, &path, static_cast<TimelineThread*>(clip), '.', false)) return nullptr;
  return TakeText(path);
}

// Follows a dot path down the display tree. For "_level0.a.b" the first part selects level 0, then
// a is sought among its children and b among those of a. A part without a match ends the search
// with null.
ScriptObject* PlayerCore::ResolveClipPath(const char* path) {
  if (path == nullptr) return nullptr;
  const char* dot = std::strchr(path, '.');
  size_t length = dot != nullptr ? static_cast<size_t>(dot - path) : std::strlen(path);
  char* first = StrNDup(path, length);
  int32_t n = first != nullptr ? ParseLevelPrefix(first, false, caseSensitive()) : -1;
  MemFree(first);
  TimelineThread* clip = level(n);
  while (clip != nullptr && dot != nullptr) {
    const char* part = dot + 1;
    // Moved on before the search, so a null dot ends the loop once the last part is resolved.
    dot = std::strchr(part, '.');
    length = dot != nullptr ? static_cast<size_t>(dot - part) : std::strlen(part);
    char* text = StrNDup(part, length);
    if (text == nullptr) return nullptr;
    ScriptValue name = InternNarrow(text, targetVersion());
    MemFree(text);
    TimelineThread* next = nullptr;
    DisplayObject* parent = clip->displayObject;
    for (DisplayObject* c = parent != nullptr ? parent->firstChild : nullptr; c != nullptr; c = c->next) {
      // The timeline must point back at this very record, or it is passed over. Among equal names
      // the first sibling wins.
      if (c->timeline != nullptr && c->timeline->displayObject == c && c->name.IsName() &&
          ScriptValue::IsSameObject(c->name, name, caseSensitive())) {
        next = c->timeline;
        break;
      }
    }
    clip = next;
  }
  // Null also when the clip is found but has no script object.
  return clip != nullptr ? clip->scriptObject : nullptr;
}

uint32_t PlayerCore::FilterClipHandlerMask(void* clip, uint32_t mask) {
  auto* t = static_cast<TimelineThread*>(clip);
  if (t->GetVersion() < 6) return 0;
  // A clip without a display object is treated as a sprite and keeps its whole mask.
  int kind = t->displayObject != nullptr ? t->displayObject->kind() : kCharSprite;
  if (kind != kCharSprite && kind != kCharLoadedMovie && kind != kCharRootDisplay) {
    // Other kinds lose these bits, and 0xC0 stays for buttons alone: 0x403FF becomes 0xC0 for a
    // button and 0 for a text field.
    mask &= ~0x4033Fu;
    if (kind != kCharButton) mask &= ~0xC0u;
  }
  return mask;
}

ScriptValue PlayerCore::ValueVariablePath(ScriptObject* object, ScriptValue name) {
  TimelineThread* clip = ClipOf(object);
  char* variable = name.IsStringOrName() ? name.GetStringCopy(*this) : nullptr;
  if (clip == nullptr || variable == nullptr) {
    MemFree(variable);
    return ScriptValue::Undefined();
  }
  // "_levelN", the clip's names, a colon and the name ("_level0/a:x", "_level0:x").
  char* path = variable[0] != 0 ? MakeAbsoluteTargetPath(clip, variable) : nullptr;
  MemFree(variable);
  // An empty variable name or a failed path gives undefined, so callers get either an interned
  // name or undefined.
  ScriptValue interned =
      path != nullptr && path[0] != 0 ? InternNarrow(path, targetVersion()) : ScriptValue::Undefined();
  MemFree(path);
  return interned.IsName() ? interned : ScriptValue::Undefined();
}

bool PlayerCore::IsLibraryClip(void* clip) {
  return static_cast<TimelineThread*>(clip)->depth == kLibraryDepth;
}

}  // namespace vxm
