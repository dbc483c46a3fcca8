// SettingsStore: the user's settings, kept in local shared objects of the
// settings site (system context, reserved area "/support/vexilplayer/sys"):
// "settings" for the global keys and "<domain>/settings" for each domain.
// Only this player's own code reaches them; the same objects answer a
// getLocal of the settings site's movies.
#pragma once

#include <map>
#include <string>

#include "core/script/script_value.h"

namespace vxm {

class Player;
class SharedObject;
class StorageServices;
struct SecurityContext;

class SettingsStore {
 public:
  explicit SettingsStore(StorageServices& services) : services_(services) {}

  // The settings domain of a context: "local" for local movies, else the
  // host or superdomain of its URL.
  static std::string DomainOf(SecurityContext* context);

  // The stored value (undefined when missing or when the object cannot be
  // opened); domain empty = the global object.
  ScriptValue GetSetting(const std::string& domain, const char* name);
  // Stores the value when override is set or nothing is stored there yet,
  // writing that object; the domain is then noted in the global "domains".
  void SetSetting(const std::string& domain, const char* name, ScriptValue value, bool override);
  // Writes the global object, then the domain's.
  void Commit(const std::string& domain);

  // The defaults of the global keys where nothing is stored.
  void InitGlobals();
  // The defaults of a domain's keys; the first call of a run also forgets a
  // one-time camera and microphone answer of the level-0 movie's domain.
  void InitDomain(const std::string& domain);

  // Forgets the opened objects (their peers stay with the registry).
  void Reset();

 private:
  SharedObject* Object(const std::string& domain);
  void LogDomain(const std::string& domain);

  StorageServices& services_;
  std::map<std::string, SharedObject*> opened_;
  bool sessionChecked_ = false;
};

}  // namespace vxm
