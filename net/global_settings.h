// The player-wide settings that the settings manager keeps by name (texts
// and numbers), as far as the sandbox writes them: the local path and time
// of the last local-security warning that led the user to the settings.
#pragma once

#include <map>
#include <string>

namespace vxm {

class GlobalSettings {
 public:
  void SetGlobalSetting(const char* name, const char* value);
  void SetGlobalNumber(const char* name, double value);
  // False when the name holds no value of that kind.
  bool GetText(const char* name, std::string* out) const;
  bool GetNumber(const char* name, double* out) const;

 private:
  std::map<std::string, std::string> texts_;
  std::map<std::string, double> numbers_;
};

}  // namespace vxm
