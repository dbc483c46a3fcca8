// The player's sandbox records and policy loader, made on first use and
// deleted with the player.
#include "net/policy_loader.h"
#include "net/security_registry.h"
#include "player/player.h"

namespace vxm {

SecurityRegistry* Player::securityRegistry() {
  if (securityRegistry_ == nullptr && !destroying) {
    securityRegistry_ = new SecurityRegistry(globals_);
    securityRegistry_->SetPlayer(this);
  }
  return securityRegistry_;
}

PolicyLoader* Player::policyLoader() {
  if (policyLoader_ == nullptr && !destroying) policyLoader_ = new PolicyLoader(this);
  return policyLoader_;
}

void Player::ReleasePolicyLoader() {
  delete policyLoader_;
  policyLoader_ = nullptr;
}

void Player::ReleaseSecurityRegistry() {
  delete securityRegistry_;
  securityRegistry_ = nullptr;
}

}  // namespace vxm
