/*
 * Connects movies and loaded content to the records of the player's security registry and answers
 * access questions between contexts. A URL is parsed and looked up in the registry, and
 * BindContext copies the resulting record's state into the movie's own context and keeps a pointer
 * back to the record. Later access checks follow that pointer through RecordOf and let the
 * registry decide when both sides are bound. Without a registry, lookups return null and access
 * falls back to comparing domain pointers.
 */
#include "player/security/movie_security.h"

#include "player/interpreter/global_object.h"
#include "player/security/security_registry.h"
#include "player/movie/movie.h"
#include "player/player.h"

namespace vxm {

SecurityContextRecord* RecordOf(const SecurityContext* context) {
  return context != nullptr ? static_cast<SecurityContextRecord*>(context->record) : nullptr;
}

void BindContext(SecurityContext* context, SecurityContextRecord* record) {
  // A record is itself a context, so the last test catches a record being bound to itself.
  if (context == nullptr || record == nullptr || context == record) return;
  // Sync has to come before the copies, which are a snapshot: a later change to the record's
  // fields reaches the context only through another BindContext.
  record->Sync();
  context->domain = record->domain;
  context->version = record->version;
  context->exactDomains = record->exactDomains;
  context->sandboxType = record->sandboxType;
  context->system = record->system;
  context->fileUrl = record->fileUrl;
  context->provisional = record->provisional;
  context->derived = record->derived;
  context->record = record;
}

SecurityContextRecord* BindMovieSecurity(Player& player, Movie* movie, int localRequest) {
  if (movie == nullptr || movie->url == nullptr || movie->url[0] == 0 || movie->version == 0) return nullptr;
  SecurityRegistry* registry = player.securityRegistry();
  if (registry == nullptr) return nullptr;
  UrlString url;
  url.text.SetText(movie->url);
  url.Parse();
  SecurityContextRecord* record = registry->ContextForVersion(url, movie->version, localRequest);
  // A null record is passed on deliberately; BindContext ignores it and the caller learns of the
  // refusal from the return value.
  BindContext(&movie->security, record);
  return record;
}

SecurityContextRecord* ContextForLoadedContent(Player& player, const char* url, int version) {
  SecurityRegistry* registry = player.securityRegistry();
  if (registry == nullptr || url == nullptr || url[0] == 0) return nullptr;
  UrlString parsed;
  parsed.text.SetText(url);
  parsed.Parse();
  return registry->ContextForLoadedContent(parsed, version);
}

// A context reaches itself even when unbound, and two null contexts compare equal and are allowed
// too. With one null side the answer is no.
bool CanAccessContext(Player& player, const SecurityContext* requester, const SecurityContext* target,
                      bool trustProvisional) {
  if (requester == target) return true;
  if (requester == nullptr || target == nullptr) return false;
  SecurityContextRecord* a = RecordOf(requester);
  SecurityContextRecord* b = RecordOf(target);
  SecurityRegistry* registry = player.securityRegistry();
  if (a != nullptr && b != nullptr && registry != nullptr) return registry->CanAccess(a, b, trustProvisional);
  // The null test keeps two contexts that have no domain at all from counting as the same domain.
  return requester->domain != nullptr && requester->domain == target->domain;
}

// The list is emptied before anything can fail, so a caller without a registry or script domains
// gets an empty list and no leftovers.
void CollectGlobalObjects(Player& player, std::vector<ScriptObject*>* out) {
  out->clear();
  SecurityRegistry* registry = player.securityRegistry();
  ScriptDomains* domains = player.scriptDomains();
  if (registry == nullptr || domains == nullptr) return;
  for (SecurityDomain* d : registry->domains()) {
    // A temporary context with only its domain set serves as the lookup key; domains without a
    // global object are skipped.
    SecurityContext key;
    key.domain = d;
    ScriptDomains::Domain* found = domains->Find(&key, false);
    if (found != nullptr && found->global != nullptr) out->push_back(found->global);
  }
}

}  // namespace vxm
