// Levels of the player: going to a frame of level 0, destroying levels, and
// the switches of the running security context.
#include "player/player.h"
#include "player/movie/sprite.h"

namespace vxm {

bool ValueIsBoolean(ScriptValue value) {
  uintptr_t word = value.LookThrough().word;
  return word == kTrueWord || word == kFalseWord;
}

void Player::GotoRootFrame(int32_t frame) {
  Sprite* level0 = levelZero();
  if (level0 == nullptr) return;
  level0->GotoAndStop(frame);
  if (scriptNesting > 0) return;
  RunActionQueues();
  PaintDirtyNow();
}

void Player::DestroyLevels() {
  Sprite* level0 = levelZero();
  for (Sprite* s = firstLevel(); s != nullptr;) {
    Sprite* next = s->nextLevel;
    if (s != level0) {
      UnlinkLevel(s);
      delete s;
    }
    s = next;
  }
  if (level0 != nullptr) level0->Unload();
  while (firstDetachedMovie() != nullptr) {
    Sprite* s = firstDetachedMovie();
    UnlinkLevel(s);
    delete s;
  }
}

Sprite* Player::NewDetachedMovie(int32_t levelNumber) {
  auto* s = new (collector()) Sprite(this);
  if (s == nullptr) return nullptr;
  if (s->scriptObject == nullptr || s->displayList == nullptr) {
    delete s;
    return nullptr;
  }
  s->notDisplayed = true;
  s->depth = levelNumber;
  PushDetachedMovie(s);
  return s;
}

void Player::SetCurrentSecurityContext(SecurityContext* context) {
  currentContext = context;
}

void Player::SetCurrentDomainRecord(SecurityContext* context) {
  if (context != domainRecord_) domainRecord_ = context;
}

// The security registry that maps a page URL to its context comes with
// loading and security; until then no page has a context.
SecurityContext* Player::GetHostSecurityDomain(int* none, bool forDomain) {
  const char* url = nullptr;
  *none = 1;
  if (forDomain) {
    GetPageUrlForDomain(none, &url);
  } else {
    GetPageUrl(none, &url);
  }
  return nullptr;
}

}  // namespace vxm
