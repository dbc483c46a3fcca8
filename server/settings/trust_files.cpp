/*
 * Reads the local trust lists and the author prompt from the system and user locations, and tells
 * whether a path is covered by a list. File bytes become UTF-8 text, then lines, then entries in
 * one normalised POSIX form. MatchTrustList compares against that form, so the path it is given
 * should have passed through NormalizeTrustPath as well. No state is kept here; results go into
 * the caller's lists.
 */
#include "server/settings/trust_files.h"

#include <cstring>

#include "core/base/text_conversion.h"
#include "core/memory/mem_alloc.h"
#include "net/file_url_paths.h"
#include "net/url_string.h"
#include "platform/system/file_io.h"
#include "platform/system/storage_files.h"

namespace vxm {
namespace {

constexpr size_t kMaxTrustFileBytes = 1 << 20;

// Only spaces are cut, not tabs: "  /a b " gives "/a b", and a line of spaces gives an empty
// string.
std::string Trimmed(const std::string& line) {
  const size_t b = line.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  const size_t e = line.find_last_not_of(' ');
  return line.substr(b, e - b + 1);
}

// CR and LF each end a line, so "a\r\nb" gives "a", "" and "b". Both parsers pass over the empty
// ones.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Folds ASCII letters only, whatever the locale. Text that ends before the prefix does is no
// match.
bool StartsWithNoCase(const std::string& text, size_t at, const char* prefix) {
  for (size_t i = 0; prefix[i] != 0; ++i) {
    if (at + i >= text.size()) return false;
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    char p = prefix[i];
    if (p >= 'A' && p <= 'Z') p = char(p + 32);
    if (c != p) return false;
  }
  return true;
}

std::string ReadText(const uint8_t* bytes, size_t size) {
  // The text up to its end, in UTF-8, whatever the byte-order mark said.
  const int encoding = DetectByteOrderMark(bytes, size);
  size_t skip = encoding == kEncodingUtf8 ? 3 : encoding == kEncodingSystem ? 0 : 2;
  // Without this limit, size - skip could wrap around to a huge length.
  if (skip > size) skip = size;
  char* text = ConvertTextToUtf8(bytes + skip, size - skip, encoding);
  std::string out = text != nullptr ? text : "";
  MemFree(text);
  return out;
}

}  // namespace

// Out is cleared before text is read, so the two must be different strings; after a false result
// it is empty. Relative paths are refused. Trailing slashes go, "/a/b/" becoming "/a/b", but a
// lone "/" stays.
bool NormalizeTrustPath(const std::string& text, std::string* out) {
  out->clear();
  if (text.empty()) return false;
  UrlString url;
  if (StartsWithNoCase(text, 0, "file:")) {
    url.text.SetText(text.c_str());
  } else if (text[0] == '/') {
    // A plain path takes the detour through a file URL so that both spellings of an entry end in
    // the same form.
    StringBuffer fileUrl;
    if (!PosixPathToFileUrl(text.c_str(), &fileUrl)) return false;
    url.text.SetText(fileUrl.Data());
  } else {
    return false;
  }
  url.Parse();
  StringBuffer path;
  if (url.kind != kUrlFile || !FileUrlToPosixPath(url, &path) || path.Data() == nullptr) return false;
  *out = path.Data();
  while (out->size() > 1 && out->back() == '/') out->pop_back();
  return !out->empty();
}

void ParseTrustFile(const uint8_t* bytes, size_t size, std::vector<std::string>* list) {
  for (const std::string& raw : Lines(ReadText(bytes, size))) {
    // Tested before trimming; an indented '#' line is still dropped, since NormalizeTrustPath
    // refuses it.
    if (raw.empty() || raw[0] == '#') continue;
    std::string path;
    // Entries go in at the front, so "/a" followed by "/b" is listed as "/b", "/a". Matching does
    // not depend on the order.
    if (NormalizeTrustPath(Trimmed(raw), &path)) list->insert(list->begin(), path);
  }
}

bool ParseAuthorFile(const uint8_t* bytes, size_t size) {
  for (std::string line : Lines(ReadText(bytes, size))) {
    const size_t comment = line.find('#');
    if (comment != std::string::npos) line.erase(comment);
    if (!StartsWithNoCase(line, 0, "LocalSecurityPrompt")) continue;
    // In "LocalSecurityPrompt = Author" the key ends at 19, '=' is at 20 and the value starts at
    // 22. The key must open the line, and the value is compared only as a prefix.
    size_t p = std::strlen("LocalSecurityPrompt");
    while (p < line.size() && line[p] == ' ') ++p;
    if (p >= line.size() || line[p] != '=') continue;
    ++p;
    while (p < line.size() && line[p] == ' ') ++p;
    if (StartsWithNoCase(line, p, "Author")) return true;
  }
  return false;
}

bool MatchTrustList(const std::string& path, const std::vector<std::string>& list) {
  for (const std::string& entry : list) {
    if (PosixPathIsAtOrBelow(path.c_str(), entry.c_str())) return true;
  }
  return false;
}

// The folder must end in '/', because names are appended directly.
void ReadTrustLocation(const std::string& folder, std::vector<std::string>* list, bool* authorPrompt) {
  if (folder.empty()) return;
  std::vector<uint8_t> bytes;
  // A location without this file leaves the prompt as it was; one with it replaces the value. The
  // user location is read last, so its file decides over the system's.
  if (ReadStorageFile((folder + "VexilAuthor.cfg").c_str(), kMaxTrustFileBytes, &bytes)) {
    *authorPrompt = ParseAuthorFile(bytes.data(), bytes.size());
  }
  const std::string trustFolder = folder + "VexilPlayerTrust/";
  std::vector<StorageEntry> entries;
  if (!ListStorageFolder(trustFolder.c_str(), &entries)) return;
  for (const StorageEntry& e : entries) {
    // Subfolders are not searched.
    if (e.folder) continue;
    if (ReadStorageFile((trustFolder + e.name).c_str(), kMaxTrustFileBytes, &bytes)) {
      ParseTrustFile(bytes.data(), bytes.size(), list);
    }
  }
}

std::string UserTrustLocation() {
  char folder[kMaxPathBytes];
  if (!GetAppDataFolder(folder, sizeof folder) || folder[0] == 0) return {};
  return std::string(folder) + "/vexil/#Security/";
}

TrustLists LoadTrustLocations(const std::string& systemFolder) {
  TrustLists lists;
  std::string system = systemFolder;
  if (!system.empty() && system.back() != '/') system.push_back('/');
  ReadTrustLocation(system, &lists.system, &lists.authorPrompt);
  ReadTrustLocation(UserTrustLocation(), &lists.user, &lists.authorPrompt);
  return lists;
}

}  // namespace vxm
