// URL requests of scripts: the queued request record, the player's queue
// (processed on the next frame), and the text rules that build a request's
// URL and post data from a target clip's variables.
#pragma once

#include <cstdint>

#include "net/sandbox_type.h"

namespace vxm {

class GcRoot;
class PlayerCore;
class ScriptObject;
class StringBuffer;
struct SecurityContext;

struct UrlRequest {
  char* url = nullptr;     // MemAlloc texts, owned
  char* window = nullptr;  // the target path or browser window
  // Method in the low bits, 0x20 policy file, 0x40 load into a target, 0x80
  // load variables, 0x100 import library, 0x200 binary body, 0x800/0x1000
  // sounds, 0x2000/0x4000 detached movies, 0x8000 no cache.
  uint32_t flags = 0;
  char* postData = nullptr;
  int32_t postLength = 0;
  char* headerBlock = nullptr;  // content type and custom header lines, or null
  const SecurityContext* security = nullptr;
  // The object the load is for (a LoadVars or XML object, a clip); held
  // for the collector while the request is queued (SetUrlRequestTarget).
  ScriptObject* targetObject = nullptr;
  // The text field or clip whose link was clicked, and whether the request
  // comes from a user's click on a link ("xsfunction:" links need it).
  ScriptObject* linkObject = nullptr;
  bool linkClick = false;
  bool browserWindow = false;  // opens the URL in a browser window
  // The clip loader's listener record of the load (owned; the load takes
  // it over) and how a request that never starts its load lets it go.
  void* loaderRecord = nullptr;
  void (*releaseLoaderRecord)(void* record) = nullptr;
  UrlRequest* next = nullptr;
  GcRoot* objectsRoot = nullptr;  // keeps targetObject and linkObject (both counted)
};

// A request with copies of url and window (null texts become empty); null
// without memory.
UrlRequest* NewUrlRequest(const char* url, const char* window);
void FreeUrlRequest(UrlRequest* request);
// Sets the request's target and link objects, rooted for the collector of
// player; false without memory (nothing is set then).
bool SetUrlRequestObjects(PlayerCore& player, UrlRequest* request, ScriptObject* target, ScriptObject* link);

class UrlRequestQueue {
 public:
  explicit UrlRequestQueue(PlayerCore* owner = nullptr) : owner_(owner) {}
  ~UrlRequestQueue() { Clear(); }
  UrlRequestQueue(const UrlRequestQueue&) = delete;
  UrlRequestQueue& operator=(const UrlRequestQueue&) = delete;

  // Appends. A request with a target object replaces a queued request for
  // the same object in place (the old one is freed) when the running movie
  // is version 8 or later, or its flags are exactly 0x800, 0x1000 or 0x4000.
  void Enqueue(UrlRequest* request);
  // The queued requests in order (the caller frees them); the queue empties.
  UrlRequest* TakeAll();
  // Frees every queued request for the target object.
  void RemoveForTarget(const ScriptObject* target);
  void Clear();
  int count() const;

 private:
  PlayerCore* owner_;
  UrlRequest* head_ = nullptr;
};

// The player's queue, made on first use (null without memory).
UrlRequestQueue* GetUrlRequestQueue(PlayerCore& player);
void DeleteUrlRequestQueue(UrlRequestQueue* queue);

// localWithFile movies send no query or fragment: the URL is cut at its
// first '?' and then at its first '#'. False when nothing is left to request
// (the URL began with '?' or '#').
bool CutLocalFileUrl(char* url);

// A URL that is only a scheme, "://" and a host (no path).
bool IsSchemeAndHostOnly(const char* url);

// The target object's variables as a GET query appended to url ('/' first
// for a bare host), or as POST data (no leading separator) into post.
void AppendGetVariables(PlayerCore& player, StringBuffer* url, ScriptObject* variables, int version,
                        bool useCodePage);
void BuildPostData(PlayerCore& player, StringBuffer* post, ScriptObject* variables, int version,
                   bool useCodePage);

// The request of OpOpenUrlFromStack once its window text is settled: the
// method (flag bits 0-5: 1 GET, 2 POST) adds the target's variables unless
// the sandbox is localWithFile; localWithFile cuts the URL (null: dropped);
// mailto URLs send no post data. variables is the target clip's script
// object (null without a target).
UrlRequest* MakeScriptUrlRequest(PlayerCore& player, const char* url, const char* window, uint8_t flags,
                                 ScriptObject* variables, int variablesVersion, const SecurityContext* security,
                                 bool useCodePage);

// Whether a request goes to a browser window: no target object, a window
// text that is not a level name, and neither a policy-file load (0x20) nor
// a clip-path target (0x40).
bool IsBrowserWindowTarget(const ScriptObject* targetObject, const char* window, uint32_t flags);

// A "mailto" URL (scheme compared ignoring case, after leading blanks and
// control characters).
bool IsMailtoUrl(const char* url);
// Starts with prefix ignoring case.
bool UrlHasPrefix(const char* url, const char* prefix);

}  // namespace vxm
