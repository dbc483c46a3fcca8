/*
 * Decides data access requests by the policy files of the target's host and loads those files over
 * HTTP or socket connections. CheckAccess settles a request at once or parks it on a policy record
 * that is not finished; when that record completes, RecheckWaiting runs the request through
 * CheckAccess again from the top. New records are only queued: Service, which must be called
 * repeatedly, starts their loads, times out implicit socket policies and releases rechecks.
 * Results arrive in OnHttpPolicyLoaded and OnSocketPolicyLoaded, which also update the meta-policy
 * in the shared domain record, and that meta-policy decides which other files count.
 */
#include "player/security/policy_loader.h"

#include <cstring>

#include "core/base/cstring_utils.h"
#include "player/actions/url_requests.h"
#include "player/security/access_request.h"
#include "net/request_filter.h"
#include "net/security_domains.h"
#include "player/security/security_registry.h"
#include "player/security/socket_policy_connection.h"
#include "player/loading/url_stream.h"
#include "platform/system/clock.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "core/script/security_context.h"

namespace vxm {

namespace {

// The limit is 1,048,576 bytes: a body of exactly that size is still accepted, one byte more fails
// the load.
constexpr size_t kMaxPolicyBytes = 1 << 20;
// Times are kept to 31 bits and differences are masked the same way, so a wrap does no harm: start
// 0x7FFFFFFF and now 5 give an elapsed time of 6.
constexpr uint32_t kClockMask = 0x7FFFFFFFu;

// Record URLs and the URLs compared with them go through this, so that an address written with and
// without its default port finds the same record.
std::string WithoutDefaultPort(const std::string& url) {
  StringBuffer out;
  RemoveDefaultPort(url.c_str(), &out);
  return out.Data() != nullptr ? out.Data() : "";
}

bool SameTextNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && StrEqualNoCase(a.c_str(), b.c_str());
}

bool IsHttpOrHttps(const std::string& url) {
  return StartsWithNoCase(url.c_str(), "http:") != nullptr || StartsWithNoCase(url.c_str(), "https:") != nullptr;
}

bool StartsWithNetworkScheme(const char* url) {
  SchemeList schemes;
  for (int i = 0; schemes.schemes[i] != nullptr; ++i) {
    if (StartsWithNoCase(url, schemes.schemes[i]) != nullptr) return true;
  }
  return false;
}

std::string DefaultPolicyUrlOf(const std::string& url) {
  StringBuffer out;
  DefaultPolicyUrl(url.c_str(), &out);
  return out.Data() != nullptr ? out.Data() : "";
}

std::string ScopeOf(const std::string& url) {
  StringBuffer out;
  PolicyScopeOf(url.c_str(), &out);
  return out.Data() != nullptr ? out.Data() : "";
}

// The value of a response header (the first line of that name, ignoring
// case); false when there is none.
bool FindHeader(const char* headers, const char* name, std::string* value) {
  // A line matches only if the colon follows the name directly. Blanks around the value are
  // trimmed, so "Content-Type:  text/xml " yields "text/xml"; a header present without a value
  // yields true and an empty string.
  const size_t nameLength = std::strlen(name);
  for (const char* line = headers; line != nullptr && *line != 0;) {
    const char* end = line + std::strcspn(line, "\r\n");
    if (size_t(end - line) > nameLength && line[nameLength] == ':' &&
        StartsWithNoCase(line, name) != nullptr) {
      const char* v = line + nameLength + 1;
      while (v < end && (*v == ' ' || *v == '\t')) ++v;
      const char* e = end;
      while (e > v && (e[-1] == ' ' || e[-1] == '\t')) --e;
      value->assign(v, size_t(e - v));
      return true;
    }
    line = end;
    while (*line == '\r' || *line == '\n') ++line;
  }
  return false;
}

// Content types a policy file may be served with.
bool IsPolicyContentType(const std::string& type) {
  // Parameters are cut off first: "text/xml; charset=utf-8" is tested as "text/xml" and passes
  // through the "text/" prefix.
  std::string base = type.substr(0, type.find(';'));
  while (!base.empty() && (base.back() == ' ' || base.back() == '\t')) base.pop_back();
  return StartsWithNoCase(base.c_str(), "text/") != nullptr || StrEqualNoCase(base.c_str(), "application/xml") ||
         StrEqualNoCase(base.c_str(), "application/xhtml+xml");
}

// Stricter than IsPolicyContentType: "text/xml" passes there but not here. The answer picks the
// default meta-policy and enforces kMetaByContentType.
bool IsPolicyFileContentType(const std::string& type) {
  std::string base = type.substr(0, type.find(';'));
  while (!base.empty() && (base.back() == ' ' || base.back() == '\t')) base.pop_back();
  return StrEqualNoCase(base.c_str(), "text/x-cross-domain-policy") ||
         StrEqualNoCase(base.c_str(), "text/cross-domain-policy");
}

// The path of an http URL is exactly "/qmr/ident" (ignoring case).
bool IsIdentPath(const std::string& target) {
  if (StartsWithNoCase(target.c_str(), "http://") == nullptr) return false;
  const size_t slash = target.find('/', 7);
  if (slash == std::string::npos) return false;
  std::string path = target.substr(slash);
  path = path.substr(0, path.find_first_of("?#"));
  return StrEqualNoCase(path.c_str(), "/qmr/ident");
}

bool LastSegmentIsCrossdomain(const std::string& url) {
  // Query and fragment go first, so a slash inside them cannot be taken for the last path
  // separator.
  std::string path = url.substr(0, url.find_first_of("?#"));
  const size_t slash = path.rfind('/');
  return slash != std::string::npos && StrEqualNoCase(path.c_str() + slash, "/crossdomain.xml");
}

}  // namespace

// Collects one HTTP policy file's bytes for the loader.
class PolicyStreamClient : public UrlStreamClient {
 public:
  PolicyStreamClient(PolicyLoader* loader, std::string url) : loader_(loader), url_(std::move(url)) {}
  bool CheckStreamOpen(UrlStream&) override { return true; }
  void DeliverStreamData(UrlStream& stream, const uint8_t* data, int32_t count) override {
    if (body_.size() + size_t(count) > kMaxPolicyBytes) {
      tooLong_ = true;
      stream.OnError();
      return;
    }
    body_.append(reinterpret_cast<const char*>(data), size_t(count));
  }
  void SetStreamLength(UrlStream&, int32_t) override {}
  void CompleteStream(UrlStream& stream) override { Finish(stream, !tooLong_); }
  void FailStream(UrlStream& stream) override { Finish(stream, false); }
  void ResolveTargetSprite(UrlStream& stream) override { stream.SetTargetSprite(this); }
  // After this the stream may still call the client, but Finish returns without touching the
  // loader.
  void Detach() { loader_ = nullptr; }
  uint32_t streamId = 0;

 private:
  // loader_ is cleared before the report, so each client reports at most once. A load failed for
  // its length may be completed or failed again by the stream; the second call does nothing.
  void Finish(UrlStream& stream, bool ok) {
    if (loader_ == nullptr) return;
    PolicyLoader* loader = loader_;
    loader_ = nullptr;
    const char* finalUrl = stream.finalUrl().text.Data();
    const char* headers = stream.responseHeaders();
    loader->OnHttpPolicyLoaded(url_, finalUrl != nullptr ? finalUrl : "", ok, body_,
                               headers != nullptr && headers[0] != 0 ? headers : nullptr);
  }
  PolicyLoader* loader_;
  std::string url_;
  std::string body_;
  bool tooLong_ = false;
};

PolicyLoader::PolicyLoader(Player* player) : player_(player) {}

// Tears down in a fixed order. Clients are detached before their streams are failed, so no
// callback reaches the half-destroyed loader. Waiting requests are dropped without an answer.
// Domain records are still dereferenced here to clear their masterPolicy, so they must outlive the
// loader.
PolicyLoader::~PolicyLoader() {
  StreamRegistry* registry =
      player_ != nullptr && player_->globals() != nullptr ? player_->globals()->streams : nullptr;
  for (auto& client : clients_) {
    client->Detach();
    if (registry == nullptr || client->streamId == 0) continue;
    if (StreamTask* task = registry->Acquire(client->streamId)) {
      static_cast<UrlStream*>(task)->OnError();
      task->Release();
    }
  }
  for (auto& policy : policies_) {
    if (policy->connection != nullptr) policy->connection->Stop();
    policy->connection = nullptr;
    for (AccessRequest* r : policy->waiting) r->Drop();
    policy->waiting.clear();
    if (policy->domain != nullptr && policy->domain->masterPolicy == policy.get()) policy->domain->masterPolicy = nullptr;
  }
}

// Entry points test this first: once the player is closing, no request is answered and no load is
// started.
bool PolicyLoader::ShuttingDown() const {
  return player_ == nullptr || player_->destroying || player_->closing;
}

// Records are appended in order of creation, so walking backwards gives newest first, the order
// CheckAccess uses as well.
std::vector<const PolicyRecord*> PolicyLoader::policies() const {
  std::vector<const PolicyRecord*> out;
  for (auto it = policies_.rbegin(); it != policies_.rend(); ++it) out.push_back(it->get());
  return out;
}

PolicyRecord* PolicyLoader::Push(std::unique_ptr<PolicyRecord> policy) {
  PolicyRecord* raw = policy.get();
  policies_.push_back(std::move(policy));
  return raw;
}

PolicyRecord* PolicyLoader::NewHttpPolicy(const std::string& url, SecurityDomain* domain, bool explicitFile) {
  auto p = std::make_unique<PolicyRecord>();
  p->domain = domain;
  p->url = WithoutDefaultPort(url);
  p->scope = ScopeOf(p->url);
  // A file is the master when its URL is the default policy URL of its own host. The first master
  // made for a domain keeps the domain's masterPolicy slot.
  p->master = SameTextNoCase(p->url, DefaultPolicyUrlOf(p->url));
  p->explicitFile = explicitFile;
  if (p->master && domain != nullptr && domain->masterPolicy == nullptr) domain->masterPolicy = p.get();
  return Push(std::move(p));
}

PolicyRecord* PolicyLoader::NewSocketPolicy(const std::string& host, const std::string& address, int32_t port,
                                            SecurityDomain* domain, bool explicitFile) {
  auto p = std::make_unique<PolicyRecord>();
  p->domain = domain;
  p->socket = true;
  p->host = host;
  p->address = address;
  p->port = port;
  p->url = "xmlsocket://" + host + ":" + std::to_string(port);
  p->finalUrl = p->url;
  p->scope = "xmlsocket://" + host;
  p->master = port == kMasterSocketPort;
  p->explicitFile = explicitFile;
  // Only policies nobody named are implicit, and only these get a start time and can time out in
  // Service.
  p->implicit = !explicitFile;
  return Push(std::move(p));
}

bool PolicyLoader::NamedSocketPolicy(const std::string& host, int32_t port) const {
  for (const SocketPolicyUrl& named : socketUrls_) {
    if (SameTextNoCase(named.host, host) && named.port == port) return true;
  }
  return false;
}

// A record whose address is still empty matches any address, because its peer is not known until
// OnSocketConnected. Superseded records are passed over. Null is returned only when a new record
// is needed and there is no domain to attach it to.
PolicyRecord* PolicyLoader::FindOrCreateSocketMaster(const std::string& host, const std::string& address,
                                                     SecurityDomain* domain) {
  for (auto it = policies_.rbegin(); it != policies_.rend(); ++it) {
    PolicyRecord* p = it->get();
    if (!p->socket || p->port != kMasterSocketPort || p->state == kPolicySuperseded) continue;
    if (!SameTextNoCase(p->host, host)) continue;
    if (p->address.empty() || p->address == address) return p;
  }
  if (domain == nullptr) return nullptr;
  return NewSocketPolicy(host, address, kMasterSocketPort, domain, NamedSocketPolicy(host, kMasterSocketPort));
}

// Forgets failures that never reached a peer, so the next lookup makes a new record and tries
// again. Records with waiters or a connection are kept, since requests or the connection still
// depend on them.
void PolicyLoader::DestroyFailedSocketPolicies(const std::string& host) {
  for (auto it = policies_.begin(); it != policies_.end();) {
    PolicyRecord* p = it->get();
    if (p->socket && p->state == kPolicyFailed && p->address.empty() && SameTextNoCase(p->host, host) &&
        p->waiting.empty() && p->connection == nullptr) {
      it = policies_.erase(it);
    } else {
      ++it;
    }
  }
}

void PolicyLoader::Wait(PolicyRecord* policy, AccessRequest* r) { policy->waiting.push_back(r); }

bool PolicyLoader::Covers(const PolicyRecord& p, const std::string& target, bool socketRequest,
                          const std::string& socketHost) const {
  if (p.socket) {
    // A socket policy speaks for its own host only (not for every host
    // whose name merely starts with it).
    return socketRequest && SameTextNoCase(p.host, socketHost);
  }
  // An empty scope covers nothing.
  return !p.scope.empty() && PolicyScopeCovers(p.scope.c_str(), target.c_str());
}

// Runs once for a new request and again each time a record it waited on completes, so each pass
// must work from the current state of the records. On every path the request is settled, dropped,
// parked on one record or passed to LegacyDomainQuestion; after that r must not be touched here,
// as settling and dropping delete it.
void PolicyLoader::CheckAccess(AccessRequest* r) {
  if (r == nullptr) return;
  if (ShuttingDown()) {
    r->Drop();
    return;
  }
  // Read and cleared straight away, so a request that comes back from waiting does not discard
  // failed socket policies a second time.
  const bool firstTry = r->firstTry;
  r->firstTry = false;
  // 1. Custom headers to check, but none named.
  if (r->checkHeaders() && r->headerNames.empty()) {
    r->Settle(false);
    return;
  }
  // 2. Who asks.
  const SecurityContext* context = r->context();
  std::string requesterDomain = "*";
  // A local-with-network requester asks as "*" and not under a domain; a null context takes the
  // domain branch.
  if (context == nullptr || context->sandboxType != kSandboxLocalWithNetwork) {
    SchemeList schemes;
    StringBuffer domain(r->requesterUrl());
    GetSecurityDomainOfUrl(schemes, &domain, true);
    requesterDomain = domain.Data() != nullptr ? domain.Data() : "";
  }
  const bool requesterInsecure = StartsWithNoCase(r->requesterUrl(), "https:") == nullptr;
  // 3. The target.
  const std::string target = r->targetUrl();
  std::string socketHost;
  int32_t socketPort = 0;
  const bool socketRequest = ParseSocketUrl(target.c_str(), &socketHost, &socketPort);
  if (socketRequest) {
    r->socket = true;
    r->port = socketPort;
  }
  // 4. The target's domain record.
  SecurityRegistry* registry = player_->securityRegistry();
  // Sockets are looked up by bare host, everything else by the whole target URL.
  SecurityDomain* domain = registry == nullptr ? nullptr
                           : registry->FindDomainByName(socketRequest ? socketHost.c_str() : target.c_str());
  if (domain == nullptr) {
    r->Settle(false);
    return;
  }
  std::string defaultUrl;
  if (socketRequest) {
    // 5. Socket requests: the address, the host's master policy first,
    // then the policies loadPolicyFile named for the host.
    if (r->address.empty() && r->addressState == 0 && !domain->socketAddress.empty()) {
      r->address = domain->socketAddress;
      r->addressState = 2;
    }
    // Only a new request whose address the connection itself resolved triggers a fresh attempt; a
    // request that returns from waiting must find the failure, or it would wait on new masters
    // again and again.
    if (firstTry && r->addressState == 1) DestroyFailedSocketPolicies(socketHost);
    PolicyRecord* master = FindOrCreateSocketMaster(socketHost, r->address, domain);
    if (master == nullptr) {
      r->Settle(false);
      return;
    }
    // Nothing else is examined until the master is finished, because its file can set the domain's
    // socketMeta, which the steps below read.
    if (master->state == kPolicyNew || master->state == kPolicyLoading || master->state == kPolicyRecheck) {
      Wait(master, r);
      return;
    }
    for (const SocketPolicyUrl& named : socketUrls_) {
      if (!SameTextNoCase(named.host, socketHost)) continue;
      bool exists = false;
      for (auto& p : policies_) {
        if (p->socket && SameTextNoCase(p->host, socketHost) && p->address == r->address && p->port == named.port) {
          exists = true;
        }
      }
      if (exists) continue;
      PolicyRecord* p = NewSocketPolicy(socketHost, r->address, named.port, domain, true);
      // Named files count only under kMetaAll. Marked unusable here, the record is never
      // connected, since Service starts kPolicyNew records only.
      if (master->domain == nullptr || master->domain->socketMeta.value != kMetaAll) p->state = kPolicyUnusable;
    }
    defaultUrl = target;
  } else {
    defaultUrl = WithoutDefaultPort(DefaultPolicyUrlOf(target));
  }
  // 6. Every policy file, newest first.
  bool defaultSeen = false;
  bool usableFound = false;
  // A check that was not asked for counts as passed from the start. The two flags then add up over
  // the files, so access may come from one file and the header permission from another.
  bool accessPassed = !r->checkAccess();
  bool headersPassed = !r->checkHeaders();
  PolicyRecord* pending = nullptr;
  for (auto it = policies_.rbegin(); it != policies_.rend(); ++it) {
    PolicyRecord* p = it->get();
    // The same host at another address is a different peer: its policy neither decides this
    // request nor counts as the default having been seen.
    if (socketRequest && p->socket && !p->address.empty() && p->address != r->address) continue;
    // Tested before coverage and state, so a default file that failed or was redirected still
    // counts as seen and is not requested again by step 8.
    if (SameTextNoCase(p->url, defaultUrl) || SameTextNoCase(p->finalUrl, defaultUrl)) defaultSeen = true;
    if (!Covers(*p, target, socketRequest, socketHost)) continue;
    // A file served without a content type ends up unusable but keeps its parsed contents, and
    // they are honoured for this one path only.
    const bool usable = (p->state == kPolicyUsable ||
                         (p->state == kPolicyUnusable && p->noContentType && IsIdentPath(target))) &&
                        p->file != nullptr;
    if (usable) {
      usableFound = true;
      if (!accessPassed) {
        // The port takes part only when a socket policy judges a socket request; HTTP files are
        // asked with -1.
        accessPassed = p->socket && socketRequest
                           ? p->file->Allows(kPolicyAccess, requesterDomain.c_str(), requesterInsecure, nullptr,
                                             socketPort)
                           : p->file->Allows(kPolicyAccess, requesterDomain.c_str(), requesterInsecure, nullptr, -1);
      }
      if (!headersPassed) {
        headersPassed =
            p->file->Allows(kPolicyHeaders, requesterDomain.c_str(), requesterInsecure, &r->headerNames, -1);
      }
      if (accessPassed && headersPassed) {
        r->Settle(true);
        return;
      }
    }
    // One unfinished record is enough to wait on, whichever it is: the whole walk is repeated when
    // it completes. Because the walk goes on after noting it, an older file that already allows
    // the request still settles it without waiting.
    if (p->state == kPolicyNew || p->state == kPolicyLoading || p->state == kPolicyRecheck) pending = p;
  }
  // 7. A covering file still loading.
  if (pending != nullptr) {
    Wait(pending, r);
    return;
  }
  // 8. The default policy has not been asked for yet.
  if (!defaultSeen) {
    // The record is only created and waited on here; Service starts its load. With kMetaNone no
    // default file is fetched at all.
    if (!socketRequest && domain->httpMeta.value != kMetaNone) {
      Wait(NewHttpPolicy(defaultUrl, domain, false), r);
      return;
    }
    // Tries a policy on the requested port itself. It is made as not explicit, so a server that
    // never answers is given up after implicitTimeoutMs_.
    if (socketRequest && domain->socketMeta.value == kMetaAll) {
      Wait(NewSocketPolicy(socketHost, r->address, socketPort, domain, false), r);
      return;
    }
  }
  // 9.-11.
  if (socketRequest && (r->address.empty() || (socketPort >= 1024 && socketHost == requesterDomain))) {
    r->Settle(false);
    return;
  }
  // A usable file that covers the target but grants nothing is a final no; the legacy question is
  // left for targets without any usable policy.
  if (usableFound) {
    r->Settle(false);
    return;
  }
  LegacyDomainQuestion(r);
}

// Only registers the file; nothing is reported back to the caller, and a refused or repeated URL
// is silently ignored. Socket URLs are merely remembered, and CheckAccess turns them into records
// when a request for that host comes.
void PolicyLoader::LoadPolicyFile(const char* url, const SecurityContext* context) {
  if (url == nullptr || url[0] == 0 || ShuttingDown()) return;
  std::string host;
  int32_t port = 0;
  if (StartsWithNoCase(url, "xmlsocket://") != nullptr) {
    if (!ParseSocketUrl(url, &host, &port)) return;
    for (const SocketPolicyUrl& named : socketUrls_) {
      if (SameTextNoCase(named.host, host)) return;
    }
    socketUrls_.push_back({url, host, port});
    return;
  }
  const std::string plain = WithoutDefaultPort(url);
  // Both URLs are compared, so naming a file by the address an earlier load was redirected to adds
  // no second record.
  for (auto& p : policies_) {
    if (SameTextNoCase(p->url, plain) || SameTextNoCase(p->finalUrl, plain)) return;
  }
  if (!StartsWithNetworkScheme(plain.c_str())) return;
  UrlString resolved;
  resolved.text.SetText(plain.c_str());
  resolved.Parse();
  // Without a context the request is judged as coming from the remote sandbox.
  const int32_t sandbox = context != nullptr ? int32_t(context->sandboxType) : int32_t(kSandboxRemote);
  if (!IsUrlRequestAllowed(plain.c_str(), resolved, sandbox, false, kRequestVariables).allowed) return;
  SecurityRegistry* registry = player_->securityRegistry();
  SecurityDomain* domain = registry != nullptr ? registry->FindDomainByName(plain.c_str()) : nullptr;
  if (domain == nullptr) return;
  NewHttpPolicy(plain, domain, true);
}

void PolicyLoader::StartLoad(PolicyRecord* p) {
  if (!p->socket) {
    auto client = std::make_unique<PolicyStreamClient>(this, p->url);
    PolicyStreamClient* raw = client.get();
    // The stream is given a raw pointer, so the client stays in clients_ until the loader itself
    // goes, even after its load is finished.
    clients_.push_back(std::move(client));
    UrlStreamRequest request;
    request.url = p->url.c_str();
    request.flags = kRequestPolicyFile;
    ++fetches_;
    UrlStream* stream = OpenUrlStream(*player_, raw, request);
    // With no stream there will be no callback, so the failure is reported from here. This can
    // complete the record and re-check its waiters before StartLoad returns.
    if (stream == nullptr) {
      raw->Detach();
      OnHttpPolicyLoaded(p->url, "", false, "", nullptr);
      return;
    }
    raw->streamId = stream->id();
    return;
  }
  StreamRegistry* registry = player_->globals() != nullptr ? player_->globals()->streams : nullptr;
  // A master may be connected on a different port than the one it is recorded under; lookups keep
  // using p->port.
  const int32_t port = p->master ? masterConnectPort_ : p->port;
  if (p->implicit) p->startTime = timeGetTime() & kClockMask;
  // The slot is taken before the connection starts and given back if none results. Otherwise
  // ConnectionEnded or the timeout in Service returns it.
  ++connections_;
  p->connection = SocketPolicyConnection::Start(registry, player_, this, p, p->host, p->address, port);
  if (p->connection == nullptr) {
    --connections_;
    OnSocketPolicyLoaded(p, false, nullptr);
  }
}

void PolicyLoader::Service() {
  if (ShuttingDown()) return;
  // Loads and re-checks may add policies: walk by index over a snapshot.
  std::vector<PolicyRecord*> snapshot;
  for (auto& p : policies_) snapshot.push_back(p.get());
  const uint32_t now = timeGetTime() & kClockMask;
  for (PolicyRecord* p : snapshot) {
    bool alive = false;
    // Re-checks during this walk can erase failed socket records, so each snapshot pointer is
    // compared with the live list before it is dereferenced.
    for (auto& q : policies_) alive = alive || q.get() == p;
    if (!alive) continue;
    if (p->state == kPolicyNew) {
      // With all connection slots taken the record stays kPolicyNew and is tried again on the next
      // call.
      if (p->socket && connections_ >= kMaxSocketConnections) continue;
      // The state must change before the load starts: a load that fails at once reports
      // synchronously, and OnHttpPolicyLoaded accepts only records in kPolicyLoading.
      p->state = kPolicyLoading;
      StartLoad(p);
    } else if (p->state == kPolicyLoading && p->socket && p->implicit && !p->timedOut &&
               ((now - p->startTime) & kClockMask) >= implicitTimeoutMs_) {
      // The flag makes OnSocketPolicyLoaded choose kPolicyFailed over kPolicyUnusable. Clearing
      // the connection along with the count keeps a later ConnectionEnded from giving the slot
      // back twice.
      p->timedOut = true;
      if (p->connection != nullptr) {
        p->connection->Stop();
        p->connection = nullptr;
        --connections_;
      }
      OnSocketPolicyLoaded(p, false, nullptr);
    } else if (p->state == kPolicyRecheck) {
      // Set before the re-check, because CheckAccess treats kPolicyRecheck as unfinished and would
      // park the same requests again.
      p->state = kPolicyUsable;
      RecheckWaiting(p);
    }
  }
}

void PolicyLoader::RecheckWaiting(PolicyRecord* policy) {
  if (policy == nullptr) return;
  std::vector<AccessRequest*> waiting;
  // The list is taken out first, since CheckAccess may queue a request on this very record while
  // the loop runs. The record is not used after the swap, so it may even be erased meanwhile.
  waiting.swap(policy->waiting);
  for (AccessRequest* r : waiting) CheckAccess(r);
}

// Runs its work only for the first peer of a record made without an address. The peer is passed to
// the waiting requests, because CheckAccess skips socket policies whose address differs from the
// request's.
void PolicyLoader::OnSocketConnected(PolicyRecord* p, const char* peer) {
  if (p == nullptr || peer == nullptr || peer[0] == 0) return;
  if (p->address.empty()) {
    p->address = peer;
    for (AccessRequest* r : p->waiting) {
      r->address = peer;
      r->addressState = 3;
    }
    // A meta-policy belongs to the peer that declared it, so a changed address resets it to
    // undecided.
    if (p->domain != nullptr && p->domain->socketAddress != peer) {
      p->domain->socketAddress = peer;
      p->domain->socketMeta = MetaPolicy{};
    }
    for (auto& q : policies_) {
      if (q.get() != p && q->socket && SameTextNoCase(q->host, p->host) && q->port == p->port &&
          q->address == p->address && q->state != kPolicySuperseded) {
        // Two records may turn out to be the same host, port and address once the name is
        // resolved. This one gives way, and its waiters move to the other when the load ends.
        p->state = kPolicySuperseded;
        break;
      }
    }
  }
}

void PolicyLoader::ConnectionEnded(PolicyRecord* p) {
  if (p == nullptr || p->connection == nullptr) return;
  p->connection = nullptr;
  --connections_;
}

void PolicyLoader::OnSocketPolicyLoaded(PolicyRecord* p, bool ok, const char* text) {
  if (p == nullptr || ShuttingDown()) return;
  if (p->state == kPolicySuperseded) {
    RecheckWaiting(p);  // its waiters find the policy that replaced it
    return;
  }
  if (ok && text != nullptr) {
    MetaPolicy* meta = p->domain != nullptr ? &p->domain->socketMeta : nullptr;
    p->file = std::make_unique<PolicyFile>(p->url.c_str(), true, p->port, p->master, meta);
    const bool parsed = p->file->Parse(text, std::strlen(text));
    // source 0 means nothing has set the meta-policy so far; for sockets the default is then
    // kMetaAll.
    if (meta != nullptr && meta->source == 0) {
      meta->value = kMetaAll;
      meta->source = kMetaFromDefault;
    }
    if (p->master && meta != nullptr && meta->value == kMetaNone) {
      p->state = kPolicyUnusable;
    } else {
      p->state = parsed ? kPolicyUsable : kPolicyUnusable;
    }
  } else {
    // Failed and unusable differ later: only failed records without an address can be removed by
    // DestroyFailedSocketPolicies and so be tried afresh.
    p->state = p->timedOut ? kPolicyFailed : (p->error != kPolicyNoError ? kPolicyUnusable : kPolicyFailed);
  }
  if (p->state == kPolicyUsable) {
    // The answer is held until the next Service call. Requests arriving in between still see an
    // unfinished policy and queue with the others.
    p->state = kPolicyRecheck;
    return;
  }
  RecheckWaiting(p);
}

// The parse result is ignored and the caller marks the record unusable; what remains is any
// meta-policy the file declared and p->file, which CheckAccess may still consult.
void PolicyLoader::ParseForSiteControl(PolicyRecord* p, const std::string& text) {
  MetaPolicy* meta = p->domain != nullptr ? &p->domain->httpMeta : nullptr;
  p->file = std::make_unique<PolicyFile>(p->finalUrl.empty() ? p->url.c_str() : p->finalUrl.c_str(), false, 0,
                                         p->master, meta);
  p->file->Parse(text.data(), text.size());
}

void PolicyLoader::OnHttpPolicyLoaded(const std::string& requestedUrl, const std::string& finalUrlText, bool ok,
                                      const std::string& text, const char* headers) {
  if (ShuttingDown()) return;
  const std::string requested = WithoutDefaultPort(requestedUrl);
  const std::string finalUrl = finalUrlText.empty() ? requested : WithoutDefaultPort(finalUrlText);
  PolicyRecord* p = nullptr;
  for (auto& q : policies_) {
    // Matching on kPolicyLoading makes a late or repeated report for a finished record fall
    // through without effect.
    if (!q->socket && q->url == requested && q->state == kPolicyLoading) p = q.get();
  }
  if (p == nullptr) return;
  const bool wasMaster = p->master;
  if (!ok) {
    p->state = kPolicyFailed;
    if (p->noContentType) {
      ParseForSiteControl(p, text);
      p->state = kPolicyUnusable;
    }
    CompleteHttp(p);
    return;
  }
  // After a redirect the file speaks for the place it came from, so master and scope are worked
  // out again from the final URL. wasMaster remembers the role it was requested in.
  p->finalUrl = finalUrl;
  p->master = SameTextNoCase(finalUrl, DefaultPolicyUrlOf(finalUrl));
  p->scope = ScopeOf(finalUrl);
  SchemeList schemes;
  const bool sameDomain = SameSecurityDomain(schemes, finalUrl.c_str(), requested.c_str(), true);
  bool collision = false;
  for (auto& q : policies_) {
    // Superseded records are left out, so of several files with one address the surviving record
    // does not collide with those that already gave way.
    if (q.get() == p || q->socket || q->state == kPolicySuperseded) continue;
    if (SameTextNoCase(q->url, requested) || SameTextNoCase(q->url, finalUrl) ||
        SameTextNoCase(q->finalUrl, requested) || SameTextNoCase(q->finalUrl, finalUrl)) {
      collision = true;
    }
  }
  bool contentTypeOk = true;
  bool noneThisResponse = false;
  if (IsHttpOrHttps(finalUrl)) {
    // Without any headers there is no content type to judge, so contentTypeOk stays true and the
    // domain gets kMetaAll with a source that records why.
    if (headers == nullptr) {
      noHeaders_ = true;
      if (p->domain != nullptr) p->domain->httpMeta = MetaPolicy{kMetaAll, kMetaFromNoHeaders};
    } else {
      std::string type;
      if (FindHeader(headers, "Content-Type", &type)) {
        p->contentType = type;
        contentTypeOk = IsPolicyContentType(type);
      } else {
        contentTypeOk = false;
        p->noContentType = true;
      }
      std::string meta;
      if ((FindHeader(headers, "X-Permitted-Cross-Domain-Policies", &meta) ||
           FindHeader(headers, "Permitted-Cross-Domain-Policies", &meta)) &&
          p->domain != nullptr) {
        ApplyMetaPolicyHeader(meta.c_str(), &p->domain->httpMeta, &noneThisResponse);
      }
    }
  }
  // A response without a content type ends as kPolicyUnusable whatever state was passed in, even
  // kPolicySuperseded.
  auto unusable = [&](int32_t state) {
    p->state = state;
    if (p->noContentType) {
      ParseForSiteControl(p, text);
      p->state = kPolicyUnusable;
    }
    CompleteHttp(p);
  };
  // The order sets the resulting state: a redirect out of the domain is unusable even if it also
  // collides, and a collision is superseded even if its content type is wrong.
  if (!sameDomain) return unusable(kPolicyUnusable);
  if (collision) return unusable(kPolicySuperseded);
  if (noneThisResponse || !contentTypeOk) return unusable(kPolicyUnusable);
  MetaPolicy* meta = p->domain != nullptr ? &p->domain->httpMeta : nullptr;
  p->file = std::make_unique<PolicyFile>(finalUrl.c_str(), false, 0, p->master, meta);
  if (!p->file->Parse(text.data(), text.size())) {
    p->state = kPolicyUnusable;
    CompleteHttp(p);
    return;
  }
  p->state = kPolicyUsable;
  // The file can be finished at once if the meta-policy is already known, if it is or was
  // requested as the master, or if there is no domain record. A master waiting for itself would
  // never complete.
  if ((meta != nullptr && meta->source != 0) || p->master || wasMaster || p->domain == nullptr) {
    CompleteHttp(p);
    return;
  }
  // A policy that is not the master waits for the master's meta-policy.
  PolicyRecord* master = p->domain->masterPolicy;
  if (master == nullptr) master = NewHttpPolicy(DefaultPolicyUrlOf(finalUrl), p->domain, false);
  // A master that is already finished will not run its chained list again, so waiting on it would
  // leave this file stuck.
  if (master->state == kPolicyFailed || master->state == kPolicyUnusable || master->state == kPolicySuperseded ||
      master->state == kPolicyUsable) {
    CompleteHttp(p);
    return;
  }
  // Put back to loading so that CheckAccess treats the parsed file as pending and not as a grant.
  // CompleteHttp on the master restores kPolicyUsable, whether the master loaded or failed.
  p->state = kPolicyLoading;
  master->chained.push_back(p);
}

void PolicyLoader::CompleteHttp(PolicyRecord* p) {
  MetaPolicy* meta = p->domain != nullptr ? &p->domain->httpMeta : nullptr;
  if (p->state == kPolicyUsable && meta != nullptr) {
    // An undecided meta-policy is fixed by the first usable file to complete: served as
    // "text/x-cross-domain-policy" it sets kMetaByContentType, served as "text/xml" it sets
    // kMetaAll.
    if (meta->source == 0) {
      *meta = IsPolicyFileContentType(p->contentType) ? MetaPolicy{kMetaByContentType, kMetaFromDefaultByContentType}
                                                      : MetaPolicy{kMetaAll, kMetaFromDefault};
    }
    switch (meta->value) {
      case kMetaAll: break;
      case kMetaByContentType:
        if (!IsPolicyFileContentType(p->contentType)) p->state = kPolicyUnusable;
        break;
      case kMetaByFtpFilename:
        if (!LastSegmentIsCrossdomain(p->finalUrl.empty() ? p->url : p->finalUrl)) p->state = kPolicyUnusable;
        break;
      // A file other than the master is rejected here although it parsed well, which is why such
      // files wait for the master first.
      case kMetaMasterOnly:
        if (!p->master) p->state = kPolicyUnusable;
        break;
      default: p->state = kPolicyUnusable; break;
    }
  }
  RecheckWaiting(p);
  std::vector<PolicyRecord*> chained;
  // Swapped out before the loop, so each chained file is completed once. Every one passes through
  // the meta-policy switch again, now with the master's declaration in place.
  chained.swap(p->chained);
  for (PolicyRecord* c : chained) {
    c->state = kPolicyUsable;
    CompleteHttp(c);
  }
}

}  // namespace vxm
