/*
 * Builds, owns and queues URL requests. MakeScriptUrlRequest first adds variables to the URL or
 * the post buffer, then copies the texts into a record and applies the sandbox and mailto rules to
 * that copy. The queue is a singly linked list through UrlRequest::next and owns what it holds
 * until TakeAll hands the chain over. Records come from MemAlloc and hold counted objects, so they
 * must be released through FreeUrlRequest.
 */
#include "player/actions/url_requests.h"

#include <cstddef>
#include <cstring>

#include "core/base/cstring_utils.h"
#include "core/memory/gc_root.h"
#include "core/memory/mem_alloc.h"
#include "core/script/name_paths.h"
#include "core/script/script_object.h"
#include "core/base/string_buffer.h"
#include "player/player_core.h"
#include "core/script/security_context.h"

namespace vxm {

UrlRequest* NewUrlRequest(const char* url, const char* window) {
  // MemAlloc gives raw memory, so the defaults are assigned before a copy can fail: FreeUrlRequest
  // reads the pointer fields of a half-filled record too.
  auto* request = static_cast<UrlRequest*>(MemAlloc(sizeof(UrlRequest)));
  if (request == nullptr) return nullptr;
  *request = UrlRequest{};
  request->url = StrDup(url != nullptr ? url : "");
  request->window = StrDup(window != nullptr ? window : "");
  if (request->url == nullptr || request->window == nullptr) {
    FreeUrlRequest(request);
    return nullptr;
  }
  return request;
}

// Frees this one record and does not follow next. Whoever takes over loaderRecord must clear the
// field first, or the record is released here as well.
void FreeUrlRequest(UrlRequest* request) {
  if (request == nullptr) return;
  if (request->loaderRecord != nullptr && request->releaseLoaderRecord != nullptr) {
    request->releaseLoaderRecord(request->loaderRecord);
  }
  if (request->targetObject != nullptr) request->targetObject->Release();
  if (request->linkObject != nullptr) request->linkObject->Release();
  delete request->objectsRoot;
  MemFree(request->url);
  MemFree(request->window);
  MemFree(request->postData);
  MemFree(request->headerBlock);
  MemFree(request);
}

// The root is made before anything changes, so a failure leaves the old objects in place. It
// covers the addresses of the two fields, which means the request must not be moved in memory;
// later calls reuse the root and change only the pointers.
bool SetUrlRequestObjects(PlayerCore& player, UrlRequest* request, ScriptObject* target, ScriptObject* link) {
  if (request == nullptr) return false;
  if (request->objectsRoot == nullptr && (target != nullptr || link != nullptr)) {
    // The two object words sit next to each other: one range keeps both.
    static_assert(offsetof(UrlRequest, linkObject) == offsetof(UrlRequest, targetObject) + sizeof(ScriptObject*));
    request->objectsRoot = new GcRoot(player.collector(), &request->targetObject, 2 * sizeof(ScriptObject*));
    if (request->objectsRoot == nullptr) return false;
  }
  // The root keeps them for the collector, their counts for the reap.
  if (target != nullptr) target->AddRef();
  // The new objects are counted before the old ones are released; otherwise setting the same
  // object again could drop its last count.
  if (link != nullptr) link->AddRef();
  if (request->targetObject != nullptr) request->targetObject->Release();
  if (request->linkObject != nullptr) request->linkObject->Release();
  request->targetObject = target;
  request->linkObject = link;
  return true;
}

// Takes ownership of the request, which must not be in a queue already because next is
// overwritten.
void UrlRequestQueue::Enqueue(UrlRequest* request) {
  if (request == nullptr) return;
  request->next = nullptr;
  const uint32_t flags = request->flags;
  // The flags are compared as a whole, not bit by bit: below version 8 a request with 0x800
  // replaces an older one, while 0x8800 is appended. Without a target object a request is always
  // appended.
  const bool replaces = request->targetObject != nullptr &&
                        ((owner_ != nullptr && owner_->GetCurrentVersion() >= 8) || flags == 0x800 ||
                         flags == 0x1000 || flags == 0x4000);
  UrlRequest** link = &head_;
  while (*link != nullptr) {
    UrlRequest* queued = *link;
    if (replaces && queued->targetObject == request->targetObject) {
      // The new request takes over the old one's place and successor, so the order of the others
      // does not change.
      request->next = queued->next;
      *link = request;
      FreeUrlRequest(queued);
      return;
    }
    link = &queued->next;
  }
  *link = request;
}

// The caller gets the chain through next and must read next before freeing a request.
UrlRequest* UrlRequestQueue::TakeAll() {
  UrlRequest* all = head_;
  head_ = nullptr;
  return all;
}

void UrlRequestQueue::RemoveForTarget(const ScriptObject* target) {
  if (target == nullptr) return;
  UrlRequest** link = &head_;
  while (*link != nullptr) {
    UrlRequest* queued = *link;
    // After a removal link stays where it is and already points at the following request, so
    // neighbouring matches are caught too.
    if (queued->targetObject == target) {
      *link = queued->next;
      FreeUrlRequest(queued);
    } else {
      link = &queued->next;
    }
  }
}

void UrlRequestQueue::Clear() {
  while (head_ != nullptr) {
    UrlRequest* next = head_->next;
    FreeUrlRequest(head_);
    head_ = next;
  }
}

int UrlRequestQueue::count() const {
  int n = 0;
  for (const UrlRequest* r = head_; r != nullptr; r = r->next) ++n;
  return n;
}

UrlRequestQueue* GetUrlRequestQueue(PlayerCore& player) {
  if (player.urlRequests == nullptr) {
    // The queue is constructed in MemAlloc memory, so it must end through DeleteUrlRequestQueue
    // and not through delete.
    void* memory = MemAlloc(sizeof(UrlRequestQueue));
    if (memory != nullptr) player.urlRequests = new (memory) UrlRequestQueue(&player);
  }
  return player.urlRequests;
}

// The player's urlRequests pointer is not reset here; the caller has to see to that if the player
// lives on.
void DeleteUrlRequestQueue(UrlRequestQueue* queue) {
  if (queue == nullptr) return;
  queue->~UrlRequestQueue();
  MemFree(queue);
}

// Cuts in place: both "a.txt?x=1#y" and "a.txt#y?x=1" end as "a.txt".
bool CutLocalFileUrl(char* url) {
  if (url[0] == '?' || url[0] == '#') return false;
  if (char* query = std::strchr(url, '?')) *query = 0;
  if (char* fragment = std::strchr(url, '#')) *fragment = 0;
  return true;
}

bool IsSchemeAndHostOnly(const char* url) {
  const char* separator = std::strstr(url, "://");
  if (separator == nullptr || separator == url) return false;
  for (const char* p = url; p < separator; ++p) {
    if (!IsAsciiLetter(*p) && *p != '+' && *p != '-' && *p != '.' && !(*p >= '0' && *p <= '9')) return false;
  }
  const char* host = separator + 3;
  return host[0] != 0 && std::strpbrk(host, "/?#") == nullptr;
}

void AppendGetVariables(PlayerCore& player, StringBuffer* url, ScriptObject* variables, int version,
                        bool useCodePage) {
  if (variables == nullptr) return;
  if (IsSchemeAndHostOnly(url->Data() != nullptr ? url->Data() : "")) url->AppendChar('/');
  url->AppendUrlVariables(player, variables, version, false, useCodePage);
}

void BuildPostData(PlayerCore& player, StringBuffer* post, ScriptObject* variables, int version,
                   bool useCodePage) {
  post->SetText("");
  if (variables == nullptr) return;
  StringBuffer pairs("");
  pairs.AppendUrlVariables(player, variables, version, true, useCodePage);
  // The first pair comes with a separator: post data starts without one.
  const char* text = pairs.Data();
  if (text != nullptr && text[0] != 0) post->SetText(text + 1);
}

bool IsMailtoUrl(const char* url) {
  // Read as unsigned so that bytes from 0x80 up are not negative and skipped as blanks.
  const auto* p = reinterpret_cast<const unsigned char*>(url);
  while (*p != 0 && *p <= ' ') ++p;
  return StartsWithNoCase(reinterpret_cast<const char*>(p), "mailto:") != nullptr;
}

UrlRequest* MakeScriptUrlRequest(PlayerCore& player, const char* url, const char* window, uint8_t flags,
                                 ScriptObject* variables, int variablesVersion, const SecurityContext* security,
                                 bool useCodePage) {
  const bool localWithFile = security != nullptr && security->sandboxType == kSandboxLocalWithFile;
  // The low six bits are compared as one number: 0x81 gives 1 and sends by GET, while 0x21 gives
  // 33 and sends no variables.
  const int method = flags & 0x3F;
  StringBuffer fullUrl(url);
  StringBuffer post;
  if (!localWithFile && variables != nullptr) {
    if (method == 1) AppendGetVariables(player, &fullUrl, variables, variablesVersion, useCodePage);
    if (method == 2) BuildPostData(player, &post, variables, variablesVersion, useCodePage);
  }
  UrlRequest* request = NewUrlRequest(fullUrl.Data(), window);
  if (request == nullptr) return nullptr;
  request->flags = flags;
  request->security = security;
  // The cut works on the request's own copy, so the caller's URL stays whole.
  if (localWithFile && !CutLocalFileUrl(request->url)) {
    FreeUrlRequest(request);
    return nullptr;
  }
  if (post.Length() != 0 && !IsMailtoUrl(request->url)) {
    request->postData = StrDup(post.Data());
    // If the copy fails the length stays 0 and the request goes out without a body.
    request->postLength = request->postData != nullptr ? static_cast<int32_t>(post.Length()) : 0;
  }
  return request;
}

bool IsBrowserWindowTarget(const ScriptObject* targetObject, const char* window, uint32_t flags) {
  // 0x60 tests both excluded loads at once: 0x42 leaves 0x40, so it is no browser window.
  if (targetObject != nullptr || (flags & 0x60) != 0) return false;
  return ParseLevelPrefix(window != nullptr ? window : "", false, false) < 0;
}

bool UrlHasPrefix(const char* url, const char* prefix) { return StartsWithNoCase(url, prefix) != nullptr; }

}  // namespace vxm
