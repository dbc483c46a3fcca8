// The least policy loader the data-access decision needs: for an HTTP(S)
// target it fetches the host's default policy file ("/crossdomain.xml")
// once per player and policy URL, parses it, and answers every request that
// waits for it from its entries and scope. A policy that cannot be had
// (not found, not a policy, a redirect to another domain) denies.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "net/policy_file.h"

namespace vxm {

class AccessRequest;
class Player;
class PolicyStreamClient;

class PolicyLoader {
 public:
  explicit PolicyLoader(Player* player);
  // Waiting requests are dropped without an answer.
  ~PolicyLoader();
  PolicyLoader(const PolicyLoader&) = delete;
  PolicyLoader& operator=(const PolicyLoader&) = delete;

  // Settles the request now (policy known) or when its policy has come.
  void CheckAccess(AccessRequest* request);
  // How many policy fetches were started (each policy URL once).
  int fetchCount() const { return fetches_; }

  // Window thread, from the policy stream.
  void OnPolicyLoaded(const std::string& policyUrl, const std::string& finalUrl, bool ok, const std::string& body);

 private:
  struct Entry {
    std::string url;
    bool loaded = false;
    bool usable = false;
    std::unique_ptr<PolicyFile> policy;
    MetaPolicy meta;
    std::vector<AccessRequest*> waiting;
  };
  bool Decide(const Entry& entry, const AccessRequest& request) const;

  Player* player_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<std::unique_ptr<PolicyStreamClient>> clients_;
  int fetches_ = 0;
};

}  // namespace vxm
