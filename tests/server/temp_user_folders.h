// A fresh folder under /tmp that stands as the user's data and
// configuration folders (XDG_DATA_HOME, XDG_CONFIG_HOME) while the object
// lives; the old values come back and the folder is removed at the end.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

namespace vxm::test {

class TempUserFolders {
 public:
  TempUserFolders() {
    char pattern[] = "/tmp/vxm_user_XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
    Set("XDG_DATA_HOME", path_ + "/data", &oldData_, &hadData_);
    Set("XDG_CONFIG_HOME", path_ + "/config", &oldConfig_, &hadConfig_);
  }
  ~TempUserFolders() {
    Restore("XDG_DATA_HOME", oldData_, hadData_);
    Restore("XDG_CONFIG_HOME", oldConfig_, hadConfig_);
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  TempUserFolders(const TempUserFolders&) = delete;
  TempUserFolders& operator=(const TempUserFolders&) = delete;

  // Empty when no folder could be made.
  const std::string& path() const { return path_; }
  std::string data() const { return path_ + "/data"; }

 private:
  void Set(const char* name, const std::string& value, std::string* old, bool* had) {
    const char* current = getenv(name);
    *had = current != nullptr;
    if (*had) *old = current;
    if (!path_.empty()) setenv(name, value.c_str(), 1);
  }
  static void Restore(const char* name, const std::string& old, bool had) {
    if (had) {
      setenv(name, old.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  std::string path_;
  std::string oldData_, oldConfig_;
  bool hadData_ = false, hadConfig_ = false;
};

}  // namespace vxm::test
