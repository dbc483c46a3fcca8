/*
 * Decides whether a movie may read data from a URL and reports the answer through the request's
 * continuation. CheckDataAccess tries the cheap answers first, from the sandbox, the form of the
 * URL and the domains, and leaves the rest to the policy loader. Each path either settles the
 * request or hands it to the loader, never both, because settling deletes it.
 */
#include "net/access_request.h"

#include <cstring>

#include "core/cstring_utils.h"
#include "core/interpreter/url_requests.h"
#include "core/mem_alloc.h"
#include "net/policy_file.h"
#include "net/policy_loader.h"
#include "net/security_domains.h"
#include "net/url_string.h"
#include "player/player.h"
#include "player/security_context.h"

namespace vxm {

namespace {

bool IsHttps(const char* text) { return StartsWithNoCase(text, "https:") != nullptr; }

bool StartsWithListedScheme(const char* text) {
  // The list ends with a null entry, which stops the loop.
  SchemeList schemes;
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
  // A null URL is treated as empty text, here and in SetTargetUrl.
  RemoveDefaultPort(requesterUrl != nullptr ? requesterUrl : "", &requesterUrl_);
  RemoveDefaultPort(targetUrl != nullptr ? targetUrl : "", &targetUrl_);
}

void AccessRequest::SetTargetUrl(const char* url) { RemoveDefaultPort(url != nullptr ? url : "", &targetUrl_); }

void AccessRequest::Settle(bool allowed) {
  // While the player is being torn down the continuation is dropped without a call, but the
  // request is still deleted.
  const bool shuttingDown = player_ != nullptr && (player_->destroying || player_->closing);
  if (!shuttingDown && continuation_) continuation_(*this, allowed);
  // The request must come from new, and a caller may not touch it after Settle; that is why each
  // call below is followed by a return.
  delete this;
}

void CheckDataAccess(AccessRequest* r, PolicyLoader* policies) {
  if (r == nullptr) return;
  const SecurityContext* context = r->context();
  // A request without a context is judged as a remote one.
  const int32_t sandbox = context != nullptr ? int32_t(context->sandboxType) : int32_t(kSandboxRemote);
  if ((context != nullptr && context->system) || sandbox == kSandboxLocalWithFile || sandbox == kSandboxLocalTrusted) {
    r->Settle(true);
    return;
  }
  if (std::strchr(r->targetUrl(), ':') == nullptr && r->player() != nullptr) {
    char* resolved = r->player()->ResolveUrl(r->targetUrl());
    if (resolved != nullptr) r->SetTargetUrl(resolved);
    MemFree(resolved);
    if (std::strchr(r->targetUrl(), ':') == nullptr) {
      r->Settle(true);  // still relative: the movie's own place
      return;
    }
  }
  // The URL is fetched again here, since resolving may have replaced it.
  UrlString target;
  target.text.SetText(r->targetUrl());
  target.Parse();
  const bool localNetworkFile = sandbox == kSandboxLocalWithNetwork && target.kind == kUrlFile;
  if (!StartsWithListedScheme(r->targetUrl()) && !localNetworkFile) {
    if (!ParseSocketUrl(r->targetUrl(), nullptr, nullptr)) {
      r->Settle(false);
      return;
    }
    // A socket target skips the same-domain shortcut below, so even the movie's own host goes to
    // the policy loader.
    r->socket = true;
  }
  if (sandbox != kSandboxLocalWithNetwork && !r->socket) {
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
  // With no loader to ask, the answer is a refusal.
  if (policies == nullptr) {
    r->Settle(false);
    return;
  }
  // The loader has the request from here on, so nothing may use r after this call.
  policies->CheckAccess(r);
}

}  // namespace vxm
