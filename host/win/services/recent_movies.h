// The list of recent movies, newest first, kept in the key store as
// "RecentMovie1" to "RecentMovie9" under HKEY_CURRENT_USER
// "Software\Corvanta\VexilPlayer" (UTF-8 paths or URLs).
#pragma once

#include <string>
#include <vector>

namespace vxm {

class KeyStore;

constexpr int kRecentMovieCount = 9;

class RecentMovies {
 public:
  explicit RecentMovies(KeyStore* store) : store_(store) {}

  // Puts the path first: the ones before its older place move down by one,
  // the ones after it stay; a tenth distinct movie drops the oldest. An
  // empty path changes nothing.
  void Add(const std::string& path);
  // The stored movies from position 1 up to the first missing one.
  std::vector<std::string> List() const;

 private:
  KeyStore* store_;
};

}  // namespace vxm
