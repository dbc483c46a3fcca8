// A fresh temporary folder that stands as the user's data and
// configuration folders (XDG_DATA_HOME, XDG_CONFIG_HOME) while the object
// lives; the old values come back and the folder is removed at the end.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "tests/platform/system/temp_folder.h"

namespace vxm::test {

class TempUserFolders {
 public:
  TempUserFolders() {
    Set("XDG_DATA_HOME", path() + "/data", &oldData_, &hadData_);
    Set("XDG_CONFIG_HOME", path() + "/config", &oldConfig_, &hadConfig_);
  }
  ~TempUserFolders() {
    Restore("XDG_DATA_HOME", oldData_, hadData_);
    Restore("XDG_CONFIG_HOME", oldConfig_, hadConfig_);
  }
  TempUserFolders(const TempUserFolders&) = delete;
  TempUserFolders& operator=(const TempUserFolders&) = delete;

  // Empty when no folder could be made.
  const std::string& path() const { return folder_.path(); }
  std::string data() const { return path() + "/data"; }

 private:
  void Set(const char* name, const std::string& value, std::string* old, bool* had) {
    const char* current = getenv(name);
    *had = current != nullptr;
    if (*had) *old = current;
    if (!path().empty()) setenv(name, value.c_str(), 1);
  }
  static void Restore(const char* name, const std::string& old, bool had) {
    if (had) {
      setenv(name, old.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  TempFolder folder_{"vxm_user_"};
  std::string oldData_, oldConfig_;
  bool hadData_ = false, hadConfig_ = false;
};

}  // namespace vxm::test
