#include "net/global_settings.h"

namespace vxm {

void GlobalSettings::SetGlobalSetting(const char* name, const char* value) {
  if (name == nullptr) return;
  numbers_.erase(name);
  texts_[name] = value != nullptr ? value : "";
}

void GlobalSettings::SetGlobalNumber(const char* name, double value) {
  if (name == nullptr) return;
  texts_.erase(name);
  numbers_[name] = value;
}

bool GlobalSettings::GetText(const char* name, std::string* out) const {
  auto it = name != nullptr ? texts_.find(name) : texts_.end();
  if (it == texts_.end()) return false;
  *out = it->second;
  return true;
}

bool GlobalSettings::GetNumber(const char* name, double* out) const {
  auto it = name != nullptr ? numbers_.find(name) : numbers_.end();
  if (it == numbers_.end()) return false;
  *out = it->second;
  return true;
}

}  // namespace vxm
