// The player's ends of URL streams: opening them, resolving the sprite that
// receives a stream, the sprites that collect loads for script objects, and
// the handlers for size, data, completion and failure.
#include <cstring>
#include <string>

#include "core/base/cstring_utils.h"
#include "player/actions/url_requests.h"
#include "core/memory/mem_alloc.h"
#include "core/script/name_paths.h"
#include "core/script/script_object.h"
#include "player/loading/clip_loader_record.h"
#include "player/loading/clip_loading.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/player_connections.h"
#include "player/loading/player_stream_client.h"
#include "player/loading/sound_loads.h"
#include "player/loading/url_request_queue.h"
#include "player/movie/movie_stream.h"
#include "player/movie/sprite.h"
#include "net/stream_registry.h"

namespace vxm {

namespace {

// Null for targets given as a number or a string, which name a level or a clip rather than an
// object.
ScriptObject* TargetObjectOf(const UrlStream& stream) {
  ScriptValue target = stream.targetValue().LookThrough();
  return target.IsObject() ? target.Object() : nullptr;
}

}  // namespace

// Gives back the references that ResolveTargetSprite took for streams that ForgetEnded has not yet
// dropped.
PlayerStreamClient::~PlayerStreamClient() {
  for (auto& entry : targets_) entry.second->Release();
}

Sprite* PlayerStreamClient::TargetOf(const UrlStream& stream) const {
  auto it = targets_.find(stream.id());
  if (it == targets_.end()) return nullptr;
  Sprite* s = it->second->sprite;
  // A later load into the same sprite takes it over.
  return s != nullptr && s->load.streamId == stream.id() ? s : nullptr;
}

Sprite* PlayerStreamClient::ResolveTarget(UrlStream& stream) {
  ResolveTargetSprite(stream);
  return TargetOf(stream);
}

// Resolves a stream at most once: the entry in targets_ stays even when its sprite is gone, so a
// later call doesn't look for a second one. That matters because finding a target can create a
// level or replace a clip.
void PlayerStreamClient::ResolveTargetSprite(UrlStream& stream) {
  if (targets_.count(stream.id()) != 0 || stream.done()) return;
  Sprite* s = player_.ResolveStreamTarget(stream.targetValue(), stream.flags());
  WeakHandle* handle = s != nullptr ? s->GetWeakHandle() : nullptr;
  if (handle == nullptr) return;
  handle->AddRef();
  targets_[stream.id()] = handle;
  // Set before the older load is cancelled: from here on TargetOf gives null for the older stream,
  // so its failure callback can't touch the sprite that now belongs to the new one.
  s->load.streamId = stream.id();
  // A load that still runs into the sprite gives way: it fails (its loader
  // hears of it) and delivers nothing more.
  if (StreamRegistry* streams = player_.globals() != nullptr ? player_.globals()->streams : nullptr) {
    streams->CancelByTarget(s);
  }
  // The movie takes the URL it comes from (a name override stands for it).
  const char* override = stream.nameOverride();
  const char* url = override != nullptr && override[0] != 0 ? override : stream.requestUrl().text.Data();
  if (url != nullptr && url[0] != 0) {
    // The sprite owns its URL string, so the old one is freed and a copy is kept that doesn't
    // depend on the stream.
    MemFree(s->url);
    s->url = StrDup(url);
  }
  // A movie load runs in the requesting context until the movie's own is known.
  // (The look-ahead compares the requester's sandbox with the movie's.)
  const LoadContext& context = stream.loadContext();
  if (context.context != nullptr) s->load.requesterSandbox = static_cast<int8_t>(context.context->sandboxType);
  if (context.kind == kLoadMovie && context.context != nullptr && s->scriptObject != nullptr) {
    s->scriptObject->SetSecurityContext(context.context);
  }
  stream.SetTargetSprite(s);
}

// Only notes the id, once, even if a stream reports its end in more than one way. Streams that
// never got a sprite have nothing to let go.
void PlayerStreamClient::Ended(const UrlStream& stream) {
  if (targets_.count(stream.id()) == 0) return;
  for (uint32_t id : ended_) {
    if (id == stream.id()) return;
  }
  ended_.push_back(stream.id());
}

// Drops the reference and the entry together; from then on TargetOf finds no sprite for these
// streams.
void PlayerStreamClient::ForgetEnded() {
  for (uint32_t id : ended_) {
    auto it = targets_.find(id);
    if (it == targets_.end()) continue;
    it->second->Release();
    targets_.erase(it);
  }
  ended_.clear();
}

// Opening is also the first attempt to resolve the target, so a stream with nowhere to deliver is
// turned down before any data comes.
bool PlayerStreamClient::CheckStreamOpen(UrlStream& stream) { return ResolveTarget(stream) != nullptr; }

void PlayerStreamClient::DeliverStreamData(UrlStream& stream, const uint8_t* data, int32_t count) {
  player_.DeliverStreamData(stream, data, count);
}

void PlayerStreamClient::SetStreamLength(UrlStream& stream, int32_t total) { player_.OnStreamSize(stream, total); }

void PlayerStreamClient::CompleteStream(UrlStream& stream) {
  // Runs before the id is listed as ended: if a handler opens another stream meanwhile,
  // OpenUrlStream calls ForgetEnded, which must not yet drop this stream's sprite. FailStream
  // keeps the same order.
  player_.OnStreamFinished(stream);
  Ended(stream);
}

void PlayerStreamClient::FailStream(UrlStream& stream) {
  player_.OnStreamFailed(stream);
  Ended(stream);
}

void PlayerStreamClient::StreamStopped(UrlStream& stream) { Ended(stream); }

PolicyLoader* PlayerStreamClient::Policies() { return player_.policyLoader(); }

void PlayerStreamClient::NotifyLoader(UrlStream& stream, LoaderEvent event, const char* errorText) {
  player_.NotifyClipLoader(stream, event, errorText);
}

void PlayerStreamClient::ReleaseLoaderRecord(UrlStream& stream, void* record) {
  player_.ReleaseClipLoaderRecord(stream, static_cast<ClipLoaderRecord*>(record));
}

void PlayerStreamClient::ReportHttpStatus(UrlStream& stream, int32_t status) {
  ScriptObject* object = TargetObjectOf(stream);
  if (!IsDataObject(object)) return;
  ScriptValue value;
  value.SetNumber(player_, static_cast<double>(status));
  CallObjectHandler(player_, object, "onHTTPStatus", value);
}

// Tells the requesting object about a refusal at once, by onData with undefined for a data object
// or through the connections for a remoting target. The version of the requesting context decides,
// or the player's when there is none; below 7 nothing is reported here.
void PlayerStreamClient::RefuseTarget(UrlStream& stream) {
  const SecurityContext* context = stream.loadContext().context;
  const int version = context != nullptr ? context->version : player_.GetCurrentVersion();
  ScriptObject* object = TargetObjectOf(stream);
  if (version < 7 || (!IsDataObject(object) && !IsRemotingTarget(object))) return;
  // The stream fails next; the object has heard of it already, so the
  // failed load delivers nothing more to it.
  if (Sprite* s = ResolveTarget(stream)) {
    // Clears the target only if the sprite still collects for this same object.
    if (s->load.target.LookThrough().IsObject() && s->load.target.LookThrough().Object() == object) {
      s->SetLoadTarget(ScriptValue::Undefined());
    }
  }
  if (IsDataObject(object)) {
    CallObjectHandler(player_, object, "onData", ScriptValue::Undefined());
  } else if (player_.connections() != nullptr) {
    player_.connections()->OnRemotingRefused(object);
  }
}

// Makes the stream client on first use and lets go of ended streams before adding a new one.
UrlStream* Player::OpenUrlStream(const UrlStreamRequest& request) {
  if (request.url == nullptr || globals() == nullptr) return nullptr;
  if (streamClient_ == nullptr) streamClient_ = new PlayerStreamClient(*this);
  streamClient_->ForgetEnded();
  // The qualified name is needed: inside the class, the plain name would mean this method itself.
  return vxm::OpenUrlStream(*this, streamClient_, request);
}

Sprite* Player::NewLoadSprite(ScriptValue target) {
  Sprite* s = NewLoadHolderSprite();
  if (s == nullptr) return nullptr;
  s->SetLoadTarget(target);
  s->load.temporary = true;
  PushDetachedMovie(s);  // kept reachable while the load runs
  // A negative number keeps the sprite out of reach of FindSoundLevel, which searches the same
  // list of detached movies but refuses numbers below zero.
  s->depth = -1;
  return s;
}

Sprite* Player::NewObjectLoadSprite(ScriptValue target) {
  Sprite* s = NewLoadSprite(target);
  if (s != nullptr) s->load.objectData = true;
  return s;
}

Sprite* Player::ResolveStreamTarget(ScriptValue target, uint32_t flags) {
  Sprite* s = FindStreamTarget(target, flags);
  // Levels, replaced clips and other lasting targets are prepared by BeginLoad; a temporary sprite
  // was made for this one load and skips it.
  if (s != nullptr && !s->load.temporary) s->BeginLoad(flags);
  if (s != nullptr) s->loadFlags = flags;
  return s;
}

// Picks the receiving sprite by the kind of target, and may create or replace one on the way, so
// each call can have effects. Sound and import-library loads are tested first because their
// targets are numbers too and would otherwise be taken for level numbers.
Sprite* Player::FindStreamTarget(ScriptValue target, uint32_t flags) {
  target = target.LookThrough();
  const bool variables = (flags & kRequestVariables) != 0;
  // A Sound object's load names the hidden level made for it (a later load
  // of the same object has a level of its own).
  if ((flags & kRequestSoundObject) != 0 && target.IsNumber()) {
    const double n = target.NumberValue();
    // The range is checked on the double before the cast, as converting a value outside int32_t is
    // undefined. A number below kFirstSoundLevel finds nothing.
    return n >= kFirstSoundLevel && n <= 2147483647.0 ? FindSoundLevel(*this, int32_t(n)) : nullptr;
  }
  if ((flags & kRequestImportLibrary) != 0 && target.IsNumber()) {
    const double n = target.NumberValue();
    return n >= 0 && n < kFirstHighLevel ? ImportLibraryTarget(static_cast<int32_t>(n)) : nullptr;
  }
  if (target.IsNumber()) {
    // Variables don't replace the level: a temporary sprite collects them and remembers the number
    // as its target. String targets below are treated alike.
    if (variables) return NewLoadSprite(target);
    double n = target.NumberValue();
    // A fraction is cut off, so 3.7 loads into level 3, while -0.5 is refused.
    if (n < 0 || n >= 2147483647.0) return nullptr;
    return GetOrCreateLevel(static_cast<int32_t>(n), false, false);
  }
  char* path = nullptr;
  if (target.IsStringOrName()) {
    if (variables) return NewLoadSprite(target);
    path = target.GetStringCopy(*this);
  } else if (void* clip = target.GetDisplayObject(*this)) {
    // A clip is turned into its path, so a variables load remembers a name instead of holding the
    // clip itself.
    path = ClipTargetPath(clip);
    if (variables) {
      ScriptValue text = ScriptValue::Undefined();
      if (path != nullptr) text.SetStringCopy(*this, path, 8);
      MemFree(path);
      // Undefined means that there was no path or that no string could be made from it; either way
      // the load has no target.
      return text.IsUndefined() ? nullptr : NewLoadSprite(text);
    }
  } else if (target.IsObject()) {
    // Any other object gets its data through a collecting sprite, whether or not the variables
    // flag is set.
    return NewObjectLoadSprite(target);
  } else {
    return nullptr;
  }
  TimelineThread* clip = path != nullptr ? FindClipByPath(path) : nullptr;
  MemFree(path);
  if (clip == nullptr) return nullptr;
  DisplayObject* o = clip->displayObject;
  // The clip is a level's own movie if it sits directly under the display root, is its own movie
  // and is what FindLevel returns for its depth. Such a clip is reloaded as a level; any other is
  // replaced where it stands.
  if (o != nullptr && o->parent == displayList().root && clip->movie == clip && FindLevel(clip->depth) == clip->movie) {
    return GetOrCreateLevel(clip->depth, false, false);
  }
  return ReplaceClipWithMovie(clip);
}

void Player::OnStreamSize(UrlStream& stream, int64_t total) {
  Sprite* s = streamClient_ != nullptr ? streamClient_->ResolveTarget(stream) : nullptr;
  if (s == nullptr) return;
  s->SetExpectedLength(total);
  s->SetBytesTotal(total);
  s->loadFlags = stream.flags();
  const char* headers = stream.responseHeaders();
  // Only the first non-empty headers are kept, so a second call, such as the one from
  // OnStreamFinished, doesn't overwrite them.
  if (headers != nullptr && headers[0] != 0 && s->responseHeaders == nullptr) s->SetOwnedNameRecord(headers);
}

void Player::DeliverStreamData(UrlStream& stream, const uint8_t* data, int32_t length) {
  if (data == nullptr || length <= 0) return;
  if (QuitIfCorruptMovie()) return;
  Sprite* s = streamClient_ != nullptr ? streamClient_->ResolveTarget(stream) : nullptr;
  if (s == nullptr) return;
  // Stored ahead of the data, so that whatever OnLoadData sets off already sees the current
  // status.
  s->load.httpStatus = stream.httpStatus();
  s->OnLoadData(data, static_cast<size_t>(length));
}

namespace {

// Why a level whose bytes have all arrived plays no movie; null when it does.
const char* MovieProblem(const Sprite& s) {
  // The tests go from nothing to nearly whole: no bytes, bytes without a movie signature, and a
  // signature whose header was never read completely.
  if (s.headerRead) return nullptr;
  if (s.load.received == 0) return "it is empty";
  if (s.stream == nullptr || !s.stream->SignatureSeen()) return "it is not a movie";
  return "its header is damaged or cut short";
}

}  // namespace

void Player::OnStreamFinished(UrlStream& stream) {
  if (QuitIfCorruptMovie()) return;
  Sprite* s = streamClient_ != nullptr ? streamClient_->ResolveTarget(stream) : nullptr;
  if (s == nullptr) return;
  s->load.httpStatus = stream.httpStatus();
  s->loadFlags |= stream.flags() & kRequestAmfBody;
  // With framesLoaded still negative, the bytes received become the length. IsLoadComplete needs
  // an expected length that is not negative.
  if (s->framesLoaded < 0) OnStreamSize(stream, s->load.received);
  // Both values are taken before OnStreamComplete, so the verdict rests on the state at the end of
  // the data, whatever completion does to the level. The problem text is a literal and stays
  // valid.
  const bool root = rootMovieLoading && s == levelZero();
  const char* problem = MovieProblem(*s);
  OnStreamComplete(&stream);
  if (root) EndRootMovieLoad(problem);
}

void Player::OnStreamFailed(UrlStream& stream) {
  Sprite* s = streamClient_ != nullptr ? streamClient_->ResolveTarget(stream) : nullptr;
  if (s == nullptr) return;
  s->load.httpStatus = stream.httpStatus();
  s->loadFlags |= stream.flags() & kRequestAmfBody;
  // Taken before the failure is delivered, for the same reason as in OnStreamFinished.
  const bool root = rootMovieLoading && s == levelZero();
  LoadVariablesIntoClip(s, false, GetCurrentVersion());
  if (!root) return;
  std::string problem = stream.failureReason();
  const int32_t status = stream.httpStatus();
  // A status other than 0 and 200 wins over the stream's own reason: a 404 reads "HTTP status
  // 404". With 0 or 200 the reason stands, and an empty one gets the general text below.
  if (status != 0 && status != 200) problem = "HTTP status " + std::to_string(status);
  if (problem.empty()) problem = "it cannot be read";
  EndRootMovieLoad(problem.c_str());
}

void Player::OpenUrlInWindow(const char* url, const char* window, bool newWindow) {
  if (url == nullptr || url[0] == 0) return;
  // The newWindow flag overrides a given name: "main" with newWindow set still opens "_blank".
  // Without the flag, a null or empty name means "_self".
  const char* name = newWindow ? "_blank" : window != nullptr && window[0] != 0 ? window : "_self";
  UrlRequest* request = NewUrlRequest(url, name);
  if (request == nullptr) return;
  request->browserWindow = true;
  UrlRequestQueue* queue = GetUrlRequestQueue(*this);
  if (queue == nullptr) {
    // The request belongs to this function until it is enqueued, so without a queue it has to be
    // freed here.
    FreeUrlRequest(request);
    return;
  }
  queue->Enqueue(request);
}

}  // namespace vxm
