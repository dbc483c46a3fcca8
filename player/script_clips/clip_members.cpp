// The names a clip's object answers beyond its own properties: _global,
// _parent, _root, _levelN, the clip's children by instance name and the
// clip properties ("_x" and the others).
#include "player/script_clips/clip_object.h"
#include "player/script_clips/clip_properties.h"
#include "core/script/name_paths.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "core/script/security_context.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {
namespace {

// Levels from here on are reserved for a context that forces exact domains.
constexpr int32_t kFirstReservedLevel = 2130706430;

bool NameIs(const uint16_t* units, const char* text, bool caseSensitive) {
  for (; *text != 0; ++units, ++text) {
    uint16_t a = *units;
    char b = *text;
    if (!caseSensitive) {
      if (a >= 'A' && a <= 'Z') a = static_cast<uint16_t>(a + 32);
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
    }
    if (a != static_cast<uint8_t>(b)) return false;
  }
  return *units == 0;
}

// The script object of the clip a display object shows, or null.
ScriptObject* ObjectOf(const DisplayObject* o) {
  if (o == nullptr || o->timeline == nullptr || o->timeline->displayObject != o) return nullptr;
  return o->timeline->scriptObject;
}

// The clip's root: parents up to the stage, stopping at a clip marked
// _lockroot when it or its parent is of version 7 or later.
ScriptObject* RootOf(PlayerCore& p, TimelineThread* clip) {
  const DisplayObject* stage = p.displayList().root;
  const DisplayObject* o = clip->displayObject;
  if (o == nullptr) return nullptr;
  while (o->parent != nullptr && o->parent != stage) {
    if ((o->flags & kObjLockRoot) != 0 && !p.lockRootOverride &&
        (o->GetMovieVersion() >= 7 || o->parent->GetMovieVersion() >= 7)) {
      break;
    }
    o = o->parent;
  }
  return ObjectOf(o);
}

int Answer(PlayerCore& p, ScriptObject* object, ScriptValue* out) {
  if (object == nullptr) {
    *out = ScriptValue::Undefined();
  } else {
    out->SetObject(p, object);
  }
  return 1;
}

}  // namespace

ScriptObject* ClipRootObject(PlayerCore& player, TimelineThread* clip) {
  return clip != nullptr ? RootOf(player, clip) : nullptr;
}

int PlayerCore::ClipMember(ScriptObject* object, ScriptValue name, bool access, bool caseSensitiveTwin,
                           ScriptValue* out) {
  TimelineThread* clip = ClipOf(object);
  const uint16_t* units = name.StringChars();
  if (clip == nullptr || units == nullptr) return -1;
  bool exact = caseSensitive();
  if (units[0] == '_') {
    if (NameIs(units, "_global", caseSensitiveTwin) && (caseSensitiveTwin || rulesVersion() >= 6)) {
      if (ScriptObject* global = GetGlobalObject(true)) return Answer(*this, global, out);
    } else if (NameIs(units, "_parent", caseSensitiveTwin)) {
      if (!access) {
        *out = ScriptValue::Undefined();
        return 0;
      }
      const DisplayObject* o = clip->displayObject;
      return Answer(*this, o != nullptr ? ObjectOf(o->parent) : nullptr, out);
    } else if (NameIs(units, "_root", caseSensitiveTwin)) {
      return Answer(*this, RootOf(*this, clip), out);
    } else {
      // "_level" and "_vexil" are six units long: a digit must follow.
      int32_t n = -1;
      const ScriptString* text = name.LookThrough().String();
      if (text != nullptr && text->length() > 6 && units[6] >= '0' && units[6] <= '9') {
        n = ParseLevelPrefixWide(units, true, exact);
      }
      if (n >= 0) {
        SecurityContext* running = RunningContext();
        if (n >= kFirstReservedLevel && (running == nullptr || !running->exactDomains)) return 0;
        Sprite* s = level(n);
        if (s == nullptr || s->scriptObject == nullptr) return 0;
        return Answer(*this, s->scriptObject, out);
      }
    }
  }
  if (access && clip->displayObject != nullptr) {
    for (DisplayObject* c = clip->displayObject->firstChild; c != nullptr; c = c->next) {
      if (c->name.IsName() && ScriptValue::IsSameObject(c->name, name, exact)) {
        if (ScriptObject* child = ObjectOf(c)) return Answer(*this, child, out);
      }
    }
  }
  if (units[0] == '_') {
    int index = GetUnderscorePropertyIndex(name);
    if (index >= 0) return GetClipProperty(*this, clip, index, out) ? 1 : 0;
  }
  return -1;
}

}  // namespace vxm
