// The player-wide settings that the settings manager keeps by name (texts
// and numbers), as far as the sandbox writes them: the local path and time
// of the last local-security warning that led the user to the settings.
// They live in a file under the user's configuration folder (names compare
// there without case); every change rewrites it through a new file and a
// rename, so a failed write leaves the old file as it was. Values set in this
// run hold for the run even when the file could not take them.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace vxm {

class KeyStore;

// The player's settings store, once it is there: the settings go to it
// instead of the file.
class GlobalSettingsStore {
 public:
  virtual ~GlobalSettingsStore() = default;
  virtual bool SetText(const char* name, const char* value) = 0;
  virtual bool SetNumber(const char* name, double value) = 0;
};

class GlobalSettings {
 public:
  // The file at DefaultPath(), chosen at first use.
  GlobalSettings();
  // The file at filePath; an empty path keeps the settings in memory only.
  explicit GlobalSettings(std::string filePath);
  ~GlobalSettings();
  GlobalSettings(const GlobalSettings&) = delete;
  GlobalSettings& operator=(const GlobalSettings&) = delete;

  // "<configuration folder>/vexil/settings.ini"; empty when no folder is known.
  static std::string DefaultPath();

  // Later settings go to the store (null: to the file again).
  void SetStore(GlobalSettingsStore* store) { store_ = store; }

  // The value holds for this run in any case; false when the file could not
  // be written (it then keeps its old contents).
  bool SetGlobalSetting(const char* name, const char* value);
  bool SetGlobalNumber(const char* name, double value);
  // False when the name holds no value of that kind.
  bool GetText(const char* name, std::string* out);
  bool GetNumber(const char* name, double* out);

 private:
  void Load();
  bool FileValue(const char* name, std::string* out) const;
  bool Store(const std::string& name, const std::string& encoded);

  GlobalSettingsStore* store_ = nullptr;
  bool loaded_ = false;
  bool useDefaultPath_ = false;
  std::string path_;
  std::unique_ptr<KeyStore> file_;
  std::map<std::string, std::string> texts_;  // set in this run
  std::map<std::string, double> numbers_;
};

}  // namespace vxm
