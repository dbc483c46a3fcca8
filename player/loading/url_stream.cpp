/*
 * Carries one load from its request to its end. OpenUrlStream hands a new stream to the registry,
 * Open copies the request, and Start reads a file URL at once or sets a worker going, whose
 * messages enter through HandleMessage and go on to the event methods. SetFinalUrl can set
 * decisionPending_; from then on messages collect in held_ until OnAccessDecision replays them or
 * fails the stream. Completion, error and Stop each set done_, drop the copied request through
 * ReleaseRequest and cancel the fetch, and the event methods do nothing once done_ is set.
 */
#include "player/loading/url_stream.h"

#include <cstring>
#include <string>

#include "core/base/cstring_utils.h"
#include "core/memory/gc_root.h"
#include "core/memory/mem_alloc.h"
#include "player/security/access_request.h"
#include "net/security_domains.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "core/script/security_context.h"

namespace vxm {

UrlStream::UrlStream(Player* player, UrlStreamClient* client) : player_(player), client_(client) {
  SetOwner(player);
}

// False keeps the client out of destruction: a loader record still held is not handed back here.
UrlStream::~UrlStream() { ReleaseRequest(false); }

void UrlStream::Open(const UrlStreamRequest& request) {
  requestUrl_.text.SetText(request.url != nullptr ? request.url : "");
  requestUrl_.Parse();
  currentUrl_ = requestUrl_;
  startHeld_ = request.held;
  MemFree(postData_);
  postData_ = nullptr;
  postLength_ = request.postLength;
  // Length 0 with a body means a C string: "a=1" gives 3 and takes 4 bytes, the last one a zero
  // that lets the copy be read as text. If the allocation fails, the stream goes on with a null
  // body and length 0.
  if (request.postData != nullptr && postLength_ == 0) {
    postLength_ = int32_t(std::strlen(reinterpret_cast<const char*>(request.postData)));
  }
  if (request.postData != nullptr) {
    postData_ = static_cast<uint8_t*>(MemAlloc(size_t(postLength_) + 1));
    if (postData_ != nullptr) {
      std::memcpy(postData_, request.postData, size_t(postLength_));
      postData_[postLength_] = 0;
    } else {
      postLength_ = 0;
    }
  }
  if (request.headerBlock != nullptr) headerBlock_.SetText(request.headerBlock);
  if (request.nameOverride != nullptr) nameOverride_.SetText(request.nameOverride);
  // The root keeps the target for the collector, the count for the reap.
  const ScriptValue target = request.target.LookThrough();
  // targetRoot_ also marks that the stream counts a reference on target_. On a repeated Open the
  // new target is counted before the old one is released, so giving the same object again cannot
  // drop its last reference in between.
  if (targetRoot_ != nullptr) {
    target.AddRef();
    target_.Release();
  }
  target_ = target;
  if (!target_.IsUndefined() && player_ != nullptr && targetRoot_ == nullptr) {
    targetRoot_ = new GcRoot(player_->collector(), &target_, sizeof target_);
    if (targetRoot_ != nullptr) target_.AddRef();
  }
  flags_ = request.flags;
  loadContext_ = request.loadContext;
  requesterUrl_.SetText(request.loadContext.requesterUrl != nullptr ? request.loadContext.requesterUrl : "");
  // The caller's text need not outlive this call, so the context points at the stream's own copy.
  loadContext_.requesterUrl = requesterUrl_.Data();
  loaderRecord_ = request.loaderRecord;
}

// Skips the first line and its line breaks, then asks whether anything follows:
// "text/plain\r\nX-A: 1" is true, "text/plain\r\n" is false.
bool UrlStream::HasCustomHeaders() const {
  const char* block = headerBlock_.Data();
  if (block == nullptr) return false;
  const char* end = std::strpbrk(block, "\r\n");
  if (end == nullptr) return false;
  end += std::strspn(end, "\r\n");
  return *end != 0;
}

bool UrlStream::Start() {
  if (requestUrl_.text.Length() == 0) return false;
  if (requestUrl_.kind != kUrlFile) return StartWorker();
  return ReadLocalFile();
}

bool UrlStream::StartHeld() {
  if (!startHeld_ || done_) return false;
  // Cleared before the start, so a second call returns false and Pending no longer reports the
  // stream as waiting.
  startHeld_ = false;
  if (Start()) return true;
  done_ = true;
  Cancel();
  return false;
}

// With go false nothing is started, yet the result is still true.
bool UrlStream::StartThread(bool go) {
  if (go) return StartWorker();
  return true;
}

bool UrlStream::OnOpen() {
  if (done_) return false;
  const bool answer = client_ != nullptr && client_->CheckStreamOpen(*this);
  // done_ is tested again because the client may have ended the stream during its own check; the
  // cleanup must then not run twice.
  if (!answer && !done_) {
    // Nothing takes the data: the stream ends here and its fetch stops.
    done_ = true;
    ReleaseRequest(true);
    Cancel();
  }
  return answer;
}

void UrlStream::OnData(const uint8_t* data, int32_t count) {
  if (done_ || (player_ != nullptr && player_->IsMovieCorrupt())) return;
  // Counted before delivery, so the client already sees the new total. The client may also end the
  // stream while it takes the data, hence the second done_ test before the progress event.
  bytesLoaded_ += count;
  if (client_ != nullptr) client_->DeliverStreamData(*this, data, count);
  if (loaderRecord_ != nullptr && !done_) Notify(kLoaderProgress, nullptr);
}

const void* UrlStream::TargetObject() const {
  const ScriptValue target = target_.LookThrough();
  return target.IsObject() ? target.Object() : nullptr;
}

void UrlStream::SetTotalLength(int32_t total) {
  if (done_) return;
  totalLength_ = total;
  if (client_ != nullptr) client_->SetStreamLength(*this, total);
  // The start event goes out at most once, and only for a 2xx status or when no status is known
  // (0). A 404 page that announces its length therefore leaves loaderStarted_ false, which later
  // selects the error text "URLNotFound".
  if (loaderRecord_ != nullptr && !loaderStarted_ && (httpStatus_ == 0 || (httpStatus_ >= 200 && httpStatus_ <= 299))) {
    loaderStarted_ = true;
    Notify(kLoaderStart, nullptr);
  }
}

void UrlStream::OnComplete() {
  if (done_) return;
  if (loaderRecord_ == nullptr) ReportHttpStatusIfAsked();
  if (client_ != nullptr) client_->CompleteStream(*this);
  if (loaderRecord_ != nullptr) {
    // A 404 still arrives as a completed fetch, but a loader hears it as an error. Other statuses,
    // such as 500, end in the complete event here.
    if (httpStatus_ == 404) {
      Notify(kLoaderError, loaderStarted_ ? "LoadNeverCompleted" : "URLNotFound");
    } else {
      Notify(kLoaderComplete, nullptr);
    }
  }
  done_ = true;
  // Notify has normally let the loader record go by now; this returns one that is still held, for
  // example because the player is closing.
  ReleaseRequest(true);
  Cancel();  // the worker stops; the next purge forgets the stream
}

void UrlStream::OnError() {
  if (done_) return;
  if (loaderRecord_ == nullptr) ReportHttpStatusIfAsked();
  if (client_ != nullptr) client_->FailStream(*this);
  // The text depends on whether the start event went out: after it the load broke off, without it
  // nothing was found.
  if (loaderRecord_ != nullptr) Notify(kLoaderError, loaderStarted_ ? "LoadNeverCompleted" : "URLNotFound");
  done_ = true;
  ReleaseRequest(true);
  Cancel();  // the worker stops; the next purge forgets the stream
}

void UrlStream::Stop() {
  if (done_) return;
  // Set before the client is called, so events that it triggers on this stream while the record is
  // released are ignored.
  done_ = true;
  ReleaseRequest(true);
  Cancel();
  if (client_ != nullptr) client_->StreamStopped(*this);
}

void UrlStream::Notify(LoaderEvent event, const char* errorText) {
  if (client_ == nullptr || loaderRecord_ == nullptr) return;
  // No event goes out while the player closes. The record stays in place, and the ReleaseRequest
  // that follows completion or failure hands it back.
  if (player_ != nullptr && player_->closing) return;
  client_->NotifyLoader(*this, event, errorText);
  if (event == kLoaderComplete || event == kLoaderError) {
    // The record goes to the clip (completion) or away (error).
    void* record = loaderRecord_;
    // The field is cleared before the callback, so neither a nested call nor ReleaseRequest can
    // release the same record twice.
    loaderRecord_ = nullptr;
    client_->ReleaseLoaderRecord(*this, record);
  }
}

void UrlStream::ReportHttpStatusIfAsked() {
  if ((flags_ & kRequestVariables) == 0 || requestUrl_.kind == kUrlFile || client_ == nullptr) return;
  // The requesting context's version decides, then the player's, then 8. A context of version 7
  // gets no report even in a newer player.
  const int version = loadContext_.context != nullptr ? loadContext_.context->version
                      : player_ != nullptr ? player_->GetCurrentVersion() : 8;
  if (version < 8) return;
  client_->ReportHttpStatus(*this, httpStatus_);
}

// Tells the client only; the stream goes on until the caller also calls OnError, as both callers
// here do.
void UrlStream::FailRefused() {
  if (client_ != nullptr) client_->RefuseTarget(*this);
}

void UrlStream::ReleaseRequest(bool tellClient) {
  MemFree(postData_);
  postData_ = nullptr;
  postLength_ = 0;
  headerBlock_.SetText("");
  responseHeaders_.SetText("");
  // The count was taken only together with the root, so it is given back only when there is one,
  // and before target_ is overwritten.
  if (targetRoot_ != nullptr) target_.Release();
  target_ = ScriptValue();
  delete targetRoot_;
  targetRoot_ = nullptr;
  loadContext_ = LoadContext();
  // Messages that waited for a decision own copies of their bytes, which nobody else frees.
  for (StreamMessage& m : held_) MemFree(m.bytes);
  held_.clear();
  decisionPending_ = false;
  if (loaderRecord_ != nullptr && client_ != nullptr && tellClient) {
    void* record = loaderRecord_;
    loaderRecord_ = nullptr;
    client_->ReleaseLoaderRecord(*this, record);
  }
}

// Builds the URL to be checked from the one the fetch read, then applies the path, data-access and
// local-file checks in that order. True can also mean that the data-access answer is still open.
bool UrlStream::SetFinalUrl(const char* url) {
  if (done_) return true;
  if (targetSprite_ == nullptr && client_ != nullptr) client_->ResolveTargetSprite(*this);
  if (targetSprite_ == nullptr) return true;
  std::string text = url != nullptr ? url : "";
  if (const char* query = std::strchr(currentUrl_.text.Data(), '?')) {
    text.resize(std::min(text.size(), text.find('?')));
    text += query;
  }
  if (StartsWithNoCase(text.c_str(), "mhtml:") != nullptr) {
    text = text.substr(6, text.find('!', 6) == std::string::npos ? std::string::npos : text.find('!', 6) - 6);
  }
  if (nameOverride_.Length() > 0) text = nameOverride_.Data();
  if (PathEscapesRoot(text.c_str(), false)) {
    if (client_ != nullptr) client_->ReportSecurityError(*this, text.c_str());
    OnError();
    return false;
  }
  finalUrl_.text.SetText(text.c_str());
  finalUrl_.Parse();
  const SecurityContext* context = loadContext_.context;
  if (loadContext_.kind == kLoadVariables && context != nullptr) {
    // Data from the final URL needs the data-access decision; what the
    // fetch delivers meanwhile waits.
    decisionPending_ = true;
    // The callback carries the stream's id, not its pointer, because the stream may be gone when
    // the answer comes. Acquire then finds nothing; a stream it does find is held until the
    // matching Release.
    StreamRegistry* registry = player_ != nullptr && player_->globals() != nullptr ? player_->globals()->streams : nullptr;
    const uint32_t streamId = id();
    auto* request = new AccessRequest(
        player_, context,
        [registry, streamId](AccessRequest&, bool allowed) {
          if (registry == nullptr) return;
          if (StreamTask* task = registry->Acquire(streamId)) {
            static_cast<UrlStream*>(task)->OnAccessDecision(allowed);
            task->Release();
          }
        },
        requesterUrl_.Data(), text.c_str(), context->exactDomains ? kAccessExact : kAccessExactLegacy, true, false);
    request->redirect = true;
    // decisionPending_ is already set here, so OnAccessDecision accepts an answer that comes
    // inside this call. A refusal then sets done_, which turns the result false.
    CheckDataAccess(request, client_ != nullptr ? client_->Policies() : nullptr);
    return !done_;
  }
  // A movie load may not end on a local file while the sandbox is on, unless the requesting
  // context is a system or file one.
  if (loadContext_.kind == kLoadMovie && finalUrl_.kind == kUrlFile && context != nullptr && !context->system &&
      !context->fileUrl && LocalSandboxOn()) {
    if (client_ != nullptr) client_->ReportSecurityError(*this, text.c_str());
    OnError();
    return false;
  }
  return true;
}

bool UrlStream::OnRedirect(const char* location) {
  if (done_ || location == nullptr) return false;
  SchemeList schemes;
  // Within the same domain no consent is asked: the worker restarts on the new URL at once.
  if (SameDomainUrls(schemes, location, currentUrl_.text.Data(), true)) {
    requestUrl_.text.SetText(location);
    requestUrl_.Parse();
    return StartThread(true);
  }
  if (loadContext_.context == nullptr || !HasCustomHeaders()) {
    OnError();
    return false;
  }
  // Another domain: the request's own headers need that domain's consent.
  StreamRegistry* registry = player_ != nullptr && player_->globals() != nullptr ? player_->globals()->streams : nullptr;
  const uint32_t streamId = id();
  // The location text belongs to the message being handled, so the callback keeps its own copy for
  // a later answer.
  const std::string target = location;
  auto* request = new AccessRequest(
      player_, loadContext_.context,
      [registry, streamId, target](AccessRequest&, bool allowed) {
        if (registry == nullptr) return;
        StreamTask* task = registry->Acquire(streamId);
        if (task == nullptr) return;
        auto* stream = static_cast<UrlStream*>(task);
        if (allowed) {
          stream->requestUrl_.text.SetText(target.c_str());
          stream->requestUrl_.Parse();
          stream->StartThread(true);
        } else {
          stream->FailRefused();
          stream->OnError();
        }
        task->Release();
      },
      requesterUrl_.Data(), location, kAccessExact, false, true);
  request->redirect = true;
  // The names of the block's header lines (after the content type).
  const std::string block = headerBlock_.Data();
  // Starts at the first line break and so passes over the content type. From "text/plain\r\nX-A:
  // 1\r\nX-B: 2" it collects "X-A" and "X-B"; runs of line breaks count as one, and lines without
  // a colon are left out.
  size_t at = block.find_first_of("\r\n");
  while (at != std::string::npos) {
    const size_t start = block.find_first_not_of("\r\n", at);
    if (start == std::string::npos) break;
    at = block.find_first_of("\r\n", start);
    const std::string line = block.substr(start, at == std::string::npos ? std::string::npos : at - start);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) request->headerNames.push_back(line.substr(0, colon));
  }
  CheckDataAccess(request, client_ != nullptr ? client_->Policies() : nullptr);
  return !done_;
}

// The sandbox counts as on when the player, its globals or the setting is absent; only an existing
// setting of 0 turns it off.
bool UrlStream::LocalSandboxOn() const {
  if (player_ == nullptr || player_->globals() == nullptr) return true;
  const LocalSandboxSetting* setting = player_->globals()->localSandbox;
  return setting == nullptr || setting->value != 0;
}

void UrlStream::OnAccessDecision(bool allowed) {
  if (!decisionPending_ || done_) return;
  decisionPending_ = false;
  if (!allowed) {
    FailRefused();
    OnError();
    return;
  }
  std::vector<StreamMessage> held;
  // The queue is moved out and the pending flag cleared before the replay. Otherwise HandleMessage
  // would queue each message again, and an error during the replay would make ReleaseRequest free
  // bytes that this loop still uses.
  held.swap(held_);
  for (size_t i = 0; i < held.size(); ++i) {
    HandleMessage(held[i]);
    MemFree(held[i].bytes);
  }
}

void UrlStream::HandleMessage(const StreamMessage& message) {
  if (decisionPending_) {
    // Kept (with a copy of its bytes) until the decision.
    StreamMessage copy = message;
    if (message.bytes != nullptr) {
      // Only data messages carry their size in value; other bytes are C strings, copied with their
      // final zero. The sender's buffer need not last until the decision.
      const size_t n = message.code == kStreamMsgData ? size_t(message.value) : std::strlen(reinterpret_cast<const char*>(message.bytes)) + 1;
      copy.bytes = static_cast<uint8_t*>(MemAlloc(n > 0 ? n : 1));
      if (copy.bytes == nullptr) return;
      std::memcpy(copy.bytes, message.bytes, n);
    }
    held_.push_back(copy);
    return;
  }
  const char* text = reinterpret_cast<const char*>(message.bytes);
  switch (message.code) {
    case kStreamMsgData: OnData(message.bytes, message.value); break;
    case kStreamMsgFailed:
      if (text != nullptr) failureReason_ = text;
      OnError();
      // OnError returns early on a stream that is already done, so the fetch is cancelled here in
      // that case too.
      Cancel();
      break;
    case kStreamMsgOpened: OnOpen(); break;
    case kStreamMsgComplete:
      OnComplete();
      Cancel();
      break;
    case kStreamMsgLength: SetTotalLength(message.value); break;
    case kStreamMsgStatus: httpStatus_ = message.value; break;
    case kStreamMsgFinalUrl: SetFinalUrl(text); break;
    case kStreamMsgHeaders: responseHeaders_.SetText(text); break;
    case kStreamMsgRedirect: OnRedirect(text); break;
    default: break;
  }
}

UrlStream* OpenUrlStream(Player& player, UrlStreamClient* client, const UrlStreamRequest& request) {
  PlayerGlobals* globals = player.globals();
  if (globals == nullptr || globals->streams == nullptr) return nullptr;
  // Tested on a parsed copy before a stream exists, so a refused file URL leaves nothing in the
  // registry and gives null.
  if (globals->settings.localFileReadDisable != 0) {
    UrlString url;
    url.text.SetText(request.url != nullptr ? request.url : "");
    url.Parse();
    if (url.kind == kUrlFile) return nullptr;
  }
  globals->streams->Purge();
  UrlStream* stream = new UrlStream(&player, client);
  globals->streams->Add(stream);
  stream->Release();  // the registry's reference owns it
  stream->Open(request);
  // A failed start still returns the stream, marked done, so callers must test done() as well as
  // null. A held request skips the start and waits for StartHeld.
  if (!request.held && !stream->Start()) {
    stream->MarkDone();
    stream->Cancel();
  }
  return stream;
}

}  // namespace vxm
