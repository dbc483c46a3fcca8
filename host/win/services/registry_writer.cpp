/*
 * Writes string values to the key store, builds the file-association entries and replaces colons
 * in volume names. WriteFileAssociations sends each entry through RegistryWriteString as a default
 * value, so the rule for values already set is applied there.
 */
#include "host/win/services/registry_writer.h"

#include <cstring>
#include <string>

namespace vxm {

int RegistryWriteString(KeyStore* store, const char* root, const char* subkey, const char* text,
                        bool onlyIfUnset, const char* valueName) {
  if (store == nullptr || root == nullptr || subkey == nullptr || text == nullptr) return 0;
  const std::string key = std::string(root) + "\\" + subkey;
  if (valueName == nullptr) {
    std::string existing;
    // A default value that is present but empty counts as unset and is overwritten.
    if (onlyIfUnset && store->GetValue(key, "", &existing) && !existing.empty()) return 1;
    return store->SetValue(key, "", text) ? 1 : 0;
  }
  return store->SetValue(key, valueName, text) ? 1 : 0;
}

bool WriteFileAssociations(KeyStore* store, const char* programPath) {
  if (programPath == nullptr) return false;
  // The quotes keep a program path with spaces together as one word of the command.
  const std::string command = std::string("\"") + programPath + "\" %1";
  const std::string program = programPath;
  struct Entry {
    const char* subkey;
    std::string text;
    bool onlyIfUnset;
  } entries[] = {
      {"TremlorVexil.TremlorVexil\\shell\\open\\command", command, false},
      {"TremlorVexil.TremlorVexil\\DefaultIcon", program + ",-608", true},
      {".vxm", "TremlorVexil.TremlorVexil", true},
      {".vxp", "TremlorVexil.TremlorVexil", true},
      {"VexilVideo.VexilVideo\\shell\\open\\command", command, false},
      {"VexilVideo.VexilVideo\\DefaultIcon", program + ",-202", true},
      {".vxs", "VexilVideo.VexilVideo", true},
  };
  bool all = true;
  for (const Entry& entry : entries) {
    // The call stands on the right of &=, so it runs even after an earlier failure and the
    // remaining entries are still written.
    all &= RegistryWriteString(store, kClassesRoot, entry.subkey, entry.text.c_str(), entry.onlyIfUnset, nullptr) == 1;
  }
  return all;
}

void MakeVolumeNameSafe(char* text, size_t capacity) {
  if (text == nullptr) return;
  std::string out;
  for (const char* p = text; *p; ++p) {
    // Each colon adds three characters: "C:" becomes "C_VOL" and needs a capacity of 6 with the
    // final 0.
    if (*p == ':') out += "_VOL"; else out += *p;
  }
  if (out.size() + 1 > capacity) return;  // left as it was
  memcpy(text, out.c_str(), out.size() + 1);
}

}  // namespace vxm
