/*
 * Keeps the player's settings as properties of local shared objects: one named "settings" for
 * global values and one named "<domain>/settings" for each domain. An empty domain string means
 * the global object throughout. GetSetting and SetSetting reach their object through Object, which
 * opens it under the system context and remembers it until Reset. InitGlobals and InitDomain fill
 * in defaults without replacing stored values, so they can be called before any read.
 */
#include "server/settings/settings_store.h"

#include "core/script/conversions.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "player/security/security_domain_name.h"
#include "player/security/security_registry.h"
#include "net/url_string.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "server/settings/storage_services.h"

namespace vxm {
namespace {

// Part of the identity of every settings object; with another path, Object would no longer find
// the settings already stored.
constexpr char kSettingsPath[] = "/support/vexilplayer/sys";

}  // namespace

// The result is never empty: a missing context, record or name gives "local". This matters because
// an empty name would select the global object.
std::string SettingsStore::DomainOf(SecurityContext* context) {
  auto* record = context != nullptr ? static_cast<SecurityContextRecord*>(context->record) : nullptr;
  if (record == nullptr) return "local";
  StringBuffer name;
  SecurityDomainName(record->url, &name, record, false);
  return name.Data() != nullptr && name.Data()[0] != 0 ? name.Data() : "local";
}

SharedObject* SettingsStore::Object(const std::string& domain) {
  const std::string name = domain.empty() ? "settings" : domain + "/settings";
  // "example.com" is remembered as "example.com/settings" and the global object as "settings", so
  // each is built only once between resets.
  auto found = opened_.find(name);
  if (found != opened_.end()) return found->second;
  Player& player = services_.player;
  SecurityRegistry* registry = player.securityRegistry();
  SecurityContextRecord* system = registry != nullptr ? registry->SystemContext() : nullptr;
  if (system == nullptr) return nullptr;
  SharedObjectPathRequest request;
  request.context = system;
  request.localPath = kSettingsPath;
  request.name = name.c_str();
  request.lookup = true;
  SharedObjectPaths paths;
  if (!services_.BuildPaths(request, &paths)) return nullptr;
  // An object that is already open is shared; a second one for the same path would hold its own
  // copy of the values.
  SharedObject* peer = services_.registry.FindLocal(paths.identityPath, false);
  if (peer == nullptr) {
    SecurityScope scope(player, system);
    peer = services_.CreateLocalObject(nullptr, paths, name.c_str(), false, system);
  }
  // Only a success is remembered, so a failed open is tried again at the next call.
  if (peer != nullptr) opened_[name] = peer;
  return peer;
}

// Undefined stands both for a setting that is absent and for an object that could not be opened,
// so callers need a fallback for it.
ScriptValue SettingsStore::GetSetting(const std::string& domain, const char* name) {
  SharedObject* peer = Object(domain);
  if (peer == nullptr) return ScriptValue::Undefined();
  SecurityScope scope(services_.player, peer->context);
  ScriptObject* data = peer->data();
  if (data == nullptr) return ScriptValue::Undefined();
  PropEntry* e = data->FindSlot(services_.player, services_.player.InternNarrow(name, 8), true);
  return e != nullptr ? e->value.LookThrough() : ScriptValue::Undefined();
}

void SettingsStore::SetSetting(const std::string& domain, const char* name, ScriptValue value, bool override) {
  SharedObject* peer = Object(domain);
  if (peer == nullptr) return;
  Player& player = services_.player;
  SecurityScope scope(player, peer->context);
  ScriptObject* data = peer->data();
  if (data == nullptr) return;
  const ScriptValue stored = GetSetting(domain, name);
  // Without override only a missing or null value is written, which is how defaults leave the
  // user's choices alone.
  if (override || stored.IsUndefined() || stored.IsNull()) {
    data->PutProperty(player, player.InternNarrow(name, 8), value, 0);
    // The change is marked and flushed at once instead of waiting for Commit.
    peer->needsSave = true;
    peer->Flush(false, 0);
  }
  // Runs even when nothing was written, so a domain whose values all exist is still listed.
  LogDomain(domain);
}

// Keeps a "domains" object in the global settings with one property per domain. It writes the
// properties directly and not through SetSetting.
void SettingsStore::LogDomain(const std::string& domain) {
  if (domain.empty()) return;
  SharedObject* global = Object(std::string());
  if (global == nullptr) return;
  Player& player = services_.player;
  SecurityScope scope(player, global->context);
  ScriptObject* data = global->data();
  if (data == nullptr) return;
  const ScriptValue domainsName = player.InternNarrow("domains", 8);
  PropEntry* e = data->FindSlot(player, domainsName, true);
  if (e == nullptr || !e->value.IsObject()) {
    ScriptValue fresh = ScriptValue::Undefined();
    if (!fresh.AssignNewObject(player)) return;
    data->PutProperty(player, domainsName, fresh, 0);
    fresh.Clear();
    // Looked up again because the earlier entry was missing or held no object; the new property is
    // what must be extended.
    e = data->FindSlot(player, domainsName, true);
    if (e == nullptr || !e->value.IsObject()) return;
  }
  ScriptObject* domains = e->value.Object();
  const ScriptValue key = player.InternNarrow(domain.c_str(), 8);
  // A domain already listed returns before the flush, so repeated settings changes do not write
  // the global object each time.
  if (domains->FindSlot(player, key, true) != nullptr) return;
  domains->PutProperty(player, key, ScriptValue::Bool(true), 0);
  global->needsSave = true;
  global->Flush(false, 0);
}

void SettingsStore::Commit(const std::string& domain) {
  // The global object is flushed for every domain, since a dialog can change global values such as
  // "gain" too.
  if (SharedObject* global = Object(std::string())) global->Flush(false, 0);
  if (domain.empty()) return;
  if (SharedObject* own = Object(domain)) own->Flush(false, 0);
}

void SettingsStore::InitGlobals() {
  Player& player = services_.player;
  struct Default {
    const char* name;
    enum { kNumber, kBool, kText, kObject } kind;
    double number;
  };
  // "number" also carries the booleans, where nonzero is true; the text and object kinds ignore it
  // and start empty.
  static const Default kDefaults[] = {
      {"gain", Default::kNumber, 50},
      {"echosuppression", Default::kBool, 0},
      {"defaultmicrophone", Default::kText, 0},
      {"defaultcamera", Default::kText, 0},
      {"defaultklimit", Default::kNumber, 100},
      {"defaultalways", Default::kBool, 0},
      {"windowlessDisable", Default::kBool, 0},
      {"crossdomainAllow", Default::kBool, 0},
      {"crossdomainAlways", Default::kBool, 0},
      {"allowThirdPartyLSOAccess", Default::kBool, 1},
      {"trustedPaths", Default::kObject, 0},
  };
  for (const Default& d : kDefaults) {
    const ScriptValue stored = GetSetting(std::string(), d.name);
    // Null counts as missing here, just as in SetSetting.
    if (!stored.IsUndefined() && !stored.IsNull()) continue;
    ScriptValue value = ScriptValue::Undefined();
    switch (d.kind) {
      case Default::kNumber: value.AssignNumber(player, d.number); break;
      case Default::kBool: value.AssignBool(d.number != 0); break;
      case Default::kText: value.AssignStringCopyText(player, "", 8); break;
      case Default::kObject: value.AssignNewObject(player); break;
    }
    SetSetting(std::string(), d.name, value, false);
    value.Clear();
  }
}

void SettingsStore::InitDomain(const std::string& domain) {
  Player& player = services_.player;
  if (!sessionChecked_) {
    // Set first, so the check runs once until Reset. It concerns the level-0 movie's domain, which
    // need not be the domain passed in.
    sessionChecked_ = true;
    // A camera and microphone answer given without "remember" holds for one
    // run of the player only.
    Sprite* root = player.levelZero();
    const std::string first = DomainOf(root != nullptr ? &root->security : nullptr);
    const bool always = ToBoolean(player, GetSetting(first, "always"));
    // A stored "allow" without "always" comes from an earlier run and is turned off before any
    // default or reader can use it.
    if (!always && ToBoolean(player, GetSetting(first, "allow"))) SetSetting(first, "allow", ScriptValue::Bool(false), true);
  }
  const auto setDefault = [&](const char* name, ScriptValue value) {
    const ScriptValue stored = GetSetting(domain, name);
    if (stored.IsUndefined() || stored.IsNull()) SetSetting(domain, name, value, false);
  };
  setDefault("allow", ScriptValue::Bool(false));
  InitGlobals();
  const ScriptValue always = GetSetting(std::string(), "defaultalways");
  // A new domain takes over the global "defaultalways"; a domain with a value of its own keeps it,
  // as setDefault skips it.
  setDefault("always", ScriptValue::Bool(!always.IsNull() && !always.IsUndefined() && ToBoolean(player, always)));
  InitGlobals();
  const ScriptValue klimit = GetSetting(std::string(), "defaultklimit");
  ScriptValue limit = ScriptValue::Undefined();
  // The value is in KB. A missing global default gives 100, which GetStorageLimit later reads as
  // 102400 bytes.
  limit.AssignNumber(player, klimit.IsNull() || klimit.IsUndefined() ? 100 : ValueToNumber(player, klimit));
  setDefault("klimit", limit);
  limit.Clear();
}

// Drops the remembered pointers without destroying the objects; the next access looks them up
// again, and the next InitDomain repeats the check on "allow".
void SettingsStore::Reset() {
  opened_.clear();
  sessionChecked_ = false;
}

}  // namespace vxm
