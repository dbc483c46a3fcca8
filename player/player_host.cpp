// The base behaviour of the host operations that carry the player's own
// work: key events, the base URL and URL resolution, host commands, reset.
#include <cstring>
#include <new>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/script/name_map.h"
#include "net/url_string.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "player/capture/camera_object.h"
#include "player/capture/microphone_object.h"
#include "player/security/loaded_movie_security.h"

namespace vxm {

// Keyboard input takes these over; until then a key reaches nothing.

void Player::ClearBaseUrl() {
  // Dropping the base doesn't leave URLs unresolved: ResolveUrl then falls back to level 0's own
  // URL, while ResolveUrlIfBased resolves against nothing.
  MemFree(baseUrl_);
  baseUrl_ = nullptr;
}

void Player::SetBaseUrl(const char* url) {
  MemFree(baseUrl_);
  baseUrl_ = nullptr;
  if (url != nullptr) baseUrl_ = StrDup(url);
}

// The base is baseUrl_ unless it is unset or ".", which both mean the URL of the movie in level 0.
// With neither at hand the text is resolved without a base, and the last argument turns false to
// match.
void Player::ResolveUrl(UrlString* out, const char* text) {
  UrlString base;
  const char* movieUrl = levelZero() != nullptr ? levelZero()->url : nullptr;
  const char* baseText = baseUrl_ != nullptr && std::strcmp(baseUrl_, ".") != 0 ? baseUrl_ : movieUrl;
  if (baseText == nullptr) {
    out->Resolve(text, nullptr, false);
    return;
  }
  base.text.SetText(baseText);
  base.Parse();
  out->Resolve(text, &base, true);
}

void Player::ResolveUrlIfBased(UrlString* out, const char* text) {
  // Tests whether a base was set, not its value: a base of "." still goes on to ResolveUrl and so
  // picks up the movie's URL, but an unset one ignores the movie.
  if (baseUrl_ == nullptr) {
    out->Resolve(text, nullptr, false);
    return;
  }
  ResolveUrl(out, text);
}

void Player::ResolveLoadUrl(UrlString* out, const char* text) { ResolveUrl(out, text); }

namespace {

// The UrlString of the callers is a local, so the text is copied out and the caller owns the copy.
// A URL without text becomes an empty string, which keeps it apart from the null returned for null
// input.
char* TextOf(const UrlString& url) { return StrDup(url.text.Data() != nullptr ? url.text.Data() : ""); }

}  // namespace

char* Player::ResolveUrlText(const char* url) {
  if (url == nullptr) return nullptr;
  UrlString out;
  ResolveUrl(&out, url);
  return TextOf(out);
}

char* Player::ResolveUrlTextIfBased(const char* url) {
  if (url == nullptr) return nullptr;
  UrlString out;
  ResolveUrlIfBased(&out, url);
  return TextOf(out);
}

char* Player::ResolveLoadUrlText(const char* url) {
  if (url == nullptr) return nullptr;
  UrlString out;
  ResolveLoadUrl(&out, url);
  return TextOf(out);
}

bool Player::PlayRootMovieBytes(const uint8_t* bytes, size_t n, const char* url) {
  Sprite* level0 = levelZero();
  if (level0 == nullptr) return false;
  if (url != nullptr) {
    MemFree(level0->url);
    level0->url = StrDup(url);
  }
  // Bytes that end before the header is complete count as failure too. By then level 0 already
  // carries the new URL, but no security is bound and the clock hasn't started.
  if (!level0->PushMovieBytes(bytes, n) || !level0->headerRead) return false;
  if (url != nullptr) BindLoadedMovieSecurity(level0);
  StartFrameClock();  // playing: the first frame's stream sound starts with it
  level0->GotoFrame(0, false);
  RestartFrameTimer();
  return true;
}

// False covers both a missing host and a host that didn't handle the command.
bool Player::SendHostCommand(const char* command, const char* argument) {
  PlayerHost* host = GetHost();
  return host != nullptr && host->HandleHostCommand(command, argument);
}

bool Player::QuitIfCorruptMovie() {
  if (!IsMovieCorrupt()) return false;
  SendHostCommand("VXCommand:quit", nullptr);
  Reset();
  // Asked again after the reset, so true means that the reset didn't clear the corrupt state.
  return IsMovieCorrupt();
}

void Player::Reset() {
  // The old value is put back at the end, so a reset nested in another leaves the outer one marked
  // as running. FinishPrintJob reads this flag below.
  bool wasResetting = resetting;
  resetting = true;
  rootMovieLoading = false;
  if (connections_ != nullptr) connections_->Reset();
  // Shared objects are written while their movies and contexts still exist.
  if (storage_ != nullptr) storage_->Reset();
  ReleaseLocalConnections();
  // Cameras let their videos go before the levels do.
  if (cameras_ != nullptr) cameras_->DeleteAll();
  if (microphones_ != nullptr) microphones_->DeleteAll();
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

void Player::ReleaseLocalConnections() {
  // The member is cleared before Discard, so code reached from there finds no mailbox. There is no
  // delete here because a running poll may still need the object; Discard decides when it goes.
  PlayerLocalConnections* mailbox = localConnections_;
  localConnections_ = nullptr;
  if (mailbox != nullptr) mailbox->Discard();
}

// Unlike Reset, which keeps the object for further use, this deletes it as well.
void Player::ReleaseConnections() {
  if (connections_ == nullptr) return;
  connections_->Reset();
  delete connections_;
  connections_ = nullptr;
}

CameraList* Player::Cameras() {
  // A failed allocation returns null and is tried again on the next call. Reset tests the member
  // directly, so that it doesn't make a list just to empty it.
  if (cameras_ == nullptr) cameras_ = new (std::nothrow) CameraList(*this);
  return cameras_;
}

MicrophoneList* Player::Microphones() {
  if (microphones_ == nullptr) microphones_ = new (std::nothrow) MicrophoneList(*this);
  return microphones_;
}

void Player::ReleaseStorage() {
  if (storage_ == nullptr) return;
  // Reset writes the shared objects out, so it has to come before the delete.
  storage_->Reset();
  delete storage_;
  storage_ = nullptr;
}

}  // namespace vxm
