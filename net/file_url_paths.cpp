/*
 * Converts between absolute POSIX paths and file URLs by text alone; nothing here looks at the
 * disk, so links are not followed. FileUrlToPosixPath hands the URL's path to
 * LocalPathToPosixPath, which rebuilds it from its segments, while PosixPathToFileUrl goes the
 * other way. Both mappings towards POSIX empty the output first, so it stays empty on a refusal.
 */
#include "net/file_url_paths.h"

#include <cstring>
#include <string>
#include <vector>

namespace vxm {

bool PosixPathToFileUrl(const char* posixPath, StringBuffer* out) {
  if (posixPath == nullptr || posixPath[0] != '/' || std::strchr(posixPath, '\\') != nullptr) return false;
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char* p = posixPath; *p != 0; ++p) {
    const uint8_t c = uint8_t(*p);
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '-' || c == '_' || c == '~' || c == '/' || c >= 128;
    if (kept) {
      url.push_back(char(c));
    } else {
      url.push_back('%');
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 15]);
    }
  }
  out->SetTextN(url.data(), url.size());
  return true;
}

bool LocalPathToPosixPath(const char* localPath, StringBuffer* out) {
  out->SetText("");
  if (localPath == nullptr || localPath[0] == 0) return false;
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (separator(localPath[0]) && separator(localPath[1])) return false;  // a share
  // Setting bit 0x20 folds ASCII letters to lower case, so 'C' and 'c' both count as a drive.
  const char c0 = char(localPath[0] | 0x20);
  if (c0 >= 'a' && c0 <= 'z' && (localPath[1] == ':' || localPath[1] == '|')) return false;  // a drive
  std::vector<std::string> kept;
  const char* p = localPath;
  while (true) {
    const char* end = p;
    while (*end != 0 && !separator(*end)) ++end;
    const std::string segment(p, end);
    // "a\b\..\c" drops b again and ends as "/a/c"; empty segments from doubled separators vanish.
    if (segment == "..") {
      if (kept.empty()) return false;  // above the root
      kept.pop_back();
    } else if (!segment.empty() && segment != ".") {
      kept.push_back(segment);
    }
    if (*end == 0) break;
    p = end + 1;
  }
  std::string path;
  for (const std::string& segment : kept) path += "/" + segment;
  if (path.empty()) return false;  // the root itself is no file
  out->SetTextN(path.data(), path.size());
  return true;
}

bool FileUrlToPosixPath(const UrlString& url, StringBuffer* out) {
  out->SetText("");
  if (url.kind != kUrlFile || url.path.Length() == 0) return false;
  return LocalPathToPosixPath(url.path.Data(), out);
}

bool PosixPathIsAtOrBelow(const char* path, const char* root) {
  if (path == nullptr || root == nullptr || root[0] == 0) return false;
  const size_t n = std::strlen(root);
  if (std::strncmp(path, root, n) != 0) return false;
  // The prefix must end at a segment border; a root that ends in '/', such as "/", brings that
  // border with it.
  return path[n] == 0 || path[n] == '/' || root[n - 1] == '/';
}

}  // namespace vxm
