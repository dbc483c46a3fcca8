/*
 * Wraps POSIX file, folder and listing calls in functions that report trouble through their return
 * value. A path argument is first turned into a Path, whose ok flag must be tested before its text
 * is used. FileOpen fills a FileHandle that is then passed by value, so copies of it share one
 * descriptor and one file position until FileClose ends them together. A listing handle is a heap
 * object cast to an integer: FindFirst makes it, FindNext advances it, FindClose frees it. The
 * folder lookups near the end read environment variables and fall back to conventional places.
 */
#include "platform/system/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace vxm {

bool TranslatePath(const char* path, char* out, size_t capacity) {
  if (path == nullptr || path[0] == 0 || out == nullptr) return false;
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  // "\\host\share", "\\?\..." and "//host/share" name other machines or
  // device namespaces; "C:" names a drive. Neither exists here.
  if (separator(path[0]) && separator(path[1])) return false;
  // Setting bit 0x20 folds ASCII capitals onto small letters: 'C' (0x43) becomes 'c' (0x63).
  // Reading path[1] stays in bounds because path[0] is not the terminator.
  if (((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':') return false;
  const size_t length = strlen(path);
  // The terminator counts: 4095 characters fit a buffer of 4096, 4096 do not. Nothing has been
  // written to out yet, so a refused path leaves it as it was.
  if (length + 1 > capacity) return false;
  // The bound includes length itself, which copies the terminator too.
  for (size_t i = 0; i <= length; ++i) out[i] = path[i] == '\\' ? '/' : path[i];
  return true;
}

namespace {

// Holds a translated path on the stack. The initializer of ok is what fills text, so text is
// indeterminate when ok is false.
struct Path {
  char text[kMaxPathBytes];
  bool ok;
  explicit Path(const char* path) : ok(TranslatePath(path, text, sizeof text)) {}
};

// The integer division drops the part below a millisecond: 1 s and 999900000 ns give 1999.
double TimeMs(const struct timespec& time) {
  return double(time.tv_sec) * 1000.0 + double(time.tv_nsec / 1000000);
}

}  // namespace

// Writes to file only on success. An unknown mode opens for reading. kFileAppend keeps the
// contents but starts at position 0, so writing at the end takes a FileSeek first.
bool FileOpen(FileHandle* file, const char* path, int mode) {
  Path translated(path);
  if (!translated.ok || file == nullptr) return false;
  int flags;
  switch (mode) {
    // O_DSYNC makes each write wait until its data has reached the storage device.
    case kFileWrite: flags = O_WRONLY | O_CREAT | O_TRUNC | O_DSYNC; break;
    case kFileReadWriteCreateAlways: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    case kFileTemporary: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    case kFileAppend: flags = O_WRONLY | O_CREAT; break;
    default: flags = O_RDONLY; break;
  }
  // The permission bits count only when the file is created, and the process umask is taken off
  // them. O_CLOEXEC keeps the descriptor out of programs started later.
  const int descriptor = open(translated.text, flags | O_CLOEXEC, 0644);
  if (descriptor < 0) return false;
  struct stat info;
  // A read-only open succeeds on a folder, so folders have to be turned away here, after the open.
  if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(descriptor);
    return false;
  }
  // Delete-on-close: the name goes now, the open file lives until closed.
  if (mode == kFileTemporary) unlink(translated.text);
  file->descriptor = descriptor;
  file->writeThrough = mode == kFileWrite;
  return true;
}

// Loops because one read may deliver less than asked. With 6 bytes left and count 10, it gets 6,
// then 0, and returns 6. An error midway also returns what had arrived, so a short count alone
// does not tell an error from the end.
size_t FileRead(FileHandle file, void* buffer, size_t count) {
  if (file.descriptor < 0 || buffer == nullptr) return 0;
  char* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = read(file.descriptor, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done;
    if (n == 0) break;
    done += size_t(n);
  }
  return done;
}

// All or nothing in its result, unlike FileRead: a failure midway returns 0 although earlier bytes
// may already be in the file. A count of 0 returns 0 as well.
size_t FileWrite(FileHandle file, const void* buffer, size_t count) {
  if (file.descriptor < 0) return 0;
  const char* bytes = static_cast<const char*>(buffer);
  size_t written = 0;
  while (written < count) {
    const ssize_t n = write(file.descriptor, bytes + written, count - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    written += static_cast<size_t>(n);
  }
  return written;
}

// A negative offset moves backwards from the origin. Only the low 32 bits come back, so position
// 4294967301 is reported as 5.
uint32_t FileSeek(FileHandle file, int32_t offset, int origin) {
  if (file.descriptor < 0) return 0xFFFFFFFFu;
  const int whence = origin == kSeekBegin ? SEEK_SET : origin == kSeekEnd ? SEEK_END : SEEK_CUR;
  const off_t position = lseek(file.descriptor, off_t(offset), whence);
  return position < 0 ? 0xFFFFFFFFu : uint32_t(uint64_t(position));
}

uint32_t FileTell(FileHandle file) { return FileSeek(file, 0, kSeekCurrent); }

uint32_t FileGetSize(FileHandle file) {
  struct stat info;
  if (file.descriptor < 0 || fstat(file.descriptor, &info) != 0) return 0;
  return uint32_t(uint64_t(info.st_size));
}

bool FileClose(FileHandle file) { return file.descriptor >= 0 && close(file.descriptor) == 0; }

// True for folders too. Links are followed, so a link whose target is gone counts as absent.
bool FileExists(const char* path) {
  Path translated(path);
  struct stat info;
  return translated.ok && stat(translated.text, &info) == 0;
}

// Tests run from the most basic to the most specific, and the first that fails names the problem.
// Text from strerror belongs to the library and may be overwritten by a later call, so use or copy
// it soon.
const char* LocalFileProblem(const char* path) {
  Path translated(path);
  if (!translated.ok) return "the path cannot be used";
  struct stat info;
  if (stat(translated.text, &info) != 0) return errno == ENOENT ? "there is no such file" : std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return "it is a folder";
  if (access(translated.text, R_OK) != 0) return std::strerror(errno);
  return nullptr;
}

bool FileDelete(const char* path) {
  Path translated(path);
  return translated.ok && unlink(translated.text) == 0;
}

bool FileMove(const char* newPath, const char* existingPath) {
  Path to(newPath), from(existingPath);
  if (!to.ok || !from.ok) return false;
  // Moving never replaces an existing file.
  struct stat info;
  // rename would silently replace the target, hence the test. lstat looks at the name itself, so
  // even a link that leads nowhere counts as an existing file.
  if (lstat(to.text, &info) == 0) return false;
  return rename(from.text, to.text) == 0;
}

bool DirectoryRemove(const char* path) {
  Path translated(path);
  return translated.ok && rmdir(translated.text) == 0;
}

// Makes one level only and drops the result; EnsureDirectory is the call that makes parents and
// reports the outcome.
void DirectoryCreate(const char* path) {
  Path translated(path);
  if (translated.ok) mkdir(translated.text, 0755);
}

bool EnsureDirectory(const char* path) {
  Path translated(path);
  if (!translated.ok) return false;
  struct stat info;
  // Whatever already stands at the path decides at once: a folder is success, a plain file is
  // failure.
  if (stat(translated.text, &info) == 0) return S_ISDIR(info.st_mode);
  char* text = translated.text;
  const size_t length = strlen(text);
  // Cuts the text at each '/' in turn to make the parents. "/a/b/c" makes "/a" and "/a/b" here and
  // the last part below. Starting at 1 skips a leading '/', which would leave an empty name.
  for (size_t i = 1; i < length; ++i) {
    if (text[i] != '/') continue;
    text[i] = 0;
    // The result is ignored because parents usually exist already; the final stat gives the real
    // answer.
    mkdir(text, 0755);
    text[i] = '/';
  }
  // With a trailing '/', as in "a/b/", the loop has already made the last folder. length is at
  // least 1, since TranslatePath refuses an empty path.
  if (text[length - 1] != '/') mkdir(text, 0755);
  return stat(text, &info) == 0 && S_ISDIR(info.st_mode);
}

// size is left untouched on failure and otherwise receives the low 32 bits.
bool FileGetSizeByPath(const char* path, uint32_t* size) {
  Path translated(path);
  struct stat info;
  if (!translated.ok || stat(translated.text, &info) != 0) return false;
  *size = uint32_t(uint64_t(info.st_size));
  return true;
}

double FileGetModificationTime(const char* path) {
  Path translated(path);
  struct stat info;
  if (!translated.ok || stat(translated.text, &info) != 0) return 0;
  return TimeMs(info.st_mtim);
}

// Prefers the birth time and falls back to the time of the last status change, which is later than
// creation once the file has been altered. time is written only on success.
bool FileGetCreationTime(const char* path, double* time) {
  Path translated(path);
  if (!translated.ok) return false;
#ifdef STATX_BTIME
  struct statx extended;
  if (statx(AT_FDCWD, translated.text, 0, STATX_BTIME | STATX_CTIME, &extended) == 0) {
    // The call can succeed without a birth time, as not every filesystem keeps one; stx_mask tells
    // which fields were really filled.
    const struct statx_timestamp& stamp = (extended.stx_mask & STATX_BTIME) ? extended.stx_btime : extended.stx_ctime;
    *time = double(stamp.tv_sec) * 1000.0 + double(stamp.tv_nsec / 1000000);
    return true;
  }
#endif
  struct stat info;
  if (stat(translated.text, &info) != 0) return false;
  *time = TimeMs(info.st_ctim);
  return true;
}

namespace {

// The state behind a listing handle. directory stays null until opendir succeeds, and FindClose
// relies on that. dotsGiven runs from 0 to 2.
struct Listing {
  DIR* directory = nullptr;
  char folder[kMaxPathBytes];
  char pattern[256];
  int dotsGiven = 0;  // "." and ".." come first, as the platform lists them
};

// Returns false for a name or full path that does not fit, which makes FindNext pass over that
// entry instead of cutting its name.
bool Fill(Listing* listing, const char* name, DirectoryEntry* entry) {
  if (strlen(name) >= sizeof entry->name) return false;
  if (strcmp(name, ".") == 0) {
    entry->kind = 2;
  } else if (strcmp(name, "..") == 0) {
    entry->kind = 3;
  } else {
    char full[kMaxPathBytes];
    if (snprintf(full, sizeof full, "%s/%s", listing->folder, name) >= int(sizeof full)) return false;
    struct stat info;
    // stat follows links, so a link to a folder is listed as a folder. An entry that cannot be
    // examined is listed as a file.
    entry->kind = (stat(full, &info) == 0 && S_ISDIR(info.st_mode)) ? 1 : 0;
  }
  strcpy(entry->name, name);
  return true;
}

// With no flags set, '*' also matches names that begin with a dot, and letter case counts.
bool Matches(const Listing* listing, const char* name) {
  return fnmatch(listing->pattern, name, 0) == 0;
}

}  // namespace

bool FindNext(uintptr_t handle, DirectoryEntry* entry) {
  Listing* listing = reinterpret_cast<Listing*>(handle);
  if (listing == nullptr || entry == nullptr) return false;
  while (listing->dotsGiven < 2) {
    // The count goes up whether or not the name matches, so each dot name is tried once. For
    // "*.txt" both fail and the search moves straight on to readdir.
    const char* dot = listing->dotsGiven++ == 0 ? "." : "..";
    if (Matches(listing, dot) && Fill(listing, dot, entry)) return true;
  }
  while (struct dirent* item = readdir(listing->directory)) {
    if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0) continue;
    if (Matches(listing, item->d_name) && Fill(listing, item->d_name, entry)) return true;
  }
  return false;
}

// Splits at the last '/': "a\b\*.txt" lists "a/b" with "*.txt", and "*.txt" lists ".". A nonzero
// result must be given to FindClose; on 0 everything has been freed already.
uintptr_t FindFirst(const char* pattern, DirectoryEntry* entry) {
  Path translated(pattern);
  if (!translated.ok || entry == nullptr) return 0;
  Listing* listing = new (std::nothrow) Listing;
  if (listing == nullptr) return 0;
  char* slash = strrchr(translated.text, '/');
  const char* last = slash ? slash + 1 : translated.text;
  if (strlen(last) >= sizeof listing->pattern) {
    delete listing;
    return 0;
  }
  // To fnmatch, "*.*" demands a dot and would leave out a name such as "README", so it becomes
  // "*". So does an empty last part, as in "a/".
  strcpy(listing->pattern, strcmp(last, "*.*") == 0 || last[0] == 0 ? "*" : last);
  // For "/x*" the only '/' is the root itself; cutting there would leave an empty folder name.
  if (slash == translated.text) {
    strcpy(listing->folder, "/");
  } else if (slash != nullptr) {
    *slash = 0;
    strcpy(listing->folder, translated.text);
  } else {
    strcpy(listing->folder, ".");
  }
  listing->directory = opendir(listing->folder);
  if (listing->directory == nullptr || !FindNext(uintptr_t(listing), entry)) {
    FindClose(uintptr_t(listing));
    return 0;
  }
  return uintptr_t(listing);
}

// Frees the listing even when closedir fails, so the handle must not be used again whatever the
// result.
bool FindClose(uintptr_t handle) {
  Listing* listing = reinterpret_cast<Listing*>(handle);
  if (listing == nullptr) return false;
  const bool ok = listing->directory == nullptr || closedir(listing->directory) == 0;
  delete listing;
  return ok;
}

// Checks the file and then the folder that holds it, because write access to a folder is enough to
// replace a file in it, whatever the file's own mode.
bool IsProtectedSystemFile(const char* path, bool acceptOwnUser) {
  Path translated(path);
  struct stat info;
  if (!translated.ok || stat(translated.text, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const auto ownerOk = [acceptOwnUser](uid_t owner) { return owner == 0 || (acceptOwnUser && owner == geteuid()); };
  if (!ownerOk(info.st_uid) || (info.st_mode & (S_IWGRP | S_IWOTH))) return false;
  char* slash = strrchr(translated.text, '/');
  if (slash == nullptr) return false;
  // For a file directly under the root, such as "/x", the '/' is kept so that the root folder is
  // examined.
  if (slash == translated.text) slash[1] = 0; else *slash = 0;
  struct stat folder;
  return stat(translated.text, &folder) == 0 && ownerOk(folder.st_uid) && !(folder.st_mode & (S_IWGRP | S_IWOTH));
}

// Only an absolute override counts. The result is either a literal or memory of the environment,
// so the caller must not free it, and a later change to the environment may invalidate it.
const char* GetSystemSettingsFolder(bool* overridden) {
  const char* folder = getenv("VXM_SYSTEM_DIR");
  const bool useOverride = folder != nullptr && folder[0] == '/';
  if (overridden != nullptr) *overridden = useOverride;
  return useOverride ? folder : "/etc";
}

bool MakeTempFileName(char* out, size_t capacity) {
  const char* folder = getenv("TMPDIR");
  if (folder == nullptr || folder[0] == 0) folder = "/tmp";
  char name[kMaxPathBytes];
  if (snprintf(name, sizeof name, "%s/vexilXXXXXX", folder) >= int(sizeof name)) return false;
  // mkstemp replaces the six X characters and creates the file in one step, so the name cannot
  // belong to a file that already existed. The file stays after this function returns, and
  // deleting it is up to the caller.
  const int descriptor = mkstemp(name);
  if (descriptor < 0) return false;
  close(descriptor);
  if (strlen(name) + 1 > capacity) {
    // The caller never learns this name, so the file must go now or it would be left behind.
    unlink(name);
    return false;
  }
  strcpy(out, name);
  return true;
}

namespace {

// A relative value in the variable is ignored in favour of the home folder: HOME "/home/u" with
// ".config" gives "/home/u/.config". Trailing '/' characters are cut, but a lone "/" stays. out
// may hold cut text when the result is false.
bool XdgFolder(const char* variable, const char* fallback, char* out, size_t capacity) {
  const char* value = getenv(variable);
  int written;
  if (value != nullptr && value[0] == '/') {
    written = snprintf(out, capacity, "%s", value);
  } else {
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] != '/') return false;
    written = snprintf(out, capacity, "%s/%s", home, fallback);
  }
  if (written < 0 || size_t(written) >= capacity) return false;
  while (written > 1 && out[written - 1] == '/') out[--written] = 0;
  return true;
}

}  // namespace

bool GetAppDataFolder(char* out, size_t capacity) {
  return XdgFolder("XDG_DATA_HOME", ".local/share", out, capacity);
}

bool GetConfigFolder(char* out, size_t capacity) { return XdgFolder("XDG_CONFIG_HOME", ".config", out, capacity); }

}  // namespace vxm
