/*
 * Decides whether a movie may read data from a URL. A request carries the two URLs, the security
 * context and a continuation, and it ends by being settled once, which reports the answer and
 * deletes it. CheckDataAccess settles what the sandbox and the URLs alone can decide and hands the
 * rest to the policy loader. LegacyDomainQuestion answers from a player setting or parks the
 * request on its security domain while a question is open, so an answer may come long after the
 * call.
 */
#include "player/security/access_request.h"

#include <cstring>

#include "core/base/cstring_utils.h"
#include "player/actions/url_requests.h"
#include "core/memory/mem_alloc.h"
#include "net/policy_file.h"
#include "player/security/movie_security.h"
#include "player/security/policy_loader.h"
#include "player/security/security_registry.h"
#include "net/security_domains.h"
#include "net/url_string.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "core/script/security_context.h"

namespace vxm {

namespace {

bool IsHttps(const char* text) { return StartsWithNoCase(text, "https:") != nullptr; }

bool StartsWithListedScheme(const char* text) {
  SchemeList schemes;
  // The scheme list ends with a null entry.
  for (int i = 0; schemes.schemes[i] != nullptr; ++i) {
    if (StartsWithNoCase(text, schemes.schemes[i]) != nullptr) return true;
  }
  return false;
}

}  // namespace

AccessRequest::AccessRequest(Player* player, const SecurityContext* context, Continuation continuation,
                             const char* requesterUrl, const char* targetUrl, int32_t mode, bool checkAccess,
                             bool checkHeaders)
    : player_(player),
      context_(context),
      continuation_(std::move(continuation)),
      mode_(mode),
      checkAccess_(checkAccess),
      checkHeaders_(checkHeaders) {
  // Null is stored as empty text, and default ports are removed so that they play no part in later
  // comparisons.
  RemoveDefaultPort(requesterUrl != nullptr ? requesterUrl : "", &requesterUrl_);
  RemoveDefaultPort(targetUrl != nullptr ? targetUrl : "", &targetUrl_);
}

void AccessRequest::SetTargetUrl(const char* url) { RemoveDefaultPort(url != nullptr ? url : "", &targetUrl_); }

// The request must come from new, and no caller may touch it afterwards. The continuation runs
// before the delete, so it can still read the request; while the player is being destroyed or
// closed it is not called at all.
void AccessRequest::Settle(bool allowed) {
  const bool shuttingDown = player_ != nullptr && (player_->destroying || player_->closing);
  if (!shuttingDown && continuation_) continuation_(*this, allowed);
  delete this;
}

void CheckDataAccess(AccessRequest* r, PolicyLoader* policies) {
  if (r == nullptr) return;
  const SecurityContext* context = r->context();
  // A request without a context is treated as coming from the remote sandbox.
  const int32_t sandbox = context != nullptr ? int32_t(context->sandboxType) : int32_t(kSandboxRemote);
  if ((context != nullptr && context->system) || sandbox == kSandboxLocalWithFile || sandbox == kSandboxLocalTrusted) {
    r->Settle(true);
    return;
  }
  // No colon means no scheme, so the URL is relative and is made absolute before the tests below
  // look at its scheme.
  if (std::strchr(r->targetUrl(), ':') == nullptr && r->player() != nullptr) {
    // Old movies outside the local-with-network sandbox resolve as scripts
    // do; the others as loads do.
    UrlString resolved;
    if (context != nullptr && context->version < 8 && sandbox != kSandboxLocalWithNetwork) {
      r->player()->ResolveUrl(&resolved, r->targetUrl());
    } else {
      r->player()->ResolveLoadUrl(&resolved, r->targetUrl());
    }
    if (resolved.text.Data() != nullptr) r->SetTargetUrl(resolved.text.Data());
    if (std::strchr(r->targetUrl(), ':') == nullptr) {
      r->Settle(true);  // still relative: the movie's own place
      return;
    }
  }
  UrlString target;
  target.text.SetText(r->targetUrl());
  target.Parse();
  const bool localNetworkFile = sandbox == kSandboxLocalWithNetwork && target.kind == kUrlFile;
  // What is neither a listed scheme nor a file asked for by the local-with-network sandbox must
  // parse as a socket URL, or it is refused.
  if (!StartsWithListedScheme(r->targetUrl()) && !localNetworkFile) {
    if (!ParseSocketUrl(r->targetUrl(), nullptr, nullptr)) {
      r->Settle(false);
      return;
    }
    r->socket = true;
  }
  if (sandbox != kSandboxLocalWithNetwork && !r->socket) {
    // An https target asked for from a requester without https is not granted on domain alone and
    // goes on to the policy check. Superdomain mode lifts this and also compares domains less
    // exactly.
    const bool httpsFromHttp = r->mode() != kAccessSuperdomain && IsHttps(r->targetUrl()) && !IsHttps(r->requesterUrl());
    SchemeList schemes;
    if (!httpsFromHttp && SameSecurityDomain(schemes, r->requesterUrl(), r->targetUrl(), r->mode() != kAccessSuperdomain)) {
      r->Settle(true);
      return;
    }
  }
  if (sandbox == kSandboxLocalWithNetwork && localNetworkFile && !r->socket) {
    r->Settle(true);
    return;
  }
  // Without a loader no policy can grant access, so the answer is no.
  if (policies == nullptr) {
    r->Settle(false);
    return;
  }
  policies->CheckAccess(r);
}

namespace {

// A URL that yields no domain text gives an empty string.
std::string ExactDomainOf(const char* url) {
  SchemeList schemes;
  StringBuffer domain(url);
  GetSecurityDomainOfUrl(schemes, &domain, true);
  return domain.Data() != nullptr ? domain.Data() : "";
}

}  // namespace

namespace {
// One asker serves the whole process; installing another replaces it.
CrossDomainAsker g_crossDomainAsker = nullptr;
}  // namespace

void InstallCrossDomainAsker(CrossDomainAsker asker) { g_crossDomainAsker = asker; }

void LegacyDomainQuestion(AccessRequest* r) {
  if (r == nullptr) return;
  Player* player = r->player();
  if (player != nullptr && (player->destroying || player->closing)) {
    // During shutdown the request is dropped, not settled, and no question is raised.
    r->Drop();
    return;
  }
  const SecurityContext* context = r->context();
  const int32_t sandbox = context != nullptr ? int32_t(context->sandboxType) : int32_t(kSandboxRemote);
  const int32_t setting =
      player != nullptr && player->globals() != nullptr ? player->globals()->settings.legacyDomainMatching : 0;
  SchemeList schemes;
  // The question arises only when the domains match under the looser comparison. Setting 2 refuses
  // outright and 3 allows outright; other values lead to the prompt.
  const bool applies = sandbox != kSandboxLocalWithNetwork && r->mode() == kAccessExactLegacy && !r->address.empty() &&
                       SameSecurityDomain(schemes, r->requesterUrl(), r->targetUrl(), false) && setting != 2;
  if (!applies) {
    r->Settle(false);
    return;
  }
  if (setting == 3) {
    r->Settle(true);
    return;
  }
  SecurityContextRecord* record = RecordOf(context);
  SecurityDomain* domain = record != nullptr ? record->Domain(0) : nullptr;
  SecurityRegistry* registry = player != nullptr ? player->securityRegistry() : nullptr;
  if (domain == nullptr || registry == nullptr) {
    r->Settle(false);
    return;
  }
  // The state is kept per domain, so one question covers its later requests: 0 is not asked yet, 1
  // is waiting for the answer, 3 is allowed, and other values refuse.
  switch (domain->promptState) {
    case 0: {
      if (!registry->askLegacyQuestion && g_crossDomainAsker == nullptr) {
        r->Settle(false);  // nobody to ask
        return;
      }
      // Queued and marked before asking, so that an asker that answers at once finds the request
      // waiting, and another request arriving meanwhile joins the list instead of asking again.
      domain->waiting.push_back(r);
      domain->promptState = 1;
      std::string requester = ExactDomainOf(r->requesterUrl());
      std::string target = ExactDomainOf(r->targetUrl());
      // The schemes are put in front when they are the difference that matters; without them the
      // two names could read the same.
      if (IsHttps(r->targetUrl()) && !IsHttps(r->requesterUrl())) {
        target = "https:" + target;
        char* scheme = GetUrlScheme(r->requesterUrl());
        requester = std::string(scheme != nullptr ? scheme : "http:") + requester;
        MemFree(scheme);
      }
      // The registry's own asker takes precedence over the installed one. player is not null in
      // the other branch, because registry was obtained from it.
      if (registry->askLegacyQuestion) {
        registry->askLegacyQuestion(domain, requester, target);
      } else {
        g_crossDomainAsker(*player, domain, requester, target);
      }
      return;
    }
    case 1:
      domain->waiting.push_back(r);
      return;
    case 3:
      r->Settle(true);
      return;
    default:
      r->Settle(false);
      return;
  }
}

}  // namespace vxm
