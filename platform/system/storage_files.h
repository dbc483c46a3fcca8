// File operations of the player's own storage (shared objects, settings):
// plain files only, never through a symbolic link, read with a size cap and
// replaced atomically, so that a crash or a full disk at any step leaves
// either the old file or the new one, never a mix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vxm {

// Reads the plain file at path whole; false when it is missing, is a link
// or not a plain file, holds more than maxBytes, or cannot be read in full.
bool ReadStorageFile(const char* path, size_t maxBytes, std::vector<uint8_t>* out);

// Whether path names a plain file (a link is not followed); its size.
bool StorageFileSize(const char* path, uint64_t* size);

// The steps of a replacement, in order.
enum StorageWriteStep : int {
  kStorageCreateTemporary = 0,  // a new uniquely named file beside the target
  kStorageWriteBytes,
  kStorageSyncFile,
  kStorageRename,               // over the target in one step
  kStorageSyncFolder,
  kStorageWriteStepCount,
};
// Makes path hold exactly the bytes: they go to a new file in the same
// folder, which is flushed to the disk and renamed over path. False when any
// step fails; path then keeps its old contents (or stays absent), and the
// new file is removed. The file gets the permission bits of mode (only
// the owner's are kept).
bool ReplaceStorageFile(const char* path, const void* bytes, size_t count, unsigned mode = 0600);
// For tests: a function that says whether a step is to fail as if the disk
// refused it (null: none fails).
using StorageFaultHook = bool (*)(StorageWriteStep step);
void SetStorageFaultHook(StorageFaultHook hook);

// Makes the folders that lead to path (0700, never through a link) when
// path lies inside root; false otherwise, or when a folder cannot be made.
bool MakeFoldersWithin(const char* root, const char* path);

// Removes a plain file or a link itself; false when nothing was removed.
bool RemoveStorageFile(const char* path);
// Removes an empty folder (not through a link).
bool RemoveStorageFolder(const char* path);

struct StorageEntry {
  std::string name;
  bool folder = false;  // a real folder (links are listed as files)
  uint64_t size = 0;    // plain files
};
// The entries of a folder without "." and "..", not following links; false
// when the folder cannot be listed.
bool ListStorageFolder(const char* folder, std::vector<StorageEntry>* out);

}  // namespace vxm
