/*
 * Keeps the root movies in two linked lists that share the sprites' nextLevel field, and owns the
 * display list, the interpreter state and the movie buffers waiting to be freed. InitCore must
 * succeed before the display list is used. SetLevel and PushDetachedMovie both go through
 * UnlinkLevel first, so a sprite sits in one list at most; lookups by number or URL then walk
 * these lists. The destructor takes the sprites down before the interpreter and the display list.
 */
#include "player/player_core.h"

#include "player/interpreter/interpreter_state.h"

#include <cstring>

#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "player/interpreter/global_object.h"
#include "core/script/script_object.h"
#include "player/actions/url_requests.h"
#include "player/movie/movie_stream.h"
#include "player/movie/sprite.h"
#include "player/text_services.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

PlayerCore::PlayerCore(GarbageCollector* gc) : ScriptRuntime(gc) {
  runningIsCurrent_ = true;  // RunningContext() answers currentContext
  deferred_.Init();
}

PlayerCore::~PlayerCore() {
  destroying = true;
  InstalledTextServices().forgetSnapshotsOf(this);
  // Levels above 0 first, then level 0, then the detached movies.
  auto destroyList = [this](Sprite** list) {
    // UnlinkLevel moves *list on to the next sprite, which is what ends this loop and keeps the
    // head from pointing at a deleted one.
    while (*list != nullptr) {
      Sprite* s = *list;
      UnlinkLevel(s);
      delete s;
    }
  };
  Sprite* level0 = levelZero();
  if (level0 != nullptr) UnlinkLevel(level0);
  destroyList(&lists_.levels);
  delete level0;
  destroyList(&lists_.detached);
  DeleteInterpreterState(interpreter);
  interpreter = nullptr;
  if (displayList_ != nullptr) {
    // Timelines the collector still holds are finalised after the list and
    // this core are gone, in no particular order with the objects they
    // count: they must reach none of them. Their counts go now.
    PtrVector& timelines = displayList_->timelines;
    for (int32_t i = 0; i < timelines.Count(); ++i) {
      auto* t = static_cast<TimelineThread*>(timelines.At(i));
      t->displayList = nullptr;
      t->player = nullptr;
      if (t->scriptObject != nullptr) t->scriptObject->Release();
      if (t->initObject != nullptr) t->initObject->Release();
      t->scriptObject = nullptr;
      t->initObject = nullptr;
    }
  }
  delete displayList_;
  displayList_ = nullptr;
  delete scriptDomains_;
  scriptDomains_ = nullptr;
  FreeDeferred();
  deferred_.Free();
  DeleteUrlRequestQueue(urlRequests);
  urlRequests = nullptr;
  delete levelRoot_;
}

// On false, whatever was already made stays in the members, and the destructor deletes it.
bool PlayerCore::InitCore() {
  if (!Init()) return false;
  levelRoot_ = new GcRoot(collector(), &lists_, sizeof(lists_));
  displayList_ = new DisplayList(this, collector());
  return levelRoot_ != nullptr && displayList_ != nullptr && displayList_->valid();
}

// A context version of 0 counts as unknown and falls through to level 0. With neither, the answer
// is 8, so an empty player follows the version 8 rules.
int PlayerCore::GetCurrentVersion() const {
  if (displayList_ != nullptr && displayList_->contextTop != nullptr && displayList_->contextTop->version != 0) {
    return displayList_->contextTop->version;
  }
  Sprite* level0 = levelZero();
  return level0 != nullptr ? level0->CachedVersion() : 8;
}

Sprite* PlayerCore::FindLevel(Sprite* first, int32_t levelNumber) {
  for (Sprite* s = first; s != nullptr; s = s->nextLevel) {
    if (s->depth == levelNumber) return s;
  }
  return nullptr;
}

// Looking at the head alone is enough because SetLevel puts level 0 there and links other levels
// behind it.
Sprite* PlayerCore::levelZero() const {
  Sprite* head = lists_.levels;
  return head != nullptr && head->depth == 0 ? head : nullptr;
}

void PlayerCore::SetLevel(int32_t n, Sprite* sprite) {
  if (n < 0) return;
  Sprite* old = level(n);
  if (old == sprite && sprite != nullptr) return;
  if (old != nullptr) UnlinkLevel(old);
  if (sprite == nullptr) return;
  // The sprite may still be linked under another number or as a detached movie. It leaves that
  // place before depth changes, and level 0 is looked up only afterwards, since this sprite may
  // have been level 0 itself.
  UnlinkLevel(sprite);
  sprite->depth = n;
  Sprite* level0 = levelZero();
  if (n == 0 || level0 == nullptr) {
    GcStore(sprite, &sprite->nextLevel, lists_.levels);
    lists_.levels = sprite;
  } else {
    // The list is not sorted by number: with levels 0, 3, 1, setting level 2 gives 0, 2, 3, 1.
    GcStore(sprite, &sprite->nextLevel, level0->nextLevel);
    GcStore(level0, &level0->nextLevel, sprite);
  }
}

// The sprite keeps its depth, by which ImportSourceMovie finds it later. One that is already
// detached moves to the front.
void PlayerCore::PushDetachedMovie(Sprite* sprite) {
  UnlinkLevel(sprite);
  GcStore(sprite, &sprite->nextLevel, lists_.detached);
  lists_.detached = sprite;
}

bool PlayerCore::UnlinkLevel(Sprite* sprite) {
  for (Sprite** link : {&lists_.levels, &lists_.detached}) {
    Sprite* previous = nullptr;
    for (Sprite* s = *link; s != nullptr; previous = s, s = s->nextLevel) {
      if (s != sprite) continue;
      if (previous == nullptr) {
        *link = s->nextLevel;
      } else {
        GcStore(previous, &previous->nextLevel, s->nextLevel);
      }
      // A stale link would drag the rest of the old list along when the sprite is linked
      // elsewhere.
      s->nextLevel = nullptr;
      return true;
    }
  }
  return false;
}

// Displayed levels win over detached movies with the same URL. The comparison is exact, and
// *levelNumber stays untouched when nothing matches.
Sprite* PlayerCore::FindLoadedMovieByUrl(const char* url, int* levelNumber) {
  if (url == nullptr) return nullptr;
  for (Sprite* first : {lists_.levels, lists_.detached}) {
    for (Sprite* s = first; s != nullptr; s = s->nextLevel) {
      if (s->url != nullptr && std::strcmp(s->url, url) == 0) {
        if (levelNumber != nullptr) *levelNumber = s->depth;
        return s;
      }
    }
  }
  return nullptr;
}

// Only the first detached movie numbered n is looked at; if it is temporary, the level of that
// number is used instead.
Sprite* PlayerCore::ImportSourceMovie(int32_t n) const {
  Sprite* library = FindLevel(lists_.detached, n);
  return library != nullptr && !library->load.temporary ? library : level(n);
}

void PlayerCore::CheckImportAccess(Sprite* importer, Sprite* source) {
  importer->OnImportAccessDecided(importer->security.domain == source->security.domain, source);
}

// Takes ownership: on return the stream is either queued or, when the append failed, already
// deleted, so the caller must not touch it again.
void PlayerCore::DeferFree(MovieStream* stream) {
  if (deferred_.Append(stream) < 0) delete stream;
}

void PlayerCore::FreeDeferred() {
  while (deferred_.Count() > 0) delete static_cast<MovieStream*>(deferred_.RemoveAt(deferred_.Count() - 1));
}

}  // namespace vxm
