/*
 * Keeps the recent movies as numbered values in the key store; each call works on the store
 * directly, with no list held in memory.
 */
#include "host/win/services/recent_movies.h"

#include "platform/system/key_store.h"

namespace vxm {
namespace {

constexpr char kRecentKey[] = "HKEY_CURRENT_USER\\Software\\Corvanta\\VexilPlayer";

std::string ValueName(int position) { return "RecentMovie" + std::to_string(position); }

}  // namespace

void RecentMovies::Add(const std::string& path) {
  if (store_ == nullptr || path.empty()) return;
  std::string entry = path;
  // Each round writes the carried entry and picks up the one it displaced. With A, B, C stored,
  // adding B writes B to 1 and A to 2, then stops because 2 held B; C stays at 3.
  for (int position = 1; position <= kRecentMovieCount; ++position) {
    std::string stored;
    const bool had = store_->GetValue(kRecentKey, ValueName(position), &stored);
    if (!had || stored != entry) store_->SetValue(kRecentKey, ValueName(position), entry);
    // A gap ends the list; the older place of the new path is dropped.
    if (!had || stored == path) return;
    entry = stored;
  }
}

std::vector<std::string> RecentMovies::List() const {
  std::vector<std::string> movies;
  if (store_ == nullptr) return movies;
  for (int position = 1; position <= kRecentMovieCount; ++position) {
    std::string stored;
    if (!store_->GetValue(kRecentKey, ValueName(position), &stored)) break;
    movies.push_back(stored);
  }
  return movies;
}

}  // namespace vxm
