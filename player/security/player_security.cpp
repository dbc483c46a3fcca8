// The player's sandbox records and policy loader, made on first use and
// deleted with the player; the access test of objects of other movies.
#include "player/security/policy_loader.h"
#include "player/security/security_registry.h"
#include "player/player.h"
#include "player/loading/url_request_queue.h"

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

bool Player::SameDomain(const SecurityContext* a, const SecurityContext* b) const {
  return a != nullptr && b != nullptr && a->domain != nullptr && a->domain == b->domain;
}

bool Player::CanAccessMovie(const ScriptObject* object, int mode) {
  return vxm::CanAccessMovie(*this, const_cast<ScriptObject*>(object), mode);
}

void Player::ReleaseSecurityRegistry() {
  delete securityRegistry_;
  securityRegistry_ = nullptr;
}

}  // namespace vxm
