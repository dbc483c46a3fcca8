/*
 * Answers data-access requests from the policy file of the target's host. CheckAccess looks up an
 * entry by its default policy URL; the first request for a URL starts a stream, and
 * PolicyStreamClient gathers the bytes and reports to OnPolicyLoaded. That parses the text and
 * settles the waiting requests through Decide, while a request for an entry already loaded is
 * settled at once. Entries are kept as long as the loader, so a failed fetch is remembered as a
 * denial too.
 */
#include "net/policy_loader.h"

#include <cstring>

#include "core/cstring_utils.h"
#include "net/access_request.h"
#include "net/security_domains.h"
#include "net/url_stream.h"
#include "player/player.h"
#include "player/player_globals.h"

namespace vxm {

constexpr size_t kMaxPolicyBytes = 1 << 20;

// Collects one policy file's bytes for the loader.
class PolicyStreamClient : public UrlStreamClient {
 public:
  PolicyStreamClient(PolicyLoader* loader, std::string url) : loader_(loader), url_(std::move(url)) {}
  bool CheckStreamOpen(UrlStream&) override { return true; }
  void DeliverStreamData(UrlStream& stream, const uint8_t* data, int32_t count) override {
    // Tested before the append, so the body never grows past 1 MiB and a chunk that would cross
    // the limit is not stored even in part.
    if (body_.size() + size_t(count) > kMaxPolicyBytes) {
      tooLong_ = true;
      stream.OnError();
      return;
    }
    body_.append(reinterpret_cast<const char*>(data), size_t(count));
  }
  void SetStreamLength(UrlStream&, int32_t) override {}
  // Once tooLong_ is set, even a normal completion counts as failed, so a truncated body is never
  // parsed.
  void CompleteStream(UrlStream& stream) override { Finish(stream, !tooLong_); }
  void FailStream(UrlStream& stream) override { Finish(stream, false); }
  void ResolveTargetSprite(UrlStream& stream) override { stream.SetTargetSprite(this); }
  void Detach() { loader_ = nullptr; }
  uint32_t streamId = 0;

 private:
  // Reports at most once: loader_ is cleared before the call, so a second completion or failure
  // returns at the first line, as it does after Detach.
  void Finish(UrlStream& stream, bool ok) {
    if (loader_ == nullptr) return;
    PolicyLoader* loader = loader_;
    loader_ = nullptr;
    loader->OnPolicyLoaded(url_, stream.finalUrl().text.Data() != nullptr ? stream.finalUrl().text.Data() : "", ok,
                           body_);
  }
  PolicyLoader* loader_;
  std::string url_;
  std::string body_;
  bool tooLong_ = false;
};


PolicyLoader::PolicyLoader(Player* player) : player_(player) {}

PolicyLoader::~PolicyLoader() {
  // A fetch still running ends now, reporting to nobody.
  StreamRegistry* registry =
      player_ != nullptr && player_->globals() != nullptr ? player_->globals()->streams : nullptr;
  // Detach must come before OnError, or a failure reported from there would reach a loader that is
  // being destroyed. A streamId of 0 means no stream was recorded for the client.
  for (auto& client : clients_) {
    client->Detach();
    if (registry == nullptr || client->streamId == 0) continue;
    if (StreamTask* task = registry->Acquire(client->streamId)) {
      static_cast<UrlStream*>(task)->OnError();
      task->Release();
    }
  }
  for (auto& entry : entries_) {
    for (AccessRequest* r : entry->waiting) r->Drop();
    entry->waiting.clear();
  }
}

// Each test can only deny. A request that asks for both access and headers needs a matching entry
// of both kinds, besides a usable policy and a target inside its scope.
bool PolicyLoader::Decide(const Entry& entry, const AccessRequest& r) const {
  if (!entry.usable || entry.policy == nullptr) return false;
  // The requester's exact domain; a local requester is known by no name.
  std::string requester = "*";
  SchemeList schemes;
  UrlString requesterUrl;
  requesterUrl.text.SetText(r.requesterUrl());
  requesterUrl.Parse();
  if (requesterUrl.kind == kUrlHttp || requesterUrl.kind == kUrlFtp) {
    StringBuffer domain(r.requesterUrl());
    GetSecurityDomainOfUrl(schemes, &domain, true);
    requester = domain.Data();
  }
  // True only for an https target asked for by a requester that is not https; an http requester
  // reading an http target is not insecure in this sense.
  const bool insecure = StartsWithNoCase(r.targetUrl(), "https:") != nullptr &&
                        StartsWithNoCase(r.requesterUrl(), "https:") == nullptr;
  StringBuffer plain, scope;
  // The scope comes from the URL that was asked for, not from the one a redirect led to.
  RemoveDefaultPort(entry.url.c_str(), &plain);
  PolicyScopeOf(plain.Data(), &scope);
  if (!PolicyScopeCovers(scope.Data(), r.targetUrl())) return false;
  if (r.checkAccess() && !entry.policy->Allows(kPolicyAccess, requester.c_str(), insecure, nullptr, -1)) return false;
  if (r.checkHeaders() && !entry.policy->Allows(kPolicyHeaders, requester.c_str(), insecure, &r.headerNames, -1)) {
    return false;
  }
  return true;
}

// The raw request pointer is kept in the entry until it is settled or dropped, so a waiting
// request must stay alive until then.
void PolicyLoader::CheckAccess(AccessRequest* r) {
  if (r->socket || player_ == nullptr) {
    r->Settle(false);  // socket policies come with the socket layer
    return;
  }
  StringBuffer url;
  DefaultPolicyUrl(r->targetUrl(), &url);
  for (auto& entry : entries_) {
    if (entry->url != url.Data()) continue;
    if (entry->loaded) {
      r->Settle(Decide(*entry, *r));
    } else {
      entry->waiting.push_back(r);
    }
    return;
  }
  // The entry is listed, with its request waiting, before the stream is opened, because
  // OnPolicyLoaded finds it by URL. raw stays valid when entries_ grows, since the vector moves
  // only the owning pointers.
  auto entry = std::make_unique<Entry>();
  entry->url = url.Data();
  entry->waiting.push_back(r);
  Entry* raw = entry.get();
  entries_.push_back(std::move(entry));
  auto client = std::make_unique<PolicyStreamClient>(this, raw->url);
  PolicyStreamClient* clientRaw = client.get();
  clients_.push_back(std::move(client));
  UrlStreamRequest request;
  request.url = raw->url.c_str();
  request.flags = kRequestPolicyFile;
  ++fetches_;
  UrlStream* stream = OpenUrlStream(*player_, clientRaw, request);
  if (stream == nullptr) {
    // Takes the normal failure path: the waiting request is denied and the entry is marked loaded,
    // so the next request does not fetch again.
    OnPolicyLoaded(raw->url, "", false, "");
    return;
  }
  // The destructor looks the stream up by this id.
  clientRaw->streamId = stream->id();
}

void PolicyLoader::OnPolicyLoaded(const std::string& policyUrl, const std::string& finalUrl, bool ok,
                                  const std::string& body) {
  for (auto& entry : entries_) {
    // An entry takes only its first result; a later report for the same URL changes nothing.
    if (entry->url != policyUrl || entry->loaded) continue;
    entry->loaded = true;
    SchemeList schemes;
    // A policy reached through a redirect to another domain is unusable.
    const bool sameDomain = finalUrl.empty() || SameDomainUrls(schemes, finalUrl.c_str(), policyUrl.c_str(), true);
    // The policy keeps a pointer to entry->meta, which has a fixed place because each Entry is a
    // heap object of its own.
    entry->policy = std::make_unique<PolicyFile>(finalUrl.empty() ? policyUrl.c_str() : finalUrl.c_str(), false, 0,
                                                 true, &entry->meta);
    // Parse runs only for a complete body from the same domain; otherwise usable stays false and
    // Decide denies.
    entry->usable = ok && sameDomain && entry->policy->Parse(body.data(), body.size());
    std::vector<AccessRequest*> waiting;
    waiting.swap(entry->waiting);
    for (AccessRequest* r : waiting) r->Settle(Decide(*entry, *r));
    return;
  }
}

}  // namespace vxm
