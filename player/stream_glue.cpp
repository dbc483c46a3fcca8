// The player's ends of URL streams: opening them, resolving the sprite that
// receives a stream, the sprites that collect loads for script objects, and
// the callbacks for size, data, completion and failure.
#include <cstring>

#include "core/cstring_utils.h"
#include "core/interpreter/url_requests.h"
#include "core/mem_alloc.h"
#include "core/name_paths.h"
#include "player/clip_loading.h"
#include "player/display_object.h"
#include "player/player.h"
#include "player/sprite.h"
#include "player/load_stream.h"

namespace vxm {

// A number or a path is only remembered here, and ResolveTarget finds its sprite when the stream
// first needs it. A script object gets its collecting sprite at once.
LoadStream::LoadStream(Player& player, const LoadRequest& request) : player_(&player), flags_(request.flags) {
  ScriptValue target = request.target.LookThrough();
  if (target.IsNumber()) {
    double n = target.NumberValue();
    // The fraction is cut off, so 2.9 means level 2. Negative numbers, NaN and 2147483647 or more
    // give -1, which counts as resolved, so no lookup is made for them.
    level_ = n >= 0 && n < 2147483647.0 ? static_cast<int32_t>(n) : -1;
    resolved_ = level_ < 0;
  } else if (target.IsStringOrName()) {
    path_ = target.GetStringCopy(player);
  } else if (void* clip = target.GetDisplayObject(player)) {
    path_ = player.ClipTargetPath(clip);
  } else if (target.IsObject()) {
    resolved_ = true;
    BindTarget(player.NewObjectLoadSprite(target));
  } else {
    resolved_ = true;
  }
}

LoadStream::~LoadStream() {
  if (target_ != nullptr) target_->Release();
  MemFree(path_);
}

// Keeps a counted handle instead of the sprite itself, so users of TargetClip must expect null.
// Binding null clears the target.
void LoadStream::BindTarget(Sprite* sprite) {
  if (target_ != nullptr) target_->Release();
  target_ = sprite != nullptr ? sprite->GetWeakHandle() : nullptr;
  if (target_ != nullptr) target_->AddRef();
}

Sprite* LoadStream::TargetClip() const { return target_ != nullptr ? target_->sprite : nullptr; }

Sprite* LoadStream::ResolveTarget() {
  if (!resolved_) {
    // Set before the lookup, so a failed lookup is not repeated and a call that comes back in
    // during it does not start a second one.
    resolved_ = true;
    BindTarget(player_->ResolveStreamTarget(TargetValue(), flags_));
  }
  return TargetClip();
}

ScriptValue LoadStream::TargetValue() const {
  ScriptValue value = ScriptValue::Undefined();
  // Level 0 is a real level, hence the test for zero or more. Only a stream with neither level nor
  // path asks its bound sprite for the value.
  if (level_ >= 0) {
    value.SetInt(*player_, level_);
  } else if (path_ != nullptr) {
    value.SetStringCopy(*player_, path_, 8);
  } else if (Sprite* s = TargetClip()) {
    value = s->GetLoadTarget();
  }
  return value;
}

int Player::OpenUrlStream(const LoadRequest& request) {
  if (streamOpener_ == nullptr || request.url == nullptr) return 0;
  return streamOpener_->Open(*this, request) != nullptr ? 1 : 0;
}

Sprite* Player::NewLoadSprite(ScriptValue target) {
  Sprite* s = NewLoadHolderSprite();
  if (s == nullptr) return nullptr;
  s->SetLoadTarget(target);
  // ResolveStreamTarget skips BeginLoad for sprites with this mark.
  s->load.temporary = true;
  PushDetachedMovie(s);  // kept reachable while the load runs
  s->depth = -1;
  return s;
}

Sprite* Player::NewObjectLoadSprite(ScriptValue target) {
  Sprite* s = NewLoadSprite(target);
  if (s != nullptr) s->load.objectData = true;
  return s;
}

// Finds the receiving sprite and prepares it for the load. The flags are stored for temporary
// sprites as well, and after BeginLoad, so they are the values that remain.
Sprite* Player::ResolveStreamTarget(ScriptValue target, uint32_t flags) {
  Sprite* s = FindStreamTarget(target, flags);
  if (s != nullptr && !s->load.temporary) s->BeginLoad(flags);
  if (s != nullptr) s->loadFlags = flags;
  return s;
}

// A variables load gets a new temporary sprite that carries the target, and the path is not looked
// up here. A movie load takes a level by number or replaces the clip that the path names; a path
// that finds nothing gives null.
Sprite* Player::FindStreamTarget(ScriptValue target, uint32_t flags) {
  target = target.LookThrough();
  const bool variables = (flags & kStreamVariables) != 0;
  if (target.IsNumber()) {
    if (variables) return NewLoadSprite(target);
    double n = target.NumberValue();
    if (n < 0 || n >= 2147483647.0) return nullptr;
    return GetOrCreateLevel(static_cast<int32_t>(n), false, false);
  }
  if (!target.IsStringOrName()) return nullptr;
  if (variables) return NewLoadSprite(target);
  char* path = target.GetStringCopy(*this);
  TimelineThread* clip = path != nullptr ? FindClipByPath(path) : nullptr;
  // The path is a copy owned here, freed before the result is tested so that every return below is
  // covered.
  MemFree(path);
  if (clip == nullptr) return nullptr;
  DisplayObject* o = clip->displayObject;
  // A path can also name the root movie of a level: it hangs directly from the display root, is
  // its own movie and is what FindLevel gives for its depth. It is then loaded as a level, not
  // replaced as a child clip.
  if (o != nullptr && o->parent == displayList().root && clip->movie == clip && FindLevel(clip->depth) == clip->movie) {
    return GetOrCreateLevel(clip->depth, false, false);
  }
  return ReplaceClipWithMovie(clip);
}

void Player::OnStreamSize(LoadStream* stream, int64_t total) {
  if (stream == nullptr) return;
  // The first event of a stream may be the one that resolves its target. If the sprite has gone
  // since, ResolveTarget does not look again and the event is dropped.
  Sprite* s = stream->TargetClip() != nullptr ? stream->TargetClip() : stream->ResolveTarget();
  if (s == nullptr) return;
  s->SetExpectedLength(total);
  s->SetBytesTotal(total);
  s->loadFlags = stream->Flags();
}

void Player::DeliverStreamData(LoadStream* stream, const uint8_t* data, int32_t length) {
  if (stream == nullptr || data == nullptr || length <= 0) return;
  if (QuitIfCorruptMovie()) return;
  HandStreamData(stream, data, length);
}

void Player::HandStreamData(LoadStream* stream, const uint8_t* data, int32_t length) {
  Sprite* s = stream->TargetClip() != nullptr ? stream->TargetClip() : stream->ResolveTarget();
  if (s != nullptr) s->OnLoadData(data, static_cast<size_t>(length));
}

void Player::OnStreamFinished(LoadStream* stream) {
  if (stream == nullptr) return;
  Sprite* s = stream->TargetClip();
  // If framesLoaded is still negative at the end, the bytes received become the total: after 5000
  // bytes the size is reported as 5000.
  if (s != nullptr && s->framesLoaded < 0) OnStreamSize(stream, s->load.received);
  CompleteStream(stream);
}

void Player::CompleteStream(LoadStream* stream) { CompleteVariablesStream(stream); }

// Returns true only when the stream handled its own completion; the variables step and SetFinished
// are then skipped here.
bool Player::CompleteVariablesStream(LoadStream* stream) {
  if (stream == nullptr || QuitIfCorruptMovie()) return false;
  // Resolved before HandleOwnCompletion, so even a stream that ended without data has had its
  // target looked up.
  Sprite* s = stream->TargetClip() != nullptr ? stream->TargetClip() : stream->ResolveTarget();
  if (stream->HandleOwnCompletion()) return true;
  if (s != nullptr) {
    // A cancelled stream skips OnLoadComplete, but LoadVariablesIntoClip still runs and is told of
    // the failure by false.
    if (!stream->Cancelled()) s->OnLoadComplete();
    LoadVariablesIntoClip(s, !stream->Cancelled(), GetCurrentVersion());
  }
  stream->SetFinished();
  return false;
}

void Player::OnStreamFailed(LoadStream* stream) {
  if (stream == nullptr || stream->Finished()) return;
  // Marked before the clip is told, so a second failure, even one raised during that call, returns
  // at the test above.
  stream->SetFinished();
  Sprite* s = stream->TargetClip() != nullptr ? stream->TargetClip() : stream->ResolveTarget();
  if (s != nullptr) LoadVariablesIntoClip(s, false, GetCurrentVersion());
}

void Player::OpenUrlInWindow(const char* url, const char* window, bool newWindow) {
  if (url == nullptr || url[0] == 0) return;
  // newWindow wins over a given name; a null or empty name means the same window.
  const char* name = newWindow ? "_blank" : window != nullptr && window[0] != 0 ? window : "_self";
  UrlRequest* request = NewUrlRequest(url, name);
  if (request == nullptr) return;
  request->browserWindow = true;
  UrlRequestQueue* queue = GetUrlRequestQueue(*this);
  if (queue == nullptr) {
    // No queue took the request, so it is still owned here.
    FreeUrlRequest(request);
    return;
  }
  queue->Enqueue(request);
}

}  // namespace vxm
