// The sandbox's records of one player: security domain records (shared by
// every context of one domain, sandbox type and exactness) and the security
// contexts made from movie URLs and versions, with the choice of sandbox
// type, cross-context access and allowDomain grants.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/global_settings.h"
#include "net/policy_file.h"
#include "net/url_string.h"
#include "net/sandbox_type.h"
#include "core/script/security_context.h"

namespace vxm {

class AccessRequest;
class Player;
class PlayerGlobals;
struct PolicyRecord;

struct AllowDomainEntry {
  bool wildcard = false;  // "*"
  UrlString url;
  bool insecure = false;  // http movies of the domain may reach an https target
};

struct SecurityDomain {
  int32_t sandboxType = kSandboxRemote;
  UrlString url;  // the URL that created the record
  bool exact = true;
  bool system = false;  // the exact record of the settings site's context
  std::vector<AllowDomainEntry> allowDomains;  // below version 8
  MetaPolicy httpMeta;
  MetaPolicy socketMeta;
  std::string socketAddress;  // the host's dotted quad once a connection resolved it
  PolicyRecord* masterPolicy = nullptr;  // the host's master HTTP policy file, once made
  int32_t promptState = 0;  // legacy question: 0 not asked, 1 waiting, 2 denied, 3 allowed
  std::vector<AccessRequest*> waiting;  // requests waiting for the legacy question
  bool exactSettings = false;
  bool exactSettingsLocked = false;

  // All local files share one record; a system record matches only the
  // settings site and the settings site only a system record.
  bool MatchesUrl(const char* text, bool exactMatch, const char* settingsSiteUrl) const;
  // The user's answer to the legacy question: every waiting request is
  // settled with it, in order.
  void SettleWaiting(bool allowed);
};

// A context as the registry keeps it: the player's SecurityContext (what
// queues, objects and scopes point to) plus the records behind it.
struct SecurityContextRecord : SecurityContext {
  UrlString url;
  // (provisional: SecurityContext's own flag; derived mirrors clone)
  bool clone = false;
  bool placeholder = false;
  const SecurityContextRecord* origin = nullptr;
  SecurityDomain* exactRecord = nullptr;
  SecurityDomain* superRecord = nullptr;  // below version 7 only
  std::vector<AllowDomainEntry> allowDomains;  // from version 8, and wildcards
  bool ownExactSettings = false;
  bool ownExactSettingsLocked = false;

  // kind 2 the exact record, 1 the superdomain record, else the deciding one.
  SecurityDomain* Domain(int kind) const;
  int32_t SandboxType() const;
  bool UsesExactDomain() const;
  void SetVersion(int v);
  bool GetExactSettings() const;
  void SetExactSettings(bool value);
  void LockExactSettings();
  // Refreshes the SecurityContext part (deciding record, sandbox, flags).
  void Sync();
};

enum LocalRequest : int { kLocalFindOnly = 0, kLocalFileAccess = 1, kLocalNetworkAccess = 2 };

class SecurityRegistry {
 public:
  explicit SecurityRegistry(PlayerGlobals* globals);
  ~SecurityRegistry();
  SecurityRegistry(const SecurityRegistry&) = delete;
  SecurityRegistry& operator=(const SecurityRegistry&) = delete;

  SecurityContextRecord* FindOrCreateContext(const UrlString& url, int version, bool placeholder, int localRequest);
  SecurityDomain* FindOrCreateDomain(const UrlString& url, int32_t sandbox, bool exact);
  SecurityDomain* FindDomainByName(const char* text);
  SecurityContextRecord* SystemContext();
  SecurityContextRecord* ContextForUrl(const UrlString& url);
  SecurityContextRecord* ContextForUrlPlaceholder(const UrlString& url);
  SecurityContextRecord* ContextForLoadedContent(const UrlString& url, int version);
  SecurityContextRecord* ContextForVersion(const UrlString& url, int version, int localRequest);
  SecurityContextRecord* CloneContext(const SecurityContextRecord* context);

  // Trusted local paths (trust files, user locations): a list the host fills.
  void AddTrustedLocalPath(const char* fileUrl);
  bool IsTrustedLocalPath(const UrlString& url) const;
  // The administrator's LocalFileLegacyAction (3 allow, 2 deny, 0 unset).
  int32_t LocalFileDecision() const;

  // requester may read or write objects of target.
  bool CanAccess(const SecurityContextRecord* requester, const SecurityContextRecord* target, bool trustProvisional);
  bool IsAllowedByAllowDomain(const SecurityDomain* requester, const SecurityDomain* target,
                              const std::vector<const std::vector<AllowDomainEntry>*>& lists) const;
  // System.security.allowDomain / allowInsecureDomain of one argument.
  void AllowDomain(SecurityContextRecord* context, const char* text, bool insecure);
  // The player whose host shows the local-security warning (null: the
  // warning is only noted).
  void SetPlayer(Player* player) { player_ = player; }
  // The local-security warning, at most once per player: 0 not shown, 1
  // showing, 2 done.
  int32_t warningState() const { return warningState_; }
  void WarnLocalSecurity(const char* movieUrl, const char* other, bool otherIsUrl, int requesterVersion,
                         int targetVersion);
  void WarnLocalSecurityFor(const SecurityContextRecord* requester, const SecurityContextRecord* target);
  // Opens the settings page about local security for the movie's path.
  void OpenLocalSecuritySettings(const char* moviePath);
  // The reporting switch that allows warnings (SecurityReportScope).
  bool reportSecurity = true;
  // The author trust file enables the author's prompt (none is read yet).
  bool authorPromptEnabled = false;
  // The player's global settings as the settings manager keeps them
  // ("localSecPath" and "localSecPathTime" when the warning led the user
  // to the settings).
  GlobalSettings globalSettings;
  // The interface language code for the settings pages (the host sets it).
  std::string uiLanguageCode = "en";

  // How the settings manager is asked the legacy domain-matching question
  // for a record (the two exact domains); it answers through
  // SecurityDomain::SettleWaiting. Without one, nobody can answer and the
  // question denies.
  std::function<void(SecurityDomain* record, const std::string& requester, const std::string& target)>
      askLegacyQuestion;

  const std::vector<SecurityContextRecord*>& contexts() const { return contexts_; }
  const std::vector<SecurityDomain*>& domains() const { return domains_; }
  const char* settingsSiteUrl() const;

 private:
  PlayerGlobals* globals_;
  Player* player_ = nullptr;
  SecurityContextRecord* system_ = nullptr;
  std::vector<SecurityDomain*> domains_;
  std::vector<SecurityContextRecord*> contexts_;
  std::vector<UrlString> trusted_;
  int32_t warningState_ = 0;
};

// "remote", "localWithFile", "localWithNetwork", "localTrusted".
const char* SandboxTypeName(int32_t type);

}  // namespace vxm
