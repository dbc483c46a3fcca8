// String values of the key store as the host writes them: default values
// (optionally only when unset) and named values; and the file-association
// keys, which the player writes into its own store only (it never makes
// itself the desktop's handler for movie files).
#pragma once

#include "platform/system/key_store.h"

namespace vxm {

constexpr char kClassesRoot[] = "HKEY_CLASSES_ROOT";
constexpr char kCurrentUser[] = "HKEY_CURRENT_USER";

// 1 on success. Without a value name (null) the key's default value is
// written; with onlyIfUnset a non-empty default value already there is kept
// (and 1 returned). With a value name that named value is written.
int RegistryWriteString(KeyStore* store, const char* root, const char* subkey, const char* text,
                        bool onlyIfUnset, const char* valueName);

// The association entries for the program path, in their order; whether
// every write succeeded.
bool WriteFileAssociations(KeyStore* store, const char* programPath);

// Every ':' becomes "_VOL" (in place; the buffer must hold the longer text).
void MakeVolumeNameSafe(char* text, size_t capacity);

}  // namespace vxm
