// A fresh folder under /tmp that stands as the user's configuration folder
// (XDG_CONFIG_HOME) while the object lives; the old value comes back and the
// folder is removed at the end.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

namespace vxm::test {

class TempConfigFolder {
 public:
  TempConfigFolder() {
    const char* old = getenv("XDG_CONFIG_HOME");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    char pattern[] = "/tmp/vxm_config_XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
    if (!path_.empty()) setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
  }
  ~TempConfigFolder() {
    if (hadOld_) {
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  TempConfigFolder(const TempConfigFolder&) = delete;
  TempConfigFolder& operator=(const TempConfigFolder&) = delete;

  // Empty when no folder could be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string old_;
  bool hadOld_ = false;
};

}  // namespace vxm::test
