/*
 * Keeps named texts and numbers for the run in two maps and passes each change on to the attached
 * store or, without one, to a key file. Load chooses and opens the file once, at first use. The
 * getters ask the maps first and then the file, but not the attached store. A name sits in at most
 * one of the maps, because each setter erases it from the other.
 */
#include "net/global_settings.h"

#include <cstdio>
#include <cstdlib>

#include "platform/system/file_io.h"
#include "platform/system/key_store.h"

namespace vxm {
namespace {

// One key of the file holds the settings (names compare there without
// case); a value's first two bytes say its kind: "s:" text, "n:" number.
constexpr char kSettingsKey[] = "global";

std::string EncodeNumber(double value) {
  char text[40];
  // Seventeen significant digits bring a finite double back exactly when it is read again.
  std::snprintf(text, sizeof text, "n:%.17g", value);
  return text;
}

bool DecodeNumber(const std::string& text, double* out) {
  if (text.size() < 3) return false;
  char* end = nullptr;
  const double value = std::strtod(text.c_str() + 2, &end);
  // Text left over after the number, as in "n:12x", makes the value invalid.
  if (end == nullptr || *end != 0) return false;
  *out = value;
  return true;
}

}  // namespace

GlobalSettings::GlobalSettings() : useDefaultPath_(true) {}

GlobalSettings::GlobalSettings(std::string filePath) : path_(std::move(filePath)) {}

GlobalSettings::~GlobalSettings() = default;

std::string GlobalSettings::DefaultPath() {
  char folder[kMaxPathBytes];
  if (!GetConfigFolder(folder, sizeof folder)) return std::string();
  return std::string(folder) + "/vexil/settings.ini";
}

void GlobalSettings::Load() {
  if (loaded_) return;
  loaded_ = true;
  if (useDefaultPath_) path_ = DefaultPath();
  if (!path_.empty()) file_ = std::make_unique<KeyStore>(path_);
}

bool GlobalSettings::FileValue(const char* name, std::string* out) const {
  // Two bytes are the least that can hold the kind prefix, so GetText can cut it off without a
  // length check of its own.
  return file_ != nullptr && file_->GetValue(kSettingsKey, name, out) && out->size() >= 2;
}

bool GlobalSettings::Store(const std::string& name, const std::string& encoded) {
  // Without a file Load has left the path empty, and a setting held in memory counts as stored.
  if (file_ == nullptr) return path_.empty();
  // What another player wrote since this one read the file is kept.
  file_->Reload();
  return file_->SetValue(kSettingsKey, name, encoded);
}

bool GlobalSettings::SetGlobalSetting(const char* name, const char* value) {
  if (name == nullptr || name[0] == 0) return false;
  Load();
  const std::string text = value != nullptr ? value : "";
  numbers_.erase(name);
  texts_[name] = text;
  if (store_ != nullptr) return store_->SetText(name, text.c_str());
  return Store(name, "s:" + text);
}

bool GlobalSettings::SetGlobalNumber(const char* name, double value) {
  if (name == nullptr || name[0] == 0) return false;
  Load();
  texts_.erase(name);
  numbers_[name] = value;
  if (store_ != nullptr) return store_->SetNumber(name, value);
  return Store(name, EncodeNumber(value));
}

bool GlobalSettings::GetText(const char* name, std::string* out) {
  if (name == nullptr) return false;
  Load();
  // A number set in this run hides a text that the file may still hold under the name, as after a
  // failed write.
  if (numbers_.count(name) != 0) return false;
  auto it = texts_.find(name);
  if (it != texts_.end()) {
    *out = it->second;
    return true;
  }
  std::string stored;
  if (!FileValue(name, &stored) || stored.compare(0, 2, "s:") != 0) return false;
  *out = stored.substr(2);
  return true;
}

bool GlobalSettings::GetNumber(const char* name, double* out) {
  if (name == nullptr) return false;
  Load();
  if (texts_.count(name) != 0) return false;
  auto it = numbers_.find(name);
  if (it != numbers_.end()) {
    *out = it->second;
    return true;
  }
  std::string stored;
  return FileValue(name, &stored) && stored.compare(0, 2, "n:") == 0 && DecodeNumber(stored, out);
}

}  // namespace vxm
