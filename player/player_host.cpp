// The base behaviour of the host operations that carry the player's own
// work: key events, the base URL and URL resolution, host commands, reset.
#include <cstring>

#include "core/cstring_utils.h"
#include "core/mem_alloc.h"
#include "core/name_map.h"
#include "player/player.h"
#include "player/sprite.h"

namespace vxm {
namespace {

// Whether the text starts with a scheme: letters, '+' or '-' up to a ':'
// that comes before any '/'.
bool HasScheme(const char* url) {
  const char* p = url;
  while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || *p == '+' || *p == '-') ++p;
  return p != url && *p == ':';
}

// "scheme://host" of a URL (length of that prefix), 0 when it has none.
size_t AuthorityLength(const char* url) {
  const char* colon = std::strchr(url, ':');
  if (colon == nullptr || colon[1] != '/' || colon[2] != '/') return 0;
  const char* slash = std::strchr(colon + 3, '/');
  return slash != nullptr ? static_cast<size_t>(slash - url) : std::strlen(url);
}

char* JoinPrefix(const char* base, size_t prefixLength, const char* rest) {
  size_t n = std::strlen(rest);
  auto* out = static_cast<char*>(MemAlloc(prefixLength + n + 1));
  if (out == nullptr) return nullptr;
  std::memcpy(out, base, prefixLength);
  std::memcpy(out + prefixLength, rest, n + 1);
  return out;
}

}  // namespace

// Keyboard input takes these over; until then a key reaches nothing.

void Player::ClearBaseUrl() {
  MemFree(baseUrl_);
  baseUrl_ = nullptr;
}

void Player::SetBaseUrl(const char* url) {
  MemFree(baseUrl_);
  baseUrl_ = nullptr;
  if (url != nullptr) baseUrl_ = StrDup(url);
}

char* Player::ResolveUrl(const char* url) {
  if (url == nullptr) return nullptr;
  if (baseUrl_ == nullptr || HasScheme(url)) return StrDup(url);
  if (url[0] == '/') {
    size_t authority = AuthorityLength(baseUrl_);
    return authority > 0 ? JoinPrefix(baseUrl_, authority, url) : StrDup(url);
  }
  // Relative: replaces the base's last path segment (a query or fragment
  // of the base goes with it).
  size_t end = std::strcspn(baseUrl_, "?#");
  size_t dir = end;
  while (dir > 0 && baseUrl_[dir - 1] != '/' && baseUrl_[dir - 1] != '\\') --dir;
  return JoinPrefix(baseUrl_, dir, url);
}

char* Player::ResolveUrlIfBase(const char* url) {
  if (baseUrl_ == nullptr) return url != nullptr ? StrDup(url) : nullptr;
  return ResolveUrl(url);
}

bool Player::PlayRootMovieBytes(const uint8_t* bytes, size_t n) {
  Sprite* level0 = levelZero();
  if (level0 == nullptr || !level0->PushMovieBytes(bytes, n) || !level0->headerRead) return false;
  StartFrameClock();  // playing: the first frame's stream sound starts with it
  level0->GotoFrame(0, false);
  RestartFrameTimer();
  return true;
}

bool Player::SendHostCommand(const char* command, const char* argument) {
  PlayerHost* host = GetHost();
  return host != nullptr && host->HandleHostCommand(command, argument);
}

bool Player::QuitIfCorruptMovie() {
  if (!IsMovieCorrupt()) return false;
  SendHostCommand("VXCommand:quit", nullptr);
  Reset();
  return IsMovieCorrupt();
}

void Player::Reset() {
  bool wasResetting = resetting;
  resetting = true;
  FinishPrintJob(false);
  // Levels above 0 go; level 0 is unloaded and keeps its script object.
  StopClipSounds();
  DestroyLevels();
  zoomRect.SetEmpty();
  intervals.RemoveAll();
  playing = false;
  dueAtOnce_ = false;
  RecalcView(2);
  PutVersionString();
  if (changedVariables() != nullptr) changedVariables()->Clear();
  textBindings.Clear();
  resetting = wasResetting;
}

}  // namespace vxm
