// VXS files played by a stream on a null connection: play, seek and pause
// handled in the player, the reader's messages moved into the play-out
// buffer each frame, and the reader's events raised as status events.
#include <cmath>
#include <cstdio>

#include "core/base/cstring_utils.h"
#include "core/script/script_object.h"
#include "media/video/vxs_source.h"
#include "net/file_url_paths.h"
#include "net/request_filter.h"
#include "net/sandbox_type.h"
#include "net/url_string.h"
#include "platform/system/clock.h"
#include "player/actions/url_requests.h"
#include "player/loading/url_request_queue.h"
#include "player/loading/video_stream_loads.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"
#include "server/connection/net_connection.h"
#include "server/stream/net_stream.h"
#include "server/amf/script_method_call.h"

namespace vxm {

namespace {

constexpr uint32_t kMinimumVxsBufferMs = 100;
constexpr int kMessagesPerFrame = 32;
constexpr uint32_t kVxsEvents = kVxsHeaderRead | kVxsNotFound | kVxsInvalidSeek | kVxsSeekNotify;

uint32_t StreamClock() { return timeGetTime() & 0x7FFFFFFFu; }

}  // namespace

bool NetStream::ProgressiveCommand(const ScriptValue* args, int count) {
  const std::string name = ScriptValueText(player_, args[0].LookThrough());
  if (StrEqualNoCase(name.c_str(), "play")) return PlayVxs(args, count);
  if (StrEqualNoCase(name.c_str(), "seek")) {
    const ScriptValue target = count > 2 ? args[2].LookThrough() : ScriptValue::Undefined();
    if (kind_ != kStreamPlaying || vxs_ == nullptr || !target.IsNumber()) return false;
    const double ms = std::trunc(target.NumberValue());
    if (!(ms >= 0) || ms > 2147483647.0) return false;
    playout_.Reset(false);
    directQueue_.Clear();
    vxs_->Seek(static_cast<int32_t>(ms));
    rebasePending_ = true;
    timeUnset_ = true;
    return false;
  }
  if (StrEqualNoCase(name.c_str(), "pause")) {
    if (kind_ != kStreamPlaying) return false;
    const ScriptValue flag = count > 2 ? args[2].LookThrough() : ScriptValue::Undefined();
    const bool wasPaused = paused_;
    paused_ = ValueIsBoolean(flag) ? flag.BoolValue() : !paused_;
    if (paused_ && !wasPaused) {
      pauseStart_ = StreamClock();
    } else if (!paused_ && wasPaused && !playout_.IsBuffering()) {
      // The clock goes on from where the pause stopped it.
      playout_.ShiftClockReference(StreamClock() - pauseStart_);
    }
    timeUnset_ = true;
  }
  return false;
}

// The address of a progressive play, resolved against the movie and made
// canonical; false when it may not be loaded, as any load of the movie
// would be refused.
bool NetStream::ResolveVxsAddress(const std::string& name, UrlString* url) {
  SecurityContext* context = scriptObject_ != nullptr ? scriptObject_->GetSecurityOwner() : nullptr;
  const SecurityContextRecord* record = RecordOf(context);
  UrlString base;
  if (record != nullptr) base.Assign(record->url);
  url->Resolve(name.c_str(), &base, true);
  StringBuffer decoded, normal;
  DecodeEncodedDots(url->text.Data() != nullptr ? url->text.Data() : "", &decoded);
  if (!NormalizeUrlPath(decoded.Data() != nullptr ? decoded.Data() : "", &normal)) return false;
  url->text.SetText(normal.Data() != nullptr ? normal.Data() : "");
  url->Parse();
  const char* text = url->text.Data() != nullptr ? url->text.Data() : "";
  StringBuffer posix;
  if (url->kind == kUrlFile && !FileUrlToPosixPath(*url, &posix)) return false;
  if (url->kind == kUrlFile && player_.globals() != nullptr && player_.globals()->settings.localFileReadDisable != 0) {
    return false;
  }
  const int32_t sandbox = context != nullptr ? int32_t{context->sandboxType} : int32_t{kSandboxRemote};
  return IsUrlRequestAllowed(text, *url, sandbox, false, kVxsRequestFlags).allowed;
}

bool NetStream::PlayVxs(const ScriptValue* args, int count) {
  const ScriptValue nameValue = count > 2 ? args[2].LookThrough() : ScriptValue::Undefined();
  if (!nameValue.IsStringOrName()) return false;
  const ScriptValue start = count > 3 ? args[3].LookThrough() : ScriptValue::Undefined();
  const bool diskCache = !(start.IsNumber() && start.NumberValue() == 0);
  const std::string name = ScriptValueText(player_, nameValue);

  ReleaseVxsSource();
  vxs_ = new (std::nothrow) VxsSource(this, player_.GetCurrentVersion());
  if (vxs_ == nullptr) return false;
  if (bufferTime_ < kMinimumVxsBufferMs) bufferTime_ = kMinimumVxsBufferMs;
  kind_ = kStreamPlaying;
  vxsPlaying_ = true;
  ApplyBufferTime(bufferTime_, true);
  playout_.Reset(false);
  playout_.SetRecorded(true);
  directQueue_.Clear();
  vxs_->ClearQueue();
  timeUnset_ = true;
  paused_ = false;

  UrlString url;
  url.Resolve(name.c_str(), nullptr, false);
  if (StartsWithNoCase(url.text.Data() != nullptr ? url.text.Data() : "", "xsfunction:") != nullptr ||
      StartsWithNoCase(name.c_str(), "xsfunction:") != nullptr) {
    // Nothing is opened for a script address.
    ReleaseVxsSource();
    return false;
  }
  // Refused as a load of the movie would be: the next frame reports no stream.
  if (!ResolveVxsAddress(name, &url)) {
    notFoundPending_ = true;
    return true;
  }
  vxs_->Play(url, diskCache);
  // A local file is read by the source itself; anything else is loaded for
  // the stream, which hands the bytes to the source.
  if (url.kind != kUrlFile && !EnqueueVxsLoad(url, diskCache)) notFoundPending_ = true;
  return true;
}

bool NetStream::EnqueueVxsLoad(const UrlString& url, bool diskCache) {
  if (scriptObject_ == nullptr) return false;
  UrlRequest* request = NewUrlRequest(url.text.Data() != nullptr ? url.text.Data() : "", "");
  if (request == nullptr) return false;
  request->flags = kVxsRequestFlags | (diskCache ? 0 : kVxsMemoryRequestFlag);
  request->security = player_.currentContext;
  if (!SetUrlRequestObjects(player_, request, scriptObject_, nullptr)) {
    FreeUrlRequest(request);
    return false;
  }
  return EnqueueUrlRequest(player_, request);
}

void NetStream::ReleaseVxsSource() {
  vxsPlaying_ = false;
  notFoundPending_ = failedPending_ = failedReported_ = closePending_ = false;
  rebasePending_ = false;
  const bool hadSource = vxs_ != nullptr;
  delete vxs_;
  vxs_ = nullptr;
  // The file's load stops too; its end finds no source. (A dying script
  // object has no loads: they hold it.)
  if (hadSource && scriptObject_ != nullptr && !player_.closing) CancelVideoStreamLoads(player_, scriptObject_);
}

void NetStream::OnLoaderData(const uint8_t* data, int32_t length, int64_t total) {
  if (vxs_ == nullptr) return;  // a load that outlived its play
  switch (vxs_->OnLoaderData(data, length, total)) {
    case VxsLoadResult::kNotFound: notFoundPending_ = true; break;
    case VxsLoadResult::kNoStore: failedPending_ = !failedReported_; break;
    case VxsLoadResult::kShortWrite: closePending_ = true; break;
    case VxsLoadResult::kStored:
    case VxsLoadResult::kEnded: break;
  }
}

void NetStream::ServiceVxs() {
  if (vxs_ == nullptr) return;
  if (closePending_) {
    Close();
    return;
  }
  if (failedPending_) {
    failedPending_ = false;
    failedReported_ = true;
    SendStatus("NetStream.Play.Failed", "error", nullptr, nullptr, nullptr);
    if (vxs_ == nullptr) return;
  }
  if (notFoundPending_) {
    notFoundPending_ = false;
    SendStatus("NetStream.Play.StreamNotFound", "error", nullptr, nullptr, nullptr);
    return;
  }
  const uint32_t events = vxs_->TakeFlags(kVxsEvents);
  // Each handler may close the stream, and with it the source.
  if ((events & kVxsHeaderRead) != 0) SendStatus("NetStream.Play.Start", "status", nullptr, nullptr, nullptr);
  if ((events & kVxsNotFound) != 0 && vxs_ != nullptr) {
    SendStatus("NetStream.Play.StreamNotFound", "error", nullptr, nullptr, nullptr);
  }
  if ((events & kVxsInvalidSeek) != 0 && vxs_ != nullptr) {
    char details[32];
    std::snprintf(details, sizeof details, "%g", vxs_->LastValidTime() * 0.001);
    SendStatus("NetStream.Seek.InvalidTime", "error", nullptr, details, nullptr);
  }
  if ((events & kVxsSeekNotify) != 0 && vxs_ != nullptr) {
    playout_.SetDataWhilePaused(true);
    SendStatus("NetStream.Seek.Notify", "status", nullptr, nullptr, nullptr);
  }
  // A seek still pending (or asked for by a handler just now) waits.
  if (vxs_ == nullptr || (vxs_->Flags() & kVxsSeekPending) != 0 || playout_.BufferTime() == 0) return;

  const uint32_t bufferMs = playout_.BufferTime();
  const uint32_t fillTo = bufferMs > kMinimumVxsBufferMs ? bufferMs : kMinimumVxsBufferMs;
  uint32_t span = playout_.BufferLength();
  for (int n = 0; n < kMessagesPerFrame; ++n) {
    span = playout_.BufferLength();
    if (!playout_.NeedsAudio() && span > fillTo) break;
    StreamMessage* message = vxs_->PopMessage();
    if (message == nullptr) break;
    const uint8_t type = message->Type();
    if (type == kMsgAudio || type == kMsgVideo || type == kMsgData) {
      playout_.Push(message);
    } else {
      StreamMessage::Dispose(message);
    }
  }
  if ((vxs_->Flags() & kVxsEnd) == 0) return;
  if (span == 0) {
    vxs_->TakeFlags(kVxsEnd);
    SendStatus("NetStream.Play.Stop", "status", nullptr, nullptr, nullptr);
  } else {
    playout_.MarkDraining();
  }
}

uint32_t NetStream::bytesLoaded() { return vxs_ != nullptr ? vxs_->BytesLoaded() : 0; }

int64_t NetStream::bytesTotal() {
  if (vxs_ == nullptr) return 0;
  return static_cast<int32_t>(vxs_->TotalLength());
}

}  // namespace vxm
