// AccessRequest: one question "may this context read data from that URL",
// decided at once (same domain, trusted contexts) or after the target's
// policy file has come; its continuation runs exactly once, on the window
// thread, and the request then goes away.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/string_buffer.h"

namespace vxm {

class Player;
class PolicyLoader;
struct SecurityDomain;
struct SecurityContext;

enum AccessMode : int32_t {
  kAccessSuperdomain = 0,  // the same-domain shortcut compares superdomains
  kAccessExact = 1,
  kAccessExactLegacy = 2,  // exact, and the legacy question may be asked
};

class AccessRequest {
 public:
  using Continuation = std::function<void(AccessRequest& request, bool allowed)>;

  AccessRequest(Player* player, const SecurityContext* context, Continuation continuation,
                const char* requesterUrl, const char* targetUrl, int32_t mode, bool checkAccess, bool checkHeaders);

  // Calls the continuation with the decision (a denial is reported first)
  // unless the player is shutting down, then deletes the request.
  void Settle(bool allowed);
  // Deletes the request without an answer (shutdown).
  void Drop() { delete this; }

  Player* player() const { return player_; }
  const SecurityContext* context() const { return context_; }
  const char* requesterUrl() const { return requesterUrl_.Data(); }
  const char* targetUrl() const { return targetUrl_.Data(); }
  void SetTargetUrl(const char* url);
  int32_t mode() const { return mode_; }
  bool checkAccess() const { return checkAccess_; }
  bool checkHeaders() const { return checkHeaders_; }

  std::vector<std::string> headerNames;
  bool socket = false;
  bool redirect = false;
  std::string reportText1, reportText2;
  bool firstTry = true;  // cleared by the first policy decision attempt
  // Where the socket target's address came from: 0 none yet, 1 resolved by
  // the connection, 2 the domain record, 3 a policy connection.
  int32_t addressState = 0;
  std::string address;  // the target's dotted quad ("" = not valid)
  int32_t port = 0;     // the socket target's port
  // Frees what the request owns (a queued load it finishes); runs when the
  // request goes away, answered or not.
  std::function<void()> releaseOwned;

 private:
  ~AccessRequest() {
    if (releaseOwned) releaseOwned();
  }

  Player* player_;
  const SecurityContext* context_;
  Continuation continuation_;
  StringBuffer requesterUrl_;
  StringBuffer targetUrl_;
  int32_t mode_;
  bool checkAccess_;
  bool checkHeaders_;
};

// Decides the request or hands it to the policy loader (null: a request
// that needs a policy is denied).
void CheckDataAccess(AccessRequest* request, PolicyLoader* policies);

// The last step of the policy decision for a request no policy allowed:
// a socket request of an old movie to a sibling host of its superdomain may
// ask the user (once per domain record); everything else is denied.
void LegacyDomainQuestion(AccessRequest* request);

// Who puts the legacy question to the user when the registry has no asker
// of its own: the settings dialog, installed by the programs that have it.
// It answers later through SecurityDomain::SettleWaiting.
using CrossDomainAsker = void (*)(Player& player, SecurityDomain* record, const std::string& requester,
                                  const std::string& target);
void InstallCrossDomainAsker(CrossDomainAsker asker);

}  // namespace vxm
