// The file layer: every file the player touches goes through these calls.
// Paths are UTF-8; the forms of the platform the movies come from are
// translated once ('\' separators) and drive ("C:") and share ("\\host")
// forms are refused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

enum FileOpenMode : int {
  kFileRead = 0,                   // any other mode: read an existing file
  kFileWrite = 1,                  // write-through, an existing file is replaced
  kFileReadWriteCreateAlways = 2,  // an existing file is replaced
  kFileTemporary = 3,              // read-write, gone when closed
  kFileAppend = 4,                 // write, opened or created, kept
};

enum FileSeekOrigin : int {
  kSeekBegin = 1,
  kSeekEnd = 2,
  kSeekCurrent = 0,  // any other value
};

struct FileHandle {
  int descriptor = -1;
  bool writeThrough = false;
};

constexpr size_t kMaxPathBytes = 4096;

// The POSIX form of a path into out (terminated); false for a null or empty
// path, a drive or share form, or when out is too small.
bool TranslatePath(const char* path, char* out, size_t capacity);

// False for a null or empty path, a refused path form, or when the file
// cannot be opened.
bool FileOpen(FileHandle* file, const char* path, int mode);
// Bytes read; 0 on failure or at the end.
size_t FileRead(FileHandle file, void* buffer, size_t count);
// Bytes written; 0 on failure.
size_t FileWrite(FileHandle file, const void* buffer, size_t count);
// The new position (low 32 bits), 0xFFFFFFFF on failure.
uint32_t FileSeek(FileHandle file, int32_t offset, int origin);
uint32_t FileTell(FileHandle file);
// The size (low 32 bits), 0 on failure.
uint32_t FileGetSize(FileHandle file);
bool FileClose(FileHandle file);

bool FileExists(const char* path);
// Why a file cannot be read: "there is no such file", "it is a folder" or
// the system's reason; null when it can.
const char* LocalFileProblem(const char* path);
bool FileDelete(const char* path);
bool FileMove(const char* newPath, const char* existingPath);
bool DirectoryRemove(const char* path);
void DirectoryCreate(const char* path);
// Creates the missing folders along the path; whether it is a folder afterwards.
bool EnsureDirectory(const char* path);
bool FileGetSizeByPath(const char* path, uint32_t* size);
// Milliseconds since 1970-01-01 UTC; 0 on failure.
double FileGetModificationTime(const char* path);
bool FileGetCreationTime(const char* path, double* time);

// Directory listing: kind 0 file, 1 folder, 2 ".", 3 "..".
struct DirectoryEntry {
  int kind = 0;
  char name[256] = {};
};
// The pattern is a folder and a last part with '*' and '?' ("*.*" means
// every name). Returns a listing handle, 0 when nothing matches.
uintptr_t FindFirst(const char* pattern, DirectoryEntry* entry);
bool FindNext(uintptr_t listing, DirectoryEntry* entry);
bool FindClose(uintptr_t listing);

// A regular file that only its owner may change, owned by root (or by this
// user when acceptOwnUser), in a folder that is not group- or world-writable.
// Administrator settings are read only from such files.
bool IsProtectedSystemFile(const char* path, bool acceptOwnUser);
// The folder of the system's own settings ("/etc", or VXM_SYSTEM_DIR for tests).
const char* GetSystemSettingsFolder(bool* overridden);

// Creates an empty new file "vexil..." in the temporary folder and stores its path.
bool MakeTempFileName(char* out, size_t capacity);
// The user's data folder (XDG data home), without a trailing '/'.
bool GetAppDataFolder(char* out, size_t capacity);
// The user's configuration folder (XDG config home), without a trailing '/'.
bool GetConfigFolder(char* out, size_t capacity);

}  // namespace vxm
