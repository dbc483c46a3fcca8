// Temporary folders of the tests: made fresh in the user's folder for
// temporary files (TMPDIR, /tmp without it) and removed with everything in
// them when their owner goes, whether its test passed or failed.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vxm::test {

// The user's folder for temporary files.
inline std::string TempRoot() {
  std::error_code error;
  const std::filesystem::path root = std::filesystem::temp_directory_path(error);
  return error ? std::string("/tmp") : root.string();
}

class TempFolder {
 public:
  // The folder's name is `stem` and six random characters.
  explicit TempFolder(const std::string& stem = "vxm_test_") : owner_(getpid()) {
    std::string pattern = TempRoot() + "/" + stem + "XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // A child a test forks ends with its own copy of the object: only the
  // process that made the folder removes it.
  ~TempFolder() {
    if (path_.empty() || getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Empty when no folder could be made.
  const std::string& path() const { return path_; }
  // A file of the folder (of the temporary files' folder itself when no
  // folder could be made).
  std::string File(const std::string& name) const { return (path_.empty() ? TempRoot() : path_) + "/" + name; }

 private:
  std::string path_;
  pid_t owner_;
};

// The folder of this test process: made at its first use, removed when the
// process ends.
inline const TempFolder& ProcessTempFolder() {
  static const TempFolder folder;
  return folder;
}

// Whether a file whose name ends in `suffix` lies anywhere below the folder.
inline bool FileBelow(const std::string& folder, const std::string& suffix) {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      return true;
  }
  return false;
}

}  // namespace vxm::test
