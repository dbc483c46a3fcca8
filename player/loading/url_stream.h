// UrlStream: one load (movie, image, sound, variables, XML, policy file). It
// remembers what was asked for, receives what its fetch produces (a local
// file read at once, or a worker's messages through the stream registry),
// re-checks the final URL, and hands data, completion and loader events to
// the player side through UrlStreamClient. Window thread only; the worker
// never touches the stream (it holds a copy of the request).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/script/script_value.h"
#include "core/base/string_buffer.h"
#include "net/url_string.h"
#include "net/stream_registry.h"

namespace vxm {

class GcRoot;
class Player;
class PolicyLoader;
class UrlStream;
struct SecurityContext;

// Request flags of a load.
enum UrlRequestFlag : uint32_t {
  kRequestPolicyFile = 0x20,
  kRequestClipTarget = 0x40,
  kRequestVariables = 0x80,
  kRequestImportLibrary = 0x100,
  kRequestAmfBody = 0x200,
  kRequestSound = 0x800,
  kRequestSoundObject = 0x1000,
  kRequestProductDownload = 0x2000,
  kRequestVideoStream = 0x4000,  // a NetStream's file: the bytes go to the stream
  kRequestNoCache = 0x8000,
};

// Messages of a fetch worker (the codes of the window messages they stand for).
enum StreamMessageCode : uint32_t {
  kStreamMsgData = 1026,      // bytes, count (at most 65536)
  kStreamMsgFailed = 1027,
  kStreamMsgOpened = 1028,
  kStreamMsgComplete = 1029,
  kStreamMsgLength = 1030,    // Content-Length, -1 when absent, 0 for ftp
  kStreamMsgStatus = 1031,    // HTTP status
  kStreamMsgFinalUrl = 1032,  // text
  kStreamMsgHeaders = 1033,   // raw response headers (text), before "opened"
  kStreamMsgRedirect = 1035,  // Location text
};

enum LoaderEvent : int {
  kLoaderStart = 0,     // "onLoadStart"
  kLoaderComplete = 1,  // "onLoadComplete"
  kLoaderProgress = 2,  // "onLoadProgress"
  kLoaderError = 3,     // "onLoadError"
};

enum LoadContextKind : int32_t { kLoadNone = 0, kLoadVariables = 1, kLoadMovie = 2 };

struct LoadContext {
  SecurityContext* context = nullptr;  // the requesting context
  int32_t kind = kLoadNone;
  const char* requesterUrl = nullptr;  // the requesting movie's URL (copied by the stream)
};

// What a load asks for (Open copies what it keeps).
struct UrlStreamRequest {
  const char* url = nullptr;  // already resolved
  ScriptValue target = ScriptValue::Undefined();  // a clip, a path text, a level number, or a data object
  const uint8_t* postData = nullptr;
  int32_t postLength = 0;     // 0 with postData: postData is a C string
  uint32_t flags = 0;
  const char* headerBlock = nullptr;  // content type, then "\r\n" name ": " value lines
  void* loaderRecord = nullptr;       // the loader's listener record (client-owned)
  LoadContext loadContext;
  bool keepTargetRef = false;
  const char* nameOverride = nullptr;
  bool held = false;  // opened without its fetch, which StartHeld starts
};

// The player side of a stream (data delivery, completion, targets, events).
class UrlStreamClient {
 public:
  virtual ~UrlStreamClient() = default;
  // A stream opens: true when it has, or can now resolve, its target clip.
  virtual bool CheckStreamOpen(UrlStream& stream) = 0;
  virtual void DeliverStreamData(UrlStream& stream, const uint8_t* data, int32_t count) = 0;
  virtual void SetStreamLength(UrlStream& stream, int32_t total) = 0;
  virtual void CompleteStream(UrlStream& stream) = 0;
  virtual void FailStream(UrlStream& stream) = 0;
  // Finds (or makes) the clip that receives the data; stream.SetTargetSprite.
  virtual void ResolveTargetSprite(UrlStream& stream) { (void)stream; }
  // A loader listener event (errorText for kLoaderError).
  virtual void NotifyLoader(UrlStream& stream, LoaderEvent event, const char* errorText) {
    (void)stream; (void)event; (void)errorText;
  }
  // "onHTTPStatus" for a LoadVars or XML target (only asked when it applies).
  virtual void ReportHttpStatus(UrlStream& stream, int32_t status) { (void)stream; (void)status; }
  // The refusal of a load ("onData" with undefined and the like).
  virtual void RefuseTarget(UrlStream& stream) { (void)stream; }
  // The security-error report of a refused final URL.
  virtual void ReportSecurityError(UrlStream& stream, const char* url) { (void)stream; (void)url; }
  // The stream was stopped without completion or failure (Stop).
  virtual void StreamStopped(UrlStream& stream) { (void)stream; }
  // The stream is done with its loader record.
  virtual void ReleaseLoaderRecord(UrlStream& stream, void* record) { (void)stream; (void)record; }
  // The player's policy loader for data loads across domains (null: such
  // loads are refused).
  virtual PolicyLoader* Policies() { return nullptr; }
};

class UrlStream : public StreamTask {
 public:
  UrlStream(Player* player, UrlStreamClient* client);

  // Stores the request (URL, post data, header block, target, flags, load
  // context, loader record, name override).
  void Open(const UrlStreamRequest& request);
  // Starts the fetch: a file URL is read now (true only when the read
  // completed), any other URL gets a worker (true). False without a URL.
  virtual bool Start();
  // Restarts the worker on the request URL (a redirect that was allowed).
  virtual bool StartThread(bool go);
  // Starts the fetch of a stream opened held (once it may run); false when
  // it could not start (the stream is then done).
  bool StartHeld();

  // The stream's events, in the order a fetch produces them.
  bool OnOpen();
  void OnData(const uint8_t* data, int32_t count);
  void SetTotalLength(int32_t total);
  void OnComplete();
  void OnError();
  // The redirect check on the URL a fetch finally read; false refuses it
  // (the stream failed).
  bool SetFinalUrl(const char* url);
  // A redirect answer's Location: same exact domain restarts the fetch.
  bool OnRedirect(const char* location);
  void FailRefused();
  // Ends the stream without completion or failure: nothing more is
  // delivered or reported, the loader record is let go without an event
  // and the fetch stops (a load refused once its movie is known).
  void Stop();

  // StreamTask
  void HandleMessage(const StreamMessage& message) override;
  void Abort() override { OnError(); }
  const void* TargetClip() const override { return targetSprite_; }
  const void* TargetObject() const override;
  // A stream held for a data-access decision (before its fetch or before
  // its data are used) gets nowhere by itself: it waits for the policy
  // load, a task of its own.
  bool Pending() const override { return !decisionPending_ && !startHeld_; }

  Player* player() const { return player_; }
  UrlStreamClient* client() const { return client_; }
  const UrlString& requestUrl() const { return requestUrl_; }
  const UrlString& currentUrl() const { return currentUrl_; }
  // The URL the fetch finally read (after the redirect check).
  const UrlString& finalUrl() const { return finalUrl_; }
  const uint8_t* postData() const { return postData_; }
  int32_t postLength() const { return postLength_; }
  const char* headerBlock() const { return headerBlock_.Data(); }
  // Whether the header block has custom headers (a second line).
  bool HasCustomHeaders() const;
  const ScriptValue& targetValue() const { return target_; }
  uint32_t flags() const { return flags_; }
  const LoadContext& loadContext() const { return loadContext_; }
  int32_t httpStatus() const { return httpStatus_; }
  // Why the fetch failed, as the platform tells it; empty when it did not say.
  const std::string& failureReason() const { return failureReason_; }
  void SetHttpStatus(int32_t status) { httpStatus_ = status; }
  const char* responseHeaders() const { return responseHeaders_.Data(); }
  const char* nameOverride() const { return nameOverride_.Data(); }
  void* loaderRecord() const { return loaderRecord_; }
  bool loaderStarted() const { return loaderStarted_; }
  bool done() const { return done_; }
  void MarkDone() { done_ = true; }
  // The clip that receives the data (client-managed, null until found).
  void* targetSprite() const { return targetSprite_; }
  void SetTargetSprite(void* sprite) { targetSprite_ = sprite; }
  // Total bytes delivered and the total length the fetch announced (-1 unknown).
  int64_t bytesLoaded() const { return bytesLoaded_; }
  int32_t totalLength() const { return totalLength_; }

 protected:
  ~UrlStream() override;
  // Starts the fetch worker on the request URL.
  bool StartWorker();
  // Reads a local file URL on this thread.
  bool ReadLocalFile();

 private:
  void ReleaseRequest(bool tellClient);
  // The data-access answer for a variables load's final URL.
  void OnAccessDecision(bool allowed);
  bool LocalSandboxOn() const;
  void ReportHttpStatusIfAsked();
  void Notify(LoaderEvent event, const char* errorText);

  Player* player_;
  UrlStreamClient* client_;
  void* targetSprite_ = nullptr;
  UrlString requestUrl_;
  UrlString currentUrl_;
  UrlString finalUrl_;
  uint8_t* postData_ = nullptr;
  int32_t postLength_ = 0;
  StringBuffer headerBlock_;
  ScriptValue target_ = ScriptValue::Undefined();
  GcRoot* targetRoot_ = nullptr;  // keeps target_ (counted) alive while the stream holds it
  uint32_t flags_ = 0;
  bool done_ = false;
  bool redirectPending_ = false;
  LoadContext loadContext_;
  int32_t httpStatus_ = 0;
  std::string failureReason_;
  StringBuffer responseHeaders_;
  void* loaderRecord_ = nullptr;
  bool loaderStarted_ = false;
  StringBuffer nameOverride_;
  int64_t bytesLoaded_ = 0;
  int32_t totalLength_ = -1;
  StringBuffer requesterUrl_;
  // While the access decision is pending, worker messages wait here.
  bool decisionPending_ = false;
  std::vector<StreamMessage> held_;
  bool startHeld_ = false;  // opened held: no fetch yet
};

// Opens and starts a stream for the player (a held request is only
// opened): refuses a file URL when the administrator setting
// LocalFileReadDisable is on; purges the registry; the stream is owned by
// the registry (marked done when Start fails).
// The pointer is valid until the stream is done; keep its id() to find it
// later (StreamRegistry::Acquire).
UrlStream* OpenUrlStream(Player& player, UrlStreamClient* client, const UrlStreamRequest& request);

}  // namespace vxm
