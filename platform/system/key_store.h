// A small file-backed store of keys and named string values, in place of the
// system registry. Key paths ("HKEY_CURRENT_USER\Software\...") and value
// names compare without regard to ASCII case; the empty name is the key's
// default value. Every change reads the file again (keeping what another
// store of it wrote meanwhile) and rewrites it atomically.
#pragma once

#include <map>
#include <string>

namespace vxm {

class KeyStore {
 public:
  // The store kept in filePath; its contents are read now (a missing or
  // unreadable file is an empty store).
  explicit KeyStore(std::string filePath);

  // "<XDG config home>/vexil/keys.ini"; empty when no home is known.
  static std::string DefaultPath();

  bool HasKey(const std::string& key) const;
  // False when the key or the value does not exist.
  bool GetValue(const std::string& key, const std::string& name, std::string* value) const;
  // Creates the key when needed; false when the file could not be written
  // (the change is then not kept) or the text cannot be stored (a line
  // break in a key or a name, '=' in a name, ']' in a key).
  bool SetValue(const std::string& key, const std::string& name, const std::string& value);
  bool DeleteValue(const std::string& key, const std::string& name);

  // Reads the file again (a file that cannot be read now, but exists,
  // leaves the store as it was); false when it could not be read.
  bool Reload();
  const std::string& path() const { return path_; }

 private:
  struct Value {
    std::string name;
    std::string text;
  };
  struct Key {
    std::string name;
    std::map<std::string, Value> values;  // by folded name
  };

  bool Save() const;

  std::string path_;
  std::map<std::string, Key> keys_;  // by folded key path
};

}  // namespace vxm
