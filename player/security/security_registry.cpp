/*
 * Finds or makes the security contexts of URLs and the domain records behind them, and decides
 * from both whether one context may reach another. Contexts are looked up by full URL text,
 * records by sandbox type, exactness and domain match, so contexts of different URLs can share a
 * record together with its settings and grants. Below version 7 a context works through its
 * superdomain record, from 7 on through its exact one. The registry owns contexts and records and
 * frees them only in its destructor, so the plain pointers between them hold until then.
 */
#include "player/security/security_registry.h"

#include <cstring>
#include <string>

#include "core/base/cstring_utils.h"
#include "player/security/access_request.h"
#include "net/file_url_paths.h"
#include "net/security_domains.h"
#include "player/player.h"
#include "player/player_globals.h"

namespace vxm {

namespace {

bool IsHttps(const char* text) { return text != nullptr && StartsWithNoCase(text, "https:") != nullptr; }

bool IsFileUrl(const char* text) {
  UrlString url;
  url.text.SetText(text != nullptr ? text : "");
  url.Parse();
  return url.kind == kUrlFile;
}

}  // namespace

const char* SandboxTypeName(int32_t type) {
  switch (type) {
    case kSandboxRemote: return "remote";
    case kSandboxLocalWithFile: return "localWithFile";
    case kSandboxLocalWithNetwork: return "localWithNetwork";
    case kSandboxLocalTrusted: return "localTrusted";
    default: return nullptr;
  }
}

// A system record matches only text under the settings site, and an ordinary record never matches
// such text. FindOrCreateDomain therefore makes fresh records for each new context on a settings
// site URL. A file record matches any file URL, so local files with the same sandbox type and
// exactness share one record.
bool SecurityDomain::MatchesUrl(const char* text, bool exactMatch, const char* settingsSiteUrl) const {
  const bool isSettingsSite = settingsSiteUrl != nullptr && settingsSiteUrl[0] != 0 && text != nullptr &&
                              StartsWithNoCase(text, settingsSiteUrl) != nullptr;
  if (system || isSettingsSite) return system && isSettingsSite;
  if (url.kind != kUrlFile) {
    SchemeList schemes;
    return SameDomainUrls(schemes, text, url.text.Data(), exactMatch);
  }
  return IsFileUrl(text);
}

// Kind 2 asks for the exact record, 1 for the superdomain record, and other values for the one the
// version works with. A version 6 context without a superRecord falls back to exactRecord, as
// happens when SetVersion lowers a context created at version 7 or above.
SecurityDomain* SecurityContextRecord::Domain(int kind) const {
  if (kind == 2) return exactRecord;
  if (kind == 1) return superRecord;
  if (exactRecord != nullptr && (exactRecord->system || version >= 7)) return exactRecord;
  return superRecord != nullptr ? superRecord : exactRecord;
}

int32_t SecurityContextRecord::SandboxType() const {
  const SecurityDomain* d = Domain(0);
  return d != nullptr ? d->sandboxType : kSandboxRemote;
}

bool SecurityContextRecord::UsesExactDomain() const {
  return (exactRecord != nullptr && exactRecord->system) || version >= 7;
}

// The version is stored first because SetExactSettings chooses by it where to write, and Sync
// comes last to refresh the copied fields. A system context ignores versions below 7.
void SecurityContextRecord::SetVersion(int v) {
  if (exactRecord != nullptr && exactRecord->system && v < 7) return;
  version = v;
  SetExactSettings(v >= 8);
  Sync();
}

bool SecurityContextRecord::GetExactSettings() const {
  if (version >= 8) return ownExactSettings;
  const SecurityDomain* d = Domain(0);
  return d != nullptr && d->exactSettings;
}

// From version 8 the value belongs to the context alone. Below that it sits on the domain record,
// so setting it changes the answer for the other older contexts sharing that record. Once locked,
// the value stays and the call is silently ignored.
void SecurityContextRecord::SetExactSettings(bool value) {
  if (version >= 8) {
    if (!ownExactSettingsLocked) ownExactSettings = value;
    return;
  }
  SecurityDomain* d = Domain(0);
  if (d != nullptr && !d->exactSettingsLocked) d->exactSettings = value;
}

void SecurityContextRecord::LockExactSettings() {
  if (version >= 8) {
    ownExactSettingsLocked = true;
    return;
  }
  if (SecurityDomain* d = Domain(0)) d->exactSettingsLocked = true;
}

// These fields are copies derived from the version, the URL and the records, so Sync has to run
// after a change to one of those or readers of the copies see the old state.
void SecurityContextRecord::Sync() {
  record = this;
  derived = clone;
  SecurityDomain* d = Domain(0);
  domain = d;
  sandboxType = uint8_t(SandboxType());
  exactDomains = UsesExactDomain();
  system = exactRecord != nullptr && exactRecord->system;
  fileUrl = url.kind == kUrlFile;
}

SecurityRegistry::SecurityRegistry(PlayerGlobals* globals) : globals_(globals) {
  if (globals_ != nullptr) authorPromptEnabled = globals_->authorSecurityPrompt;
}

// The list is swapped out before the first Settle, so a request added to waiting during these
// calls neither disturbs the loop nor gets settled by it.
void SecurityDomain::SettleWaiting(bool allowed) {
  promptState = allowed ? 3 : 2;
  std::vector<AccessRequest*> settle;
  settle.swap(waiting);
  for (AccessRequest* r : settle) r->Settle(allowed);
}

SecurityRegistry::~SecurityRegistry() {
  // Requests still waiting for a question go unanswered.
  for (SecurityDomain* d : domains_) {
    for (AccessRequest* r : d->waiting) r->Drop();
    d->waiting.clear();
  }
  for (SecurityContextRecord* c : contexts_) delete c;
  for (SecurityDomain* d : domains_) delete d;
}

const char* SecurityRegistry::settingsSiteUrl() const {
  return globals_ != nullptr && globals_->settingsSiteUrl != nullptr ? globals_->settingsSiteUrl : "";
}

SecurityDomain* SecurityRegistry::FindOrCreateDomain(const UrlString& url, int32_t sandbox, bool exact) {
  const char* text = url.text.Data();
  for (SecurityDomain* d : domains_) {
    if (d->system || d->sandboxType != sandbox || d->exact != exact) continue;
    if (!d->MatchesUrl(text, exact, settingsSiteUrl())) continue;
    // Exact records keep https apart from other schemes even where MatchesUrl accepts the pair.
    // Superdomain lookups skip this test.
    if (exact && IsHttps(text) != IsHttps(d->url.text.Data())) continue;
    return d;
  }
  auto* d = new SecurityDomain();
  d->sandboxType = sandbox;
  d->url = url;
  d->exact = exact;
  d->exactSettings = exact;
  domains_.push_back(d);
  return d;
}

// Version 0 or kLocalFindOnly makes this a pure lookup, with null when nothing is found. In a
// creating call null means the URL already has a context that does not fit: a request for version
// 8 fails where a real version 5 context exists. Callers have to handle that null.
SecurityContextRecord* SecurityRegistry::FindOrCreateContext(const UrlString& url, int version, bool placeholder,
                                                             int localRequest) {
  const bool mayCreate = version != 0 && localRequest != kLocalFindOnly;
  for (SecurityContextRecord* c : contexts_) {
    if (c->clone || c == system_ || !c->url.text.Equals(url.text)) continue;
    // This precedes the version test, so a placeholder request accepts a real context of any
    // version.
    if (placeholder && !c->placeholder) return c;
    // The placeholder becomes the real context in place, so pointers already handed out stay
    // valid. Only at this step can an existing context move from the file sandbox to the network
    // one.
    if (mayCreate && !placeholder && c->placeholder) {
      c->version = version;
      c->placeholder = false;
      if (c->SandboxType() == kSandboxLocalWithFile && localRequest == kLocalNetworkAccess) {
        c->exactRecord = FindOrCreateDomain(url, kSandboxLocalWithNetwork, true);
        if (version < 7) c->superRecord = FindOrCreateDomain(url, kSandboxLocalWithNetwork, false);
      }
      c->SetExactSettings(version >= 8);
      c->Sync();
      return c;
    }
    if (version != 0 && version != c->version) return nullptr;
    if (url.kind != kUrlFile || localRequest == kLocalFindOnly) return c;
    const int32_t type = c->SandboxType();
    if ((localRequest == kLocalFileAccess && type == kSandboxLocalWithNetwork) ||
        (localRequest == kLocalNetworkAccess && type == kSandboxLocalWithFile)) {
      return nullptr;
    }
    return c;
  }
  if (!mayCreate) return nullptr;
  // Creating any context fixes the local-sandbox switch for the process.
  bool sandboxOn = true;
  if (globals_ != nullptr && globals_->localSandbox != nullptr) {
    globals_->localSandbox->set = 1;
    globals_->localSandbox->locked = 1;
    sandboxOn = globals_->localSandbox->value != 0;
  }
  int32_t type = kSandboxRemote;
  if (url.kind == kUrlFile) {
    // The order decides: a trusted path wins over a network request, and the legacy decision
    // counts only after both. With decision 3 and plain file access, version 7 gets localTrusted
    // while version 8 gets localWithFile.
    if (!sandboxOn || IsTrustedLocalPath(url)) {
      type = kSandboxLocalTrusted;
    } else if (localRequest == kLocalNetworkAccess) {
      type = kSandboxLocalWithNetwork;
    } else if (version < 8 && LocalFileDecision() == 3) {
      type = kSandboxLocalTrusted;
    } else {
      type = kSandboxLocalWithFile;
    }
  }
  auto* c = new SecurityContextRecord();
  c->url = url;
  c->version = version;
  c->placeholder = placeholder;
  c->exactRecord = FindOrCreateDomain(url, type, true);
  if (version < 7) c->superRecord = FindOrCreateDomain(url, type, false);
  c->origin = c;
  c->ownExactSettings = version >= 8;
  if (c->exactRecord->system && version < 7) c->version = 0;
  c->Sync();
  contexts_.push_back(c);
  return c;
}

SecurityDomain* SecurityRegistry::FindDomainByName(const char* text) {
  if (text == nullptr) return nullptr;
  UrlString url;
  url.text.SetText(std::strchr(text, ':') == nullptr ? (std::string("http://") + text).c_str() : text);
  url.Parse();
  if (url.kind != kUrlHttp && url.kind != kUrlFtp) return nullptr;
  return FindOrCreateDomain(url, kSandboxRemote, true);
}

// Only the player's own movies (the settings movie and dialog) run in the
// system context, and the player binds them to it itself. A movie or other
// content loaded from the settings site's URL gets an ordinary context of its
// own, which reaches no other: whoever answers for that host must not be able
// to rewrite the user's trust, privacy and storage decisions.
SecurityContextRecord* SecurityRegistry::SystemContext() {
  if (system_ != nullptr) return system_;
  UrlString url;
  url.text.SetText(settingsSiteUrl());
  url.Parse();
  // The settings site's exact record is made with its flag first, so no
  // other URL's record is ever taken for it.
  auto* record = new SecurityDomain();
  record->sandboxType = kSandboxRemote;
  record->url = url;
  record->exact = true;
  record->system = true;
  record->exactSettings = true;
  domains_.push_back(record);
  auto* c = new SecurityContextRecord();
  c->url = url;
  c->version = 7;
  c->exactRecord = record;
  c->origin = c;
  c->Sync();
  contexts_.push_back(c);
  // FindOrCreateContext skips this pointer, so looking up the settings site's URL never returns
  // the system context.
  system_ = c;
  return c;
}

SecurityContextRecord* SecurityRegistry::ContextForUrl(const UrlString& url) {
  return FindOrCreateContext(url, 5, false, kLocalFileAccess);
}

SecurityContextRecord* SecurityRegistry::ContextForUrlPlaceholder(const UrlString& url) {
  return FindOrCreateContext(url, 5, true, kLocalFileAccess);
}

SecurityContextRecord* SecurityRegistry::ContextForVersion(const UrlString& url, int version, int localRequest) {
  return FindOrCreateContext(url, version, false, localRequest);
}

// Looking with version 0 first accepts an existing context whatever its version. A newly made one
// is provisional, which lets CanAccess admit others to it when trustProvisional is passed.
SecurityContextRecord* SecurityRegistry::ContextForLoadedContent(const UrlString& url, int version) {
  if (SecurityContextRecord* found = FindOrCreateContext(url, 0, false, kLocalFindOnly)) return found;
  SecurityContextRecord* made = FindOrCreateContext(url, version != 0 ? version : 5, false, kLocalFileAccess);
  if (made != nullptr) made->provisional = true;
  return made;
}

// The clone shares the source's domain records but starts without the source's own grants. Lookups
// by URL pass over clones. Sync is needed because the copied record pointer still refers to the
// source.
SecurityContextRecord* SecurityRegistry::CloneContext(const SecurityContextRecord* context) {
  if (context == nullptr) return nullptr;
  auto* c = new SecurityContextRecord(*context);
  c->clone = true;
  c->provisional = false;
  c->origin = context;
  c->allowDomains.clear();
  c->Sync();
  contexts_.push_back(c);
  return c;
}

void SecurityRegistry::AddTrustedLocalPath(const char* fileUrl) {
  UrlString url;
  url.text.SetText(fileUrl);
  url.Parse();
  trusted_.push_back(url);
}

// The answer is used while a context is being created, so trusting a path later leaves the sandbox
// type of existing contexts as it was.
bool SecurityRegistry::IsTrustedLocalPath(const UrlString& url) const {
  // Compared as POSIX paths (the file system's own form, case kept).
  StringBuffer path;
  if (!FileUrlToPosixPath(url, &path)) return false;
  if (globals_ != nullptr && IsPathTrusted(*globals_, path.Data())) return true;
  // The paths the user trusts in the settings.
  if (player_ != nullptr && player_->storage() != nullptr && player_->storage()->IsTrustedPath(path.Data())) {
    return true;
  }
  for (const UrlString& trusted : trusted_) {
    StringBuffer root;
    if (!FileUrlToPosixPath(trusted, &root)) continue;
    // The trusted path itself, or anything below it.
    if (PosixPathIsAtOrBelow(path.Data(), root.Data())) return true;
  }
  return false;
}

int32_t SecurityRegistry::LocalFileDecision() const {
  const int32_t value = globals_ != nullptr ? globals_->settings.localFileLegacyAction : 0;
  return value == 2 || value == 3 ? value : 0;
}

// Asks whether a may reach b; the answer can differ the other way round. The tests run in order
// and the first that applies decides, so moving one changes results.
bool SecurityRegistry::CanAccess(const SecurityContextRecord* a, const SecurityContextRecord* b, bool trustProvisional) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  int kind = 2;
  const bool aSystem = a->exactRecord != nullptr && a->exactRecord->system;
  const bool bSystem = b->exactRecord != nullptr && b->exactRecord->system;
  // Superdomain records are compared only when both sides are below 7 and neither is system.
  // Versions 6 and 6 use them, while 6 and 8 use the exact records.
  if (!aSystem && a->version < 7 && !bSystem && b->version < 7) kind = 1;
  SecurityDomain* ra = a->Domain(kind);
  SecurityDomain* rb = b->Domain(kind);
  if (ra == nullptr || rb == nullptr) return false;
  if (ra == rb) {
    if (ra->sandboxType == kSandboxLocalWithFile && a->placeholder) {
      WarnLocalSecurityFor(a, b);
      return false;
    }
    return true;
  }
  // Versions 5 and 5 pass here even with different domains; 5 and 6 go on to the sandbox and grant
  // tests.
  if ((a->version != 0 && a->version < 6 && b->version < 6) || ra->system) return true;
  if (bSystem) return false;
  if (b->provisional && trustProvisional) return true;
  if (ra->sandboxType == kSandboxLocalTrusted) return true;
  if (ra->sandboxType == kSandboxLocalWithFile && rb->sandboxType == kSandboxRemote) {
    WarnLocalSecurityFor(a, b);
    return false;
  }
  if ((ra->sandboxType == kSandboxLocalWithFile && rb->sandboxType == kSandboxLocalWithNetwork) ||
      (ra->sandboxType == kSandboxLocalWithNetwork && rb->sandboxType == kSandboxLocalWithFile)) {
    return false;
  }
  // This mirrors where AllowDomain stores grants: a version 8 target is judged by its own list
  // alone, an older one also by the list on its shared record.
  std::vector<const std::vector<AllowDomainEntry>*> lists = {&b->allowDomains};
  if (b->version < 8) lists.push_back(&rb->allowDomains);
  const bool allowed = IsAllowedByAllowDomain(ra, rb, lists);
  // A grant cannot open a localWithFile target to remote content, so a positive answer is turned
  // back here. The warning takes the local side first, hence the swapped arguments.
  if (allowed && ra->sandboxType == kSandboxRemote && rb->sandboxType == kSandboxLocalWithFile) {
    WarnLocalSecurityFor(b, a);
    return false;
  }
  return allowed;
}

bool SecurityRegistry::IsAllowedByAllowDomain(const SecurityDomain* ra, const SecurityDomain* rb,
                                              const std::vector<const std::vector<AllowDomainEntry>*>& lists) const {
  if (ra == rb) return true;
  if (rb == nullptr || ra == nullptr) return false;
  if (ra->system) return true;
  if (rb->system) return false;
  const bool httpsRule = ra->exact;
  // An https requester reaches a target of its own exact domain without a grant. Since
  // FindOrCreateDomain splits exact records by https, such a pair can arrive here as two records.
  if (ra->exact && IsHttps(ra->url.text.Data()) && ra->MatchesUrl(rb->url.text.Data(), true, settingsSiteUrl())) {
    return true;
  }
  const bool targetHttps = IsHttps(rb->url.text.Data());
  const bool requesterHttps = IsHttps(ra->url.text.Data());
  for (const std::vector<AllowDomainEntry>* list : lists) {
    for (const AllowDomainEntry& entry : *list) {
      // Under exact comparison a non-https requester needs an entry marked insecure to reach an
      // https target. This comes before the wildcard test, so a plain "*" does not help it either.
      if (httpsRule && targetHttps && !requesterHttps && !entry.insecure) continue;
      if (entry.wildcard) return true;
      // Named entries count only for remote requesters; one from a local sandbox gets through this
      // loop by wildcard alone.
      if (ra->sandboxType == kSandboxRemote && ra->MatchesUrl(entry.url.text.Data(), ra->exact, settingsSiteUrl())) {
        return true;
      }
    }
  }
  return false;
}

void SecurityRegistry::AllowDomain(SecurityContextRecord* context, const char* text, bool insecure) {
  if (context == nullptr || text == nullptr || text[0] == 0) return;
  AllowDomainEntry entry;
  entry.insecure = insecure;
  if (std::strcmp(text, "*") == 0) {
    // A wildcard stays on the context at every version and so does not open other contexts that
    // share its domain record.
    entry.wildcard = true;
    context->allowDomains.push_back(entry);
    return;
  }
  entry.url.text.SetText(std::strchr(text, ':') == nullptr ? (std::string("http://") + text).c_str() : text);
  entry.url.Parse();
  if (context->version >= 8) {
    context->allowDomains.push_back(entry);
    return;
  }
  // Below version 8 a named grant goes on the shared records and thus holds for other such
  // contexts using them. Both records get it because CanAccess may compare either kind, depending
  // on the requester's version.
  if (context->exactRecord != nullptr) context->exactRecord->allowDomains.push_back(entry);
  if (context->superRecord != nullptr) context->superRecord->allowDomains.push_back(entry);
}

}  // namespace vxm
