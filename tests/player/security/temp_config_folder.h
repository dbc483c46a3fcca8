// A fresh temporary folder that stands as the user's configuration folder
// (XDG_CONFIG_HOME) while the object lives; the old value comes back and the
// folder is removed at the end.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "tests/platform/system/temp_folder.h"

namespace vxm::test {

class TempConfigFolder {
 public:
  TempConfigFolder() {
    const char* old = getenv("XDG_CONFIG_HOME");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    if (!path().empty()) setenv("XDG_CONFIG_HOME", path().c_str(), 1);
  }
  ~TempConfigFolder() {
    if (hadOld_) {
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
  TempConfigFolder(const TempConfigFolder&) = delete;
  TempConfigFolder& operator=(const TempConfigFolder&) = delete;

  // Empty when no folder could be made.
  const std::string& path() const { return folder_.path(); }

 private:
  TempFolder folder_{"vxm_config_"};
  std::string old_;
  bool hadOld_ = false;
};

}  // namespace vxm::test
