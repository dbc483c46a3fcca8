#include "player/player_core.h"

#include "core/interpreter/interpreter_state.h"

#include <cstring>

#include "core/gc_root.h"
#include "core/interpreter/global_object.h"
#include "core/script_object.h"
#include "core/interpreter/url_requests.h"
#include "player/movie_stream.h"
#include "player/sprite.h"
#include "player/timeline_thread.h"

namespace vxm {

PlayerCore::PlayerCore(GarbageCollector* gc) : ScriptRuntime(gc) { deferred_.Init(); }

PlayerCore::~PlayerCore() {
  destroying = true;
  for (int i = kMaxLevels - 1; i >= 0; --i) {
    Sprite* s = levels_[i];
    if (s == nullptr) continue;
    levels_[i] = nullptr;
    delete s;
  }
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

bool PlayerCore::InitCore() {
  if (!Init()) return false;
  levelRoot_ = new GcRoot(collector(), levels_, sizeof(levels_));
  displayList_ = new DisplayList(this, collector());
  return levelRoot_ != nullptr && displayList_ != nullptr && displayList_->valid();
}

int PlayerCore::GetCurrentVersion() const {
  if (displayList_ != nullptr && displayList_->contextTop != nullptr && displayList_->contextTop->version != 0) {
    return displayList_->contextTop->version;
  }
  return levels_[0] != nullptr ? levels_[0]->CachedVersion() : 8;
}

void PlayerCore::SetLevel(int n, Sprite* sprite) {
  if (n < 0 || n >= kMaxLevels) return;
  levels_[n] = sprite;
  if (sprite != nullptr) sprite->depth = n;
}

Sprite* PlayerCore::FindLoadedMovieByUrl(const char* url, int* levelNumber) {
  if (url == nullptr) return nullptr;
  for (int i = 0; i < kMaxLevels; ++i) {
    Sprite* s = levels_[i];
    if (s != nullptr && s->url != nullptr && std::strcmp(s->url, url) == 0) {
      if (levelNumber != nullptr) *levelNumber = i;
      return s;
    }
  }
  return nullptr;
}

void PlayerCore::CheckImportAccess(Sprite* importer, Sprite* source) {
  importer->OnImportAccessDecided(importer->security.domain == source->security.domain, source);
}

void PlayerCore::DeferFree(MovieStream* stream) {
  if (deferred_.Append(stream) < 0) delete stream;
}

void PlayerCore::FreeDeferred() {
  while (deferred_.Count() > 0) delete static_cast<MovieStream*>(deferred_.RemoveAt(deferred_.Count() - 1));
}

}  // namespace vxm
