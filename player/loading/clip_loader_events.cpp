// The events of a clip loader's listener: start, progress, completion and
// error as its stream reports them, and onLoadInit on a later frame.
#include <cstring>

#include "core/base/cstring_utils.h"
#include "core/memory/gc_root.h"
#include "player/interpreter/broadcast.h"
#include "player/actions/url_requests.h"
#include "core/memory/mem_alloc.h"
#include "core/script/object_ref.h"
#include "core/script/script_object.h"
#include "player/loading/url_stream.h"
#include "player/loading/clip_loader_record.h"
#include "player/display/display_list.h"
#include "player/player.h"
#include "player/loading/player_stream_client.h"
#include "player/movie/sprite.h"

namespace vxm {

// Exactly one of level and targetText ends up set. On a null return nothing has been kept and the
// listener's count is unchanged.
ClipLoaderRecord* NewClipLoaderRecord(Player& player, ScriptValue target, ScriptObject* listener) {
  target = target.LookThrough();
  char* text = nullptr;
  int32_t level = -1;
  if (target.IsNumber()) {
    const double n = target.NumberValue();
    // Written as a negated range test so that NaN is refused too. The fraction is dropped
    // afterwards: 2.7 gives level 2, while -1 gives null.
    if (!(n >= 0 && n < 2147483647.0)) return nullptr;
    level = static_cast<int32_t>(n);
  } else if (target.IsStringOrName()) {
    // A text of digits such as "3" stays a path here; it does not become a level.
    text = target.GetStringCopy(player);
  } else if (void* clip = target.GetDisplayObject(player)) {
    // A clip is kept as its path, not as a pointer, so RecordClip can look it up afresh at each
    // event.
    text = player.ClipTargetPath(clip);
  }
  // Reached without a target when the value is of another kind or no text could be made.
  if (level < 0 && text == nullptr) return nullptr;
  auto* record = new ClipLoaderRecord;
  record->targetText = text;
  record->level = level;
  record->listener = listener;
  // The root is given the address of the record's own listener field, so the record must stay
  // where it is while the root exists.
  record->root = new GcRoot(player.collector(), &record->listener, sizeof record->listener);
  if (listener != nullptr) listener->AddRef();  // the root for the collector, the count for the reap
  return record;
}

void DeleteClipLoaderRecord(ClipLoaderRecord* record) {
  if (record == nullptr) return;
  // A sweep that finalizes the record's owner may have destroyed the listener.
  if (record->listener != nullptr && SurvivesSweep(record->listener)) record->listener->Release();
  // The root goes before the record because it refers to a field inside it.
  delete record->root;
  MemFree(record->targetText);
  delete record;
}

namespace {

// The clip a record names, found again (by path or level), as a value.
ScriptValue RecordClip(Player& player, const ClipLoaderRecord& record, Sprite* fallback) {
  // The lookup runs again for each event, so the result is whatever clip has that path or level
  // now. The fallback serves when nothing is found; without a script object the value stays
  // undefined.
  TimelineThread* clip = nullptr;
  if (record.targetText != nullptr) {
    clip = player.FindClipByPath(record.targetText);
  } else if (record.level >= 0) {
    clip = player.FindLevel(record.level);
  }
  if (clip == nullptr) clip = fallback;
  ScriptValue value = ScriptValue::Undefined();
  if (clip != nullptr && clip->scriptObject != nullptr) value.SetObject(player, clip->scriptObject);
  return value;
}

ScriptValue Number(Player& player, double n) {
  ScriptValue value;
  value.SetNumber(player, n);
  return value;
}

}  // namespace

// Takes ownership of the record in both cases: a null request has nowhere to keep it, so it is
// deleted at once.
void SetUrlRequestLoader(UrlRequest* request, ClipLoaderRecord* record) {
  if (request == nullptr) {
    DeleteClipLoaderRecord(record);
    return;
  }
  // A record the request already holds is released through its own callback before being replaced,
  // or it would leak.
  if (request->loaderRecord != nullptr && request->releaseLoaderRecord != nullptr) {
    request->releaseLoaderRecord(request->loaderRecord);
  }
  request->loaderRecord = record;
  request->releaseLoaderRecord = [](void* r) { DeleteClipLoaderRecord(static_cast<ClipLoaderRecord*>(r)); };
}

// Consumes the record. While the player is being destroyed the listener hears nothing, but the
// record is still deleted.
void ReportIllegalRequest(Player& player, ClipLoaderRecord* record) {
  if (record == nullptr) return;
  if (record->listener != nullptr && !player.destroying) {
    ScriptValue args[3] = {RecordClip(player, *record, nullptr), ScriptValue::Undefined(), Number(player, 0)};
    args[1].SetStringCopy(player, "IllegalRequest", player.GetCurrentVersion());
    BroadcastByName(player, record->listener, "onLoadError", args, 3, false);
  }
  DeleteClipLoaderRecord(record);
}

// Returns before any flag is set when there is no listener, so such a record never becomes
// completed here and ReleaseClipLoaderRecord deletes it.
void Player::NotifyClipLoader(UrlStream& stream, int event, const char* errorText) {
  auto* record = static_cast<ClipLoaderRecord*>(stream.loaderRecord());
  if (record == nullptr || record->listener == nullptr || destroying) return;
  Sprite* target = streamClient_ != nullptr ? streamClient_->TargetOf(stream) : nullptr;
  ScriptValue args[3] = {RecordClip(*this, *record, target), ScriptValue::Undefined(), ScriptValue::Undefined()};
  switch (event) {
    case kLoaderStart:
      record->started = true;
      BroadcastByName(*this, record->listener, "onLoadStart", args, 1, false);
      break;
    case kLoaderProgress: {
      // Buffered images and sounds count the bytes received; a movie its
      // own loaded and total bytes. Unknown counts are 0.
      int64_t loaded = stream.bytesLoaded();
      int64_t total = stream.totalLength();
      // Until the movie's header has been read, the stream's counts are used even for a movie.
      if (target != nullptr && target->load.kind == kLoadMovieOrText && target->headerRead) {
        loaded = target->bytesLoaded;
        total = target->expectedLength;
      }
      args[1] = Number(*this, static_cast<double>(loaded < 0 ? 0 : loaded));
      // Negative counts become 0: 500 bytes loaded of a total of -1 is reported as 500 and 0.
      args[2] = Number(*this, static_cast<double>(total < 0 ? 0 : total));
      BroadcastByName(*this, record->listener, "onLoadProgress", args, 3, false);
      break;
    }
    case kLoaderComplete:
      // Set before the broadcast, so an error reported from here on is dropped, and
      // ReleaseClipLoaderRecord can pass the record to the movie.
      record->completed = true;
      // The status goes through an unsigned type, so -1 would arrive as 4294967295; the error
      // event below passes it signed.
      args[1] = Number(*this, static_cast<double>(static_cast<uint32_t>(stream.httpStatus())));
      BroadcastByName(*this, record->listener, "onLoadComplete", args, 2, false);
      break;
    case kLoaderError:
      if (record->completed) break;
      args[1].SetStringCopy(*this, errorText != nullptr ? errorText : "", GetCurrentVersion());
      args[2] = Number(*this, static_cast<double>(stream.httpStatus()));
      BroadcastByName(*this, record->listener, "onLoadError", args, 3, false);
      break;
    default:
      break;
  }
}

// Ends the stream's ownership: the record is either deleted or handed to the target sprite. A load
// that did not complete, or has no sprite left, gets no onLoadInit.
void Player::ReleaseClipLoaderRecord(UrlStream& stream, ClipLoaderRecord* record) {
  if (record == nullptr) return;
  Sprite* target = streamClient_ != nullptr ? streamClient_->TargetOf(stream) : nullptr;
  if (!record->completed || target == nullptr || destroying) {
    DeleteClipLoaderRecord(record);
    return;
  }
  // The loaded movie keeps the record until its onLoadInit.
  TakeClipLoaderRecord(target, record);
}

void Player::TakeClipLoaderRecord(Sprite* movie, ClipLoaderRecord* record) {
  // The movie holds one record at a time, so an earlier one is deleted before its pointer is
  // overwritten.
  DeleteClipLoaderRecord(static_cast<ClipLoaderRecord*>(movie->GetLoaderObject()));
  movie->SetLoaderObject(record);
  // DeliverLoadInit skips movies whose flag is set, so a movie loaded into again needs it cleared.
  movie->ClearLoadInitFlag();
  PtrVector& movies = displayList().loadInitMovies;
  // Entries are compared and stored as TimelineThread pointers, the type DeliverLoadInit casts
  // them back through. A movie already queued is not added twice.
  TimelineThread* timeline = movie;
  for (int32_t i = 0; i < movies.Count(); ++i) {
    if (movies.At(i) == timeline) return;
  }
  movies.Append(timeline);
}

void Player::DeliverLoadInit() {
  PtrVector& movies = displayList().loadInitMovies;
  // The index advances only past entries that stay. With A waiting and B ready in A, B, C,
  // removing B at index 1 moves C to index 1, which is looked at next. The count is read again on
  // each pass because the list can change meanwhile.
  for (int32_t i = 0; i < movies.Count();) {
    auto* movie = static_cast<Sprite*>(static_cast<TimelineThread*>(movies.At(i)));
    auto* record = static_cast<ClipLoaderRecord*>(movie->GetLoaderObject());
    if (record == nullptr || movie->GetLoadInitFlag()) {
      ++i;
      continue;
    }
    // Removal and flag come before the broadcast. If TakeClipLoaderRecord runs for this movie
    // during it, the movie is queued again with its flag cleared, and doing these steps afterwards
    // would undo that.
    movies.RemoveAt(i);
    movie->SetLoadInitFlag();
    if (record->listener == nullptr) continue;
    // The movie itself is the fallback when its recorded path or level no longer finds a clip. The
    // record stays on the movie as its loader object after the event.
    ScriptValue clip = RecordClip(*this, *record, movie);
    BroadcastByName(*this, record->listener, "onLoadInit", &clip, 1, false);
  }
}

}  // namespace vxm
