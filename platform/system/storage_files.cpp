/*
 * Reads, replaces, lists and removes files and folders, turning each path from the caller into a
 * system path through Translate first. Reading and listing open the object and then work on the
 * descriptor, while the size and removal calls look at the path with lstat before they act.
 * ReplaceStorageFile writes a temporary file, syncs it, renames it over the target and syncs the
 * folder. Before those steps it asks gFaultHook, a global that is null until SetStorageFaultHook
 * sets it, whether to fail.
 */
#include "platform/system/storage_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system/file_io.h"

namespace vxm {
namespace {

StorageFaultHook gFaultHook = nullptr;

bool Fails(StorageWriteStep step) { return gFaultHook != nullptr && gFaultHook(step); }

bool Translate(const char* path, std::string* out) {
  char buffer[kMaxPathBytes];
  if (!TranslatePath(path, buffer, sizeof buffer)) return false;
  out->assign(buffer);
  return true;
}

// "a" gives ".", "/a" gives "/" and "/x/a" gives "/x". The slash at position 0 is a case of its
// own because substr(0, 0) would be empty.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// write may take fewer bytes than offered, so the rest is offered again. A return of zero counts
// as failure, which keeps the loop from spinning.
bool WriteAll(int descriptor, const uint8_t* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = write(descriptor, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

bool ReadStorageFile(const char* path, size_t maxBytes, std::vector<uint8_t>* out) {
  std::string translated;
  if (out == nullptr || !Translate(path, &translated)) return false;
  out->clear();
  // O_NONBLOCK keeps open from hanging on a FIFO that has no writer; the S_ISREG test then rejects
  // it.
  const int descriptor = open(translated.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return false;
  struct stat info;
  // Checked before the resize, so a file over the cap costs no memory.
  bool ok = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && uint64_t(info.st_size) <= maxBytes;
  if (ok) {
    out->resize(size_t(info.st_size));
    size_t done = 0;
    while (done < out->size()) {
      const ssize_t n = read(descriptor, out->data() + done, out->size() - done);
      if (n < 0 && errno == EINTR) continue;
      // The file ended before the size fstat gave, so it shrank meanwhile; the count then falls
      // short and the read fails as a whole.
      if (n <= 0) break;
      done += size_t(n);
    }
    ok = done == out->size();
  }
  close(descriptor);
  if (!ok) out->clear();
  return ok;
}

bool StorageFileSize(const char* path, uint64_t* size) {
  std::string translated;
  struct stat info;
  // lstat describes a link itself, so S_ISREG rejects it. size may be null when only the test is
  // wanted.
  if (!Translate(path, &translated) || lstat(translated.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (size != nullptr) *size = uint64_t(info.st_size);
  return true;
}

void SetStorageFaultHook(StorageFaultHook hook) { gFaultHook = hook; }

bool ReplaceStorageFile(const char* path, const void* bytes, size_t count, unsigned mode) {
  std::string target;
  if (!Translate(path, &target)) return false;
  const std::string folder = FolderOf(target);
  // A unique name in the target's folder, so that the rename stays on one
  // file system and two players writing at once never share a file.
  std::string temporary = target + ".XXXXXX";
  if (Fails(kStorageCreateTemporary)) return false;
  // mkostemp writes the chosen name over the X's in place, so temporary names the real file from
  // here on.
  const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) return false;
  bool ok = !Fails(kStorageWriteBytes) && WriteAll(descriptor, static_cast<const uint8_t*>(bytes), count);
  // Group and other bits are masked off: 0644 becomes 0600.
  ok = ok && fchmod(descriptor, mode_t(mode & 0700)) == 0;
  // This must come before the rename; otherwise a crash could leave the target's name on a file
  // whose bytes never reached the disk.
  ok = ok && !Fails(kStorageSyncFile) && fsync(descriptor) == 0;
  // close stands first in the expression, so the descriptor is released even when an earlier step
  // failed, and its own error still counts.
  ok = close(descriptor) == 0 && ok;
  ok = ok && !Fails(kStorageRename) && rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  if (Fails(kStorageSyncFolder)) return false;
  const int folderDescriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderDescriptor < 0) return false;
  const bool synced = fsync(folderDescriptor) == 0;
  close(folderDescriptor);
  return synced;
}

namespace {

// Whether path lies below folder once both are resolved (no link leads out).
bool IsInsideFolder(const std::string& path, const std::string& folder) {
  // With a null buffer realpath allocates the result, hence the frees below; it gives null for a
  // path that does not exist.
  char* realFolder = realpath(folder.c_str(), nullptr);
  const size_t slash = path.rfind('/');
  char* realParent = slash != std::string::npos ? realpath(path.substr(0, slash).c_str(), nullptr) : nullptr;
  bool inside = false;
  if (realFolder != nullptr && realParent != nullptr) {
    const size_t n = std::strlen(realFolder);
    inside = std::strncmp(realParent, realFolder, n) == 0 && realParent[n] == '/';
  }
  free(realFolder);
  free(realParent);
  return inside;
}

// Makes each folder of path below confineTo, never through a link.
bool MakeFolders(const std::string& path, const std::string& confineTo) {
  // The prefix is compared as text, so the next character must be a slash, or "/data/ab" would
  // pass as below "/data/a". Parent references are refused because they could climb out again.
  if (path.size() <= confineTo.size() + 1 || path.compare(0, confineTo.size(), confineTo) != 0 ||
      path[confineTo.size()] != '/' || path.find("/..") != std::string::npos || path.find("/./") != std::string::npos) {
    return false;
  }
  // With confineTo "/r" and path "/r/a/b/f" this visits "/r/a" and then "/r/a/b"; the last
  // component is never made.
  for (size_t at = path.find('/', confineTo.size() + 1); at != std::string::npos; at = path.find('/', at + 1)) {
    const std::string folder = path.substr(0, at);
    struct stat info;
    // A link to a folder is not S_ISDIR under lstat, so the walk stops there instead of passing
    // through it.
    if (lstat(folder.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) return false;
    } else if (mkdir(folder.c_str(), 0700) != 0) {
      return false;
    }
  }
  return IsInsideFolder(path, confineTo);
}

}  // namespace

// The root itself is not created and has to exist. Its trailing slashes are cut because
// MakeFolders expects the separator right after the prefix.
bool MakeFoldersWithin(const char* root, const char* path) {
  std::string translatedRoot, translatedPath;
  if (!Translate(root, &translatedRoot) || !Translate(path, &translatedPath)) return false;
  while (translatedRoot.size() > 1 && translatedRoot.back() == '/') translatedRoot.pop_back();
  return MakeFolders(translatedPath, translatedRoot);
}

bool RemoveStorageFile(const char* path) {
  std::string translated;
  struct stat info;
  if (!Translate(path, &translated) || lstat(translated.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  return unlink(translated.c_str()) == 0;
}

bool RemoveStorageFolder(const char* path) {
  std::string translated;
  struct stat info;
  if (!Translate(path, &translated) || lstat(translated.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  return rmdir(translated.c_str()) == 0;
}

bool ListStorageFolder(const char* folder, std::vector<StorageEntry>* out) {
  std::string translated;
  if (out == nullptr || !Translate(folder, &translated)) return false;
  out->clear();
  const int descriptor = open(translated.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return false;
  // On success the directory stream owns the descriptor and closedir closes it; only after a
  // failure is it closed by hand.
  DIR* directory = fdopendir(descriptor);
  if (directory == nullptr) {
    close(descriptor);
    return false;
  }
  while (struct dirent* item = readdir(directory)) {
    if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0) continue;
    struct stat info;
    // Looked up relative to the open folder. An entry that vanished since readdir is skipped and
    // does not fail the listing.
    if (fstatat(descriptor, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    StorageEntry entry;
    entry.name = item->d_name;
    entry.folder = S_ISDIR(info.st_mode);
    entry.size = S_ISREG(info.st_mode) ? uint64_t(info.st_size) : 0;
    out->push_back(std::move(entry));
  }
  closedir(directory);
  return true;
}

}  // namespace vxm
