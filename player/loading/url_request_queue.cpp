/*
 * Holds load requests until the player's frame pass, then decides what becomes of them. A request
 * enters through EnqueueUrlRequest, which takes ownership; ProcessUrlRequests detaches the list
 * and gives the requests one by one to HandleUrlRequest. Script links and browser opens end there.
 * Other loads go through the URL filter when their context has a record, and variable loads with a
 * recorded target context also wait for a data-access decision that takes the request over.
 * AllowScriptUrl and CanAccessMovie are separate checks that do not touch the queue.
 */
#include "player/loading/url_request_queue.h"

#include <cstring>
#include <string>

#include "core/base/cstring_utils.h"
#include "player/script_clips/target_paths.h"
#include "player/actions/url_requests.h"
#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/script/name_paths.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "player/security/access_request.h"
#include "player/security/movie_security.h"
#include "player/security/policy_loader.h"
#include "net/request_filter.h"
#include "player/loading/url_stream.h"
#include "net/security_domains.h"
#include "player/security/security_registry.h"
#include "net/url_string.h"
#include "player/loading/clip_loader_record.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/player_connections.h"
#include "core/script/security_context.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

constexpr const char kScriptLinkPrefix[] = "xsfunction:";

bool IsFileText(const char* url) {
  UrlString parsed;
  parsed.text.SetText(url);
  parsed.Parse();
  return parsed.kind == kUrlFile;
}

bool IsNetworkText(const char* url) {
  SchemeList schemes;
  for (int i = 0; schemes.schemes[i] != nullptr; ++i) {
    if (StartsWithNoCase(url, schemes.schemes[i]) != nullptr) return true;
  }
  return false;
}

// The clip a link object stands for (clip objects only; null otherwise).
TimelineThread* ClipOfObject(ScriptObject* object) {
  return object != nullptr ? static_cast<TimelineThread*>(object->GetDisplayObject()) : nullptr;
}

// "xsfunction:name[,argument]": calls name in the link's clip.
void RunScriptLink(Player& player, UrlRequest* r) {
  if (!r->linkClick) return;  // only a user's click runs a link's script
  // sizeof counts the terminator, so 11 characters are skipped. "xsfunction:go,a,b" gives the name
  // "go" and the single argument "a,b", as only the first comma splits; without a comma the
  // function is called with no argument.
  const char* text = r->url + sizeof kScriptLinkPrefix - 1;
  const char* comma = std::strchr(text, ',');
  std::string name = comma != nullptr ? std::string(text, size_t(comma - text)) : std::string(text);
  TimelineThread* clip = ClipOfObject(r->linkObject);
  if (clip == nullptr) clip = player.levelZero();
  if (clip == nullptr || clip->scriptObject == nullptr || name.empty()) return;
  ScriptValue argument = ScriptValue::Undefined();
  if (comma != nullptr) argument.SetStringCopy(player, comma + 1, player.GetCurrentVersion());
  // Set up before the lookup, so both finding the function and calling it run under the clip's
  // owner rather than the context that was current.
  SecurityScope scope(player, clip->scriptObject->GetSecurityOwner());
  ScriptValue function = ScriptValue::Undefined();
  if (GetMemberByCName(player, clip->scriptObject, name.c_str(), &function, 0, nullptr) == 0) return;
  function = function.LookThrough();
  if (!function.IsObject()) return;
  ScriptValue result = ScriptValue::Undefined();
  player.CallFunction(function.Object(), clip->scriptObject, &argument, comma != nullptr ? 1 : 0, &result);
}

// The context of the request's target: its object's owner, or the clip its
// path names when the running script may reach it.
const SecurityContext* TargetContext(Player& player, UrlRequest* r) {
  if (r->targetObject != nullptr) return r->targetObject->GetSecurityOwner();
  if (r->window == nullptr || r->window[0] == 0) return nullptr;
  // A window name counts as a clip path only with a level prefix or with flag 0x40 set. Otherwise
  // there is no target context, and HandleUrlRequest goes on with the request's own.
  if (ParseLevelPrefix(r->window, false, player.caseSensitive()) < 0 && (r->flags & 0x40) == 0) return nullptr;
  TimelineThread* clip = player.FindClipByPath(r->window);
  if (clip == nullptr) return nullptr;
  ScriptObject* object = clip->scriptObject;
  const SecurityContext* current = player.currentContext;
  const SecurityContext* owner = object != nullptr ? object->GetSecurityOwner() : nullptr;
  const int runningVersion = player.GetCurrentVersion();
  const int clipVersion = clip->movie != nullptr ? clip->movie->version : 0;
  // One passing test is enough, and CanAccessContext is asked last. A version 5 script reaches a
  // version 5 clip on the versions alone; with a version 7 clip it needs the same owner or origin,
  // a movie's root clip, or a grant from CanAccessContext.
  const bool found = current == nullptr || object == nullptr || owner == current ||
                     (owner != nullptr && RecordOf(owner) != nullptr && RecordOf(current) != nullptr &&
                      RecordOf(owner)->origin == RecordOf(current)->origin) ||
                     (runningVersion < 6 && clipVersion < 6) || clip == clip->movie ||
                     CanAccessContext(player, current, owner, true);
  return found ? owner : nullptr;
}

// Starts the load with a load context of the deciding context (whose
// security the stream re-checks at redirects and the movie's look-ahead
// compares with); a started load takes the loader record over.
void StartUrlLoad(Player& player, UrlRequest* r, bool isVariables, const SecurityContext* context) {
  LoadContext load;
  if (RecordOf(context) != nullptr) {
    // (A context that stands for no record is not judged here either.)
    load.context = const_cast<SecurityContext*>(context);
    load.kind = isVariables ? kLoadVariables : kLoadMovie;
    load.requesterUrl = UrlOfContext(context);
  }
  Player::UrlLoadExtras extras;
  extras.headerBlock = r->headerBlock;
  extras.loaderRecord = r->loaderRecord;
  extras.loadContext = &load;
  const int started = player.GetUrl(r->url, r->window, reinterpret_cast<const uint8_t*>(r->postData), r->postLength,
                                    r->targetObject, r->flags, context, extras);
  if (started != 0) r->loaderRecord = nullptr;
}

}  // namespace

const char* UrlOfContext(const SecurityContext* context) {
  const SecurityContextRecord* record = RecordOf(context);
  return record != nullptr && record->url.text.Data() != nullptr ? record->url.text.Data() : "";
}

// LoadVars and XML objects hear "onData" (with undefined) when their load
// is refused.
bool IsDataObject(const ScriptObject* object) {
  return object != nullptr && (object->classCode() == kClassXmlNode || object->classCode() == 25);
}

bool IsRemotingTarget(const ScriptObject* object) {
  return object != nullptr && object->classCode() == kClassRemotingResponse;
}

void CallOnDataUndefined(Player& player, ScriptObject* object) {
  ScriptValue handler = ScriptValue::Undefined();
  if (GetMemberByCName(player, object, "onData", &handler, 0, nullptr) == 0) return;
  handler = handler.LookThrough();
  if (!handler.IsObject()) return;
  ScriptValue argument = ScriptValue::Undefined();
  ScriptValue result = ScriptValue::Undefined();
  player.CallFunction(handler.Object(), object, &argument, 1, &result);
}

// Takes ownership on both outcomes: a refused request is freed here and a queued one belongs to
// the queue, so the caller must not use the pointer afterwards.
bool EnqueueUrlRequest(Player& player, UrlRequest* request) {
  if (request == nullptr) return false;
  if (player.globals() != nullptr && player.globals()->settings.localFileReadDisable != 0) {
    // The rule is tested on the resolved text, because a relative URL such as "a.txt" shows no
    // file scheme until it is resolved.
    char* resolved = player.ResolveLoadUrlText(request->url);
    const bool file = resolved != nullptr && IsFileText(resolved);
    MemFree(resolved);
    if (file) {
      FreeUrlRequest(request);
      return false;
    }
  }
  UrlRequestQueue* queue = GetUrlRequestQueue(player);
  if (queue == nullptr) {
    FreeUrlRequest(request);
    return false;
  }
  queue->Enqueue(request);
  return true;
}

// The URL request queue, then the pending policy-file loads. Requests
// queued while the queue runs wait for the next frame.
void Player::ProcessUrlRequests() {
  if (UrlRequestQueue* queue = urlRequests) {
    UrlRequest* request = queue->TakeAll();
    while (request != nullptr) {
      UrlRequest* next = request->next;
      request->next = nullptr;
      if (HandleUrlRequest(request)) FreeUrlRequest(request);
      request = next;
    }
  }
  if (policyLoader_ != nullptr) policyLoader_->Service();
}

void Player::DiscardUrlRequests() {
  if (urlRequests != nullptr) urlRequests->Clear();
}

// Returns true when the caller is to free the request and false when an access request has taken
// it over.
bool Player::HandleUrlRequest(UrlRequest* r) {
  if (r->url == nullptr || r->url[0] == 0) return true;
  if (StartsWithNoCase(r->url, kScriptLinkPrefix) != nullptr) {
    RunScriptLink(*this, r);
    return true;
  }
  if (r->browserWindow) {
    // A link menu's Open: the system browser gets only what it may.
    char* resolved = ResolveUrlTextIfBased(r->url);
    if (resolved != nullptr && resolved[0] != 0 && IsBrowserUrlAllowed(resolved)) {
      OpenUrlInBrowser(resolved, r->window, nullptr, 0, 0, 0);
    }
    MemFree(resolved);
    return true;
  }
  const bool isVariables = (r->flags & 0x80) != 0;
  const SecurityContext* targetContext = TargetContext(*this, r);
  UrlString resolved;
  // resolved serves the filter and the access decision; the load itself starts from r->url in
  // StartUrlLoad. Below version 6, or with no base URL, the text is judged as written.
  if (GetCurrentVersion() < 6 || baseUrl() == nullptr) {
    resolved.text.SetText(r->url);
    resolved.Parse();
  } else {
    char* text = ResolveUrlText(r->url);
    resolved.text.SetText(text != nullptr ? text : r->url);
    resolved.Parse();
    MemFree(text);
  }
  // Contexts bound to the registry's records are judged; a context that
  // stands for no record (a movie whose URL was never given) is not.
  if (RecordOf(r->security) != nullptr && !UrlHasPrefix(r->url, "VXCommand:")) {
    const bool aimedAtWindow = IsBrowserWindowTarget(r->targetObject, r->window, r->flags);
    const UrlFilterAnswer answer =
        vxm::IsUrlRequestAllowed(r->url, resolved, r->security->sandboxType, aimedAtWindow, r->flags);
    if (answer.warn) {
      if (SecurityRegistry* registry = securityRegistry()) {
        registry->WarnLocalSecurity(UrlOfContext(r->security), resolved.SecurityHost().Data(), false,
                                    r->security->version, 0);
      }
    }
    if (!answer.allowed) {
      // The request ends at this point, so its listeners are told here: data objects through
      // onData, a clip loader through its record, which is cleared once reported. Returning true
      // leaves the freeing to ProcessUrlRequests.
      if (IsDataObject(r->targetObject)) CallOnDataUndefined(*this, r->targetObject);
      if (r->loaderRecord != nullptr) {
        ReportIllegalRequest(*this, static_cast<ClipLoaderRecord*>(r->loaderRecord));
        r->loaderRecord = nullptr;
      }
      return true;
    }
  }
  if (isVariables && RecordOf(targetContext) != nullptr) {
    // The data-access decision takes the request over.
    const SecurityContextRecord* record = RecordOf(targetContext);
    const int32_t mode = 2 - ((record != nullptr ? record->UsesExactDomain() : targetContext->exactDomains) ? 1 : 0);
    const char* target = resolved.text.Data() != nullptr ? resolved.text.Data() : r->url;
    // The decision callback and releaseOwned both hold r as a plain pointer, so r has to live
    // until releaseOwned frees it. An approved load runs under the target's context, not the
    // request's own.
    auto* access = new AccessRequest(
        this, targetContext,
        [r](AccessRequest& a, bool allowed) {
          Player& player = *a.player();
          if (allowed) {
            SecurityScope scope(player, const_cast<SecurityContext*>(a.context()));
            StartUrlLoad(player, r, true, a.context());
          } else if (IsDataObject(r->targetObject)) {
            CallOnDataUndefined(player, r->targetObject);
          } else if (IsRemotingTarget(r->targetObject) && player.connections() != nullptr) {
            player.connections()->OnRemotingRefused(r->targetObject);
          }
        },
        UrlOfContext(targetContext), target, mode, true, false);
    access->releaseOwned = [r] { FreeUrlRequest(r); };
    // From this call on r belongs to the access request and may be freed with it, so r must not be
    // touched below.
    CheckDataAccess(access, policyLoader());
    return false;  // freed with the access request
  }
  if (isVariables) {
    if (r->security != nullptr) StartUrlLoad(*this, r, true, r->security);
    return true;
  }
  StartUrlLoad(*this, r, false, targetContext != nullptr ? targetContext : r->security);
  return true;
}

bool AllowScriptUrl(Player& player, const SecurityContext* context, int32_t mode) {
  // Mode 2 refuses before the sandbox is looked at, so even a locally trusted movie gets no access
  // with it. With the other modes such a movie is allowed at once.
  if (mode == 2) return false;
  const bool always = mode == 1;
  const int32_t sandbox = context != nullptr ? int32_t(context->sandboxType) : int32_t(kSandboxRemote);
  if (sandbox == kSandboxLocalTrusted) return true;
  SecurityRegistry* registry = player.securityRegistry();
  const char* movieUrl = UrlOfContext(context);
  const int version = context != nullptr ? context->version : 0;
  int none = 1;
  const char* page = nullptr;
  // none is 1 without a page and 0 with one. Any other value is refused below, like a missing page
  // text or registry, so an unclear answer counts as a refusal.
  player.GetPageUrl(&none, &page);
  if (none == 1) {
    // No embedding page (the standalone player).
    if (sandbox != kSandboxLocalWithFile) return true;
    if (registry != nullptr) registry->WarnLocalSecurity(movieUrl, "<unknown>", false, version, 0);
    return false;
  }
  if (none != 0 || page == nullptr || registry == nullptr) return false;
  UrlString pageUrl;
  pageUrl.text.SetText(page);
  pageUrl.Parse();
  const SecurityContextRecord* pageContext = registry->ContextForUrlPlaceholder(pageUrl);
  if (pageContext == nullptr) return false;
  // A movie whose URL is exactly the page's passes here, whatever the two sandboxes are and
  // without mode 1 being needed.
  if (std::strcmp(movieUrl, page) == 0) return true;
  const int32_t pageSandbox = pageContext->SandboxType();
  if (sandbox == kSandboxRemote && pageSandbox == kSandboxRemote) {
    if (always) return true;
    if (!IsNetworkText(movieUrl) || !IsNetworkText(page)) return false;
    // The https test goes one way: an http movie in an https page is refused, while an https movie
    // in an http page goes on to the domain comparison.
    if (StartsWithNoCase(page, "https:") != nullptr && StartsWithNoCase(movieUrl, "https:") == nullptr) return false;
    SchemeList schemes;
    return SameSecurityDomain(schemes, movieUrl, page, true);
  }
  // Rows: the movie's sandbox; columns: the page's. 'Y' allow, 'N' refuse,
  // 'W' refuse with a warning. A localWithNetwork page allows nothing.
  char cell = 'N';
  // Tested first, so a trusted local page decides by mode alone. Otherwise a localWithFile movie
  // in a remote page gives 'W', and a remote movie in a localWithFile page gives 'W' with mode 1
  // and 'N' with mode 0.
  if (pageSandbox == kSandboxLocalTrusted) {
    cell = always ? 'Y' : 'N';
  } else if (sandbox == kSandboxLocalWithFile && (pageSandbox == kSandboxLocalWithFile || pageSandbox == kSandboxRemote)) {
    cell = 'W';
  } else if (sandbox == kSandboxRemote && pageSandbox == kSandboxLocalWithFile) {
    cell = always ? 'W' : 'N';
  }
  if (cell == 'W') {
    if (sandbox == kSandboxLocalWithFile) {
      const bool localPage = pageSandbox != kSandboxRemote;
      registry->WarnLocalSecurity(movieUrl, localPage ? page : pageUrl.SecurityHost().Data(), localPage, version, 0);
    } else {
      UrlString movie;
      movie.text.SetText(movieUrl);
      movie.Parse();
      // The roles are swapped here: the page is the local side that the warning is about, so its
      // URL and version come first and the remote movie is named by its host.
      registry->WarnLocalSecurity(page, movie.SecurityHost().Data(), false, pageContext->version, version);
    }
  }
  return cell == 'Y';
}

bool CanAccessMovie(Player& player, ScriptObject* object, int mode) {
  if (mode == 2) return true;
  TimelineThread* clip = ClipOfObject(object);
  // A missing clip or movie gives version 0, which counts as below 6. A version 5 script may touch
  // such an object at once, while a version 7 clip sends it on to the later tests.
  const int clipVersion = clip != nullptr && clip->movie != nullptr ? clip->movie->version : 0;
  if (player.GetCurrentVersion() < 6 && (object == nullptr || clipVersion < 6)) return true;
  if (object == nullptr) return true;
  if (mode == 0 && clip != nullptr && clip == clip->movie) return true;
  if (player.currentContext == nullptr) return true;
  return CanAccessContext(player, player.currentContext, object->GetSecurityOwner(), true);
}

}  // namespace vxm
