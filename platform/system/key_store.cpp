/*
 * Keeps keys and their values in nested maps and mirrors them in a text file of [key] lines, each
 * followed by its name=value lines. Reload parses the file into keys_; Save writes the whole map
 * to a temporary file and renames it over the old one. SetValue and DeleteValue reload, change the
 * map and save, putting the reloaded map back if saving fails. HasKey and GetValue look only at
 * memory, so they do not see what others wrote since the last Reload. Both maps are indexed by
 * folded names, with the original spelling stored beside them.
 */
#include "platform/system/key_store.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/system/file_io.h"

namespace vxm {
namespace {

// Changes only the letters A to Z ('S', 83, becomes 's', 115); the bytes of other UTF-8 characters
// pass unchanged.
std::string Fold(const std::string& text) {
  std::string folded = text;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  }
  return folded;
}

// Keeps a value on one line. The backslash is doubled so that a text holding a real backslash and
// an 'n' does not come back as a line break: C:\new is stored as C:\\new.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// Undoes Escape. A backslash before any other character yields that character, and one at the very
// end is kept.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

}  // namespace

KeyStore::KeyStore(std::string filePath) : path_(std::move(filePath)) { Reload(); }

std::string KeyStore::DefaultPath() {
  char folder[kMaxPathBytes];
  if (!GetConfigFolder(folder, sizeof folder)) return std::string();
  return std::string(folder) + "/vexil/keys.ini";
}

bool KeyStore::Reload() {
  FILE* file = path_.empty() ? nullptr : fopen(path_.c_str(), "rb");
  if (file == nullptr) {
    // A file that is gone is an empty store; one that cannot be read now
    // keeps what was read before.
    if (path_.empty() || errno == ENOENT) keys_.clear();
    return false;
  }
  // Cleared only once the file is open, so a failed open for another reason than absence keeps the
  // old contents.
  keys_.clear();
  std::string content;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
  fclose(file);
  // Stays valid while more keys are added, since inserting into a std::map does not move its
  // elements.
  Key* current = nullptr;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    const std::string line = content.substr(start, end - start);
    start = end + 1;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string name = line.substr(1, line.size() - 2);
      // Headers that differ only in case share one entry: their values merge and the last spelling
      // wins.
      Key& key = keys_[Fold(name)];
      key.name = name;
      current = &key;
    } else if (current != nullptr) {
      // The first '=' divides the line, so "a=b=c" is the name "a" with the text "b=c".
      const size_t equals = line.find('=');
      if (equals == std::string::npos) continue;  // not a value line: skipped
      Value value{line.substr(0, equals), Unescape(line.substr(equals + 1))};
      current->values[Fold(value.name)] = value;
    }
  }
  return true;
}

bool KeyStore::Save() const {
  if (path_.empty()) return false;
  const size_t slash = path_.rfind('/');
  if (slash != std::string::npos && slash > 0) EnsureDirectory(path_.substr(0, slash + 1).c_str());
  std::string content;
  for (const auto& [folded, key] : keys_) {
    content += "[" + key.name + "]\n";
    for (const auto& [foldedName, value] : key.values) content += value.name + "=" + Escape(value.text) + "\n";
  }
  // The process id keeps two processes from writing the same temporary file, and staying in the
  // same folder lets rename replace the old file in one step.
  const std::string temporary = path_ + ".new." + std::to_string(getpid());
  const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) return false;
  FileHandle file;
  file.descriptor = descriptor;
  const bool written = FileWrite(file, content.data(), content.size()) == content.size() || content.empty();
  // The data must reach storage before the rename, or a crash could leave the new name on an
  // incomplete file.
  const bool synced = fsync(descriptor) == 0;
  close(descriptor);
  if (!written || !synced || rename(temporary.c_str(), path_.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool KeyStore::HasKey(const std::string& key) const { return keys_.count(Fold(key)) != 0; }

bool KeyStore::GetValue(const std::string& key, const std::string& name, std::string* value) const {
  auto foundKey = keys_.find(Fold(key));
  if (foundKey == keys_.end()) return false;
  auto foundValue = foundKey->second.values.find(Fold(name));
  if (foundValue == foundKey->second.values.end()) return false;
  *value = foundValue->second.text;
  return true;
}

bool KeyStore::SetValue(const std::string& key, const std::string& name, const std::string& value) {
  // These texts would be read back as something else: a name starting with '[' could pass for a
  // header, and '=' would end the name early. Values need no such test because Escape handles
  // their line breaks.
  if (key.empty() || HasLineBreak(key) || key.find(']') != std::string::npos || HasLineBreak(name) ||
      name.find('=') != std::string::npos || (!name.empty() && name[0] == '['))
    return false;
  Reload();  // what other stores of the file wrote since is kept
  // Copied after Reload, so undoing a failed save still keeps what others wrote.
  const auto saved = keys_;
  Key& entry = keys_[Fold(key)];
  if (entry.name.empty()) entry.name = key;
  entry.values[Fold(name)] = Value{name, value};
  if (Save()) return true;
  keys_ = saved;
  return false;
}

// Removes the value but not its key: a key left without values is still saved and HasKey still
// finds it.
bool KeyStore::DeleteValue(const std::string& key, const std::string& name) {
  Reload();
  auto foundKey = keys_.find(Fold(key));
  if (foundKey == keys_.end() || foundKey->second.values.count(Fold(name)) == 0) return false;
  const auto saved = keys_;
  foundKey->second.values.erase(Fold(name));
  if (Save()) return true;
  keys_ = saved;
  return false;
}

}  // namespace vxm
