// The absolute form of a slash path seen from a clip, worked out from the
// names alone: the clip's level and ancestor names, then each part of the
// path ("..", "_parent", "_root", "_levelN", "_global" or a name).
#include <cstring>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/script/name_paths.h"
#include "core/script/script_string.h"
#include "core/base/string_buffer.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {
namespace {

// The level number of the holder of the global object's library clip.
constexpr int32_t kGlobalHolderLevel = 15999;
constexpr int kMaxTargetNames = 256;
// A part longer than this goes on as the next name, as when a path is resolved.
constexpr size_t kMaxTargetName = 127;

struct TargetNames {
  int32_t level = 0;
  int count = 0;
  bool overflow = false;
  char* names[kMaxTargetNames] = {};

  ~TargetNames() { Clear(); }
  void Clear() {
    for (int i = 0; i < count; ++i) MemFree(names[i]);
    count = 0;
  }
  void Drop() {
    if (count > 0) MemFree(names[--count]);
  }
  // False without memory.
  bool Push(const char* text, size_t n) {
    if (count == kMaxTargetNames) {
      overflow = true;
      return true;
    }
    char* copy = StrNDup(text, n);
    if (copy == nullptr) return false;
    names[count++] = copy;
    return true;
  }
};

bool SameName(const char* part, const char* name, bool exact) {
  return exact ? std::strcmp(part, name) == 0 : StrEqualNoCase(part, name);
}

// "_levelN" or "_vexilN" with digits only after the prefix: N, else -1.
int32_t LevelPart(const char* part, bool exact) {
  if (std::strlen(part) <= 6 || part[6] < '0' || part[6] > '9') return -1;
  for (const char* p = part + 6; *p != 0; ++p) {
    if (*p < '0' || *p > '9') return -1;
  }
  return ParseLevelPrefix(part, false, exact);
}

// The clip's level and its names from below the level's root down to the
// clip itself; false when the clip is not on a level or without memory.
bool StartNames(PlayerCore& player, TimelineThread* clip, TargetNames* out) {
  const DisplayObject* record = clip->displayObject;
  if (record == nullptr) {
    out->level = clip->depth;
    return true;
  }
  const DisplayObject* chain[kMaxTargetNames];
  int n = 0;
  const DisplayObject* o = record;
  for (; o != nullptr && o->kind() != kCharRootDisplay; o = o->parent) {
    if (n == kMaxTargetNames) {
      out->overflow = true;
      return true;
    }
    chain[n++] = o;
  }
  if (o == nullptr || o->parent != player.displayList().root) return false;
  out->level = o->depth;
  for (int i = n - 1; i >= 0; --i) {
    const ScriptValue name = chain[i]->name;
    char* text = name.IsStringOrName() ? name.String()->ToNarrowCopy() : StrDup("");
    if (text == nullptr) return false;
    const bool pushed = out->Push(text, std::strlen(text));
    MemFree(text);
    if (!pushed) return false;
  }
  return true;
}

}  // namespace

char* PlayerCore::MakeAbsoluteTargetPath(TimelineThread* clip, const char* path) {
  if (clip == nullptr) clip = levelZero();
  if (clip == nullptr || path == nullptr || path[0] == 0) return StrDup("");
  const int version = clip->GetVersion();
  const bool exact = version >= 7;
  TargetNames names;
  if (!StartNames(*this, clip, &names)) return names.overflow ? StrDup("") : nullptr;
  const char* p = path;
  if (*p == '/') names.Clear();
  char part[kMaxTargetName + 1];
  while (*p != 0 && !names.overflow) {
    size_t n = 0;
    while (*p != 0 && *p != '/' && *p != ':' && n < kMaxTargetName) part[n++] = *p++;
    part[n] = 0;
    if (n == 0) {
      ++p;  // a separator
      continue;
    }
    const int32_t level = LevelPart(part, exact);
    if (level >= 0) {
      names.Clear();
      names.level = level;
    } else if (SameName(part, "_root", exact)) {
      names.Clear();
    } else if (version >= 6 && SameName(part, "_global", exact)) {
      names.Clear();
      names.level = kGlobalHolderLevel;
    } else if (std::strcmp(part, "..") == 0 || SameName(part, "_parent", exact)) {
      names.Drop();
    } else if (!names.Push(part, n)) {
      return nullptr;
    }
  }
  if (names.overflow || names.count == 0) return StrDup("");
  StringBuffer out;
  LevelName(&out, names.level);
  for (int i = 0; i < names.count; ++i) {
    out.AppendChar(i + 1 == names.count ? ':' : '/');
    out.AppendText(names.names[i]);
  }
  return out.HasStorage() ? StrDup(out.Data()) : nullptr;
}

}  // namespace vxm
