/*
 * Decides where a shared object is stored and which text identifies it. The storage roots are
 * found or created first; a request's movie URL, optional local and remote paths and object name
 * are then checked and joined into one relative path. That path is escaped, split into components
 * of bounded length and placed under both roots. When the result is too long, a folder named by a
 * hash takes over, holding numbered files whose second record tells which path each one stands
 * for.
 */
#include "server/shared_objects/shared_object_paths.h"

#include <cstring>
#include <vector>

#include "player/security/security_domain_name.h"
#include "player/security/security_registry.h"
#include "net/url_string.h"
#include "platform/system/file_io.h"
#include "platform/system/random_bytes.h"
#include "platform/system/storage_files.h"

namespace vxm {
namespace {

// Exactly 32 characters, so b & 31 picks each with equal chance. I, O, 0 and 1 are left out.
constexpr char kRandomAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr char kReservedArea[] = "/support/vexilplayer/sys/";
constexpr size_t kRandomFolderLength = 8;

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Appends '/' unless the path ends with one, then the component without one
// or two leading '/'.
void JoinPath(std::string* path, const std::string& component) {
  // An empty component leaves just the trailing '/', which the next join does not double: "site",
  // then "", then "score" gives "site/score".
  if (path->empty() || path->back() != '/') path->push_back('/');
  size_t skip = 0;
  while (skip < 2 && skip < component.size() && component[skip] == '/') ++skip;
  path->append(component, skip, std::string::npos);
}

std::string Joined(std::string path, const std::string& component) {
  JoinPath(&path, component);
  return path;
}

// Both texts wrapped in '/', then a prefix test ignoring case.
bool PathStartsWithFolder(const std::string& path, const std::string& folder) {
  // The closing '/' makes the test respect whole components: "/games" covers "/games/chess.swf"
  // but not "/gamesold/x". An empty folder becomes "/" and covers every path.
  const auto wrap = [](std::string t) {
    if (t.empty() || t.front() != '/') t.insert(t.begin(), '/');
    if (t.back() != '/') t.push_back('/');
    return t;
  };
  return StartsWithNoCase(wrap(path), wrap(folder));
}

std::string Text(const StringBuffer& buffer) { return buffer.Data() != nullptr ? buffer.Data() : ""; }

bool EnsureFolder(const std::string& path) { return EnsureDirectory(path.c_str()); }

// The file among the numbered files of a long-path folder that names this
// relative path; the highest number seen.
std::string FindLongPathFile(const std::string& folder, const std::string& extension,
                             const std::string& relativePath, uint32_t* highest) {
  std::vector<StorageEntry> entries;
  std::string found;
  if (!ListStorageFolder(folder.c_str(), &entries)) return found;
  for (const StorageEntry& e : entries) {
    if (e.folder || !EndsWithNoCase(e.name, extension)) continue;
    // The number is the hexadecimal start of the name, so "0000001A.sol" counts as 26.
    const uint32_t counter = uint32_t(strtoul(e.name.c_str(), nullptr, 16));
    if (counter > *highest) *highest = counter;
    const std::string path = Joined(folder, e.name);
    // Once a match is found no further file is opened, but the loop runs on so that the highest
    // number covers the whole folder.
    if (found.empty() && e.size >= 10 && EqualsNoCase(ReadLongPathTag(path), relativePath)) found = path;
  }
  return found;
}

void HexWord(uint32_t value, std::string* out) {
  static const char kDigits[] = "0123456789ABCDEF";
  // Always eight digits, high ones first: 26 becomes "0000001A".
  for (int shift = 28; shift >= 0; shift -= 4) out->push_back(kDigits[(value >> shift) & 15]);
}

// n must be 1 to 31; at 0 the right shift would be by 32, which is undefined.
uint32_t RotateLeft(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

}  // namespace

// Reuses the first subfolder whose name has the random length and creates one only when there is
// none, so objects are found again under the same root. The output is filled only on success;
// otherwise both roots stay empty, which BuildSharedObjectPaths refuses.
bool GetStorageRootsIn(const std::string& productFolder, SharedObjectRoots* out) {
  *out = SharedObjectRoots{};
  if (productFolder.empty()) return false;
  std::string objects = Joined(productFolder, "#SharedObjects");
  if (!EnsureFolder(objects)) return false;
  std::vector<StorageEntry> entries;
  if (!ListStorageFolder(objects.c_str(), &entries)) return false;
  for (const StorageEntry& e : entries) {
    if (!e.folder || e.name.size() != kRandomFolderLength) continue;
    out->productFolder = productFolder;
    out->objectRoot = Joined(objects, e.name);
    return true;
  }
  uint8_t bytes[kRandomFolderLength];
  if (!GetRandomBytes(bytes, sizeof bytes)) return false;
  std::string name;
  for (uint8_t b : bytes) name.push_back(kRandomAlphabet[b & 31]);
  const std::string root = Joined(objects, name);
  if (!EnsureFolder(root)) return false;
  out->productFolder = productFolder;
  out->objectRoot = root;
  return true;
}

bool GetStorageRoots(SharedObjectRoots* out) {
  char folder[kMaxPathBytes];
  if (!GetAppDataFolder(folder, sizeof folder)) {
    *out = SharedObjectRoots{};
    return false;
  }
  return GetStorageRootsIn(Joined(folder, "vexil"), out);
}

bool IsValidSharedObjectName(const char* name) {
  if (name == nullptr || name[0] == 0) return false;
  // '#' is kept out of names because this code uses it for its own marks: the prefix of
  // NormalizeObjectName, escaped bytes, split components and special domains.
  static const char kForbidden[] = "~&\\;:\"',<>? #";
  for (const char* p = name; *p != 0; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 32 || std::strchr(kForbidden, c) != nullptr) return false;
    if (c == '/' && p[1] == '/') return false;
    // The order of the tests keeps p[-1] from being read at the first character.
    const bool componentStart = p == name || p[-1] == '/';
    // Only a whole ".." component counts: "../a" and "a/../b" are refused, "a../b" passes.
    if (componentStart && p[0] == '.' && p[1] == '.' && p[2] == '/') return false;
  }
  return true;
}

// "/score" becomes "score" and "/game/score" becomes "#game/score". Since a valid name has no '#',
// the prefix cannot come from the movie's own text.
std::string NormalizeObjectName(const char* name) {
  std::string normalized = name != nullptr ? name : "";
  if (!normalized.empty() && normalized.front() == '/') normalized.erase(0, 1);
  if (normalized.find('/') != std::string::npos) normalized.insert(normalized.begin(), '#');
  return normalized;
}

// Each byte above 127 becomes three ASCII characters, its hex digits around a '#': 0xE9 turns into
// "E#9". The text can grow threefold, so lengths are to be limited after this step, not before.
std::string EscapeHighBytes(const std::string& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c <= 127) {
      out.push_back(ch);
    } else {
      out.push_back(kDigits[c >> 4]);
      out.push_back('#');
      out.push_back(kDigits[c & 15]);
    }
  }
  return out;
}

// Breaks components that are too long into nested folders, leaving short ones and the slashes as
// they are. With K for kMaxComponentBytes, a component of K + 5 bytes becomes its first 5 bytes,
// "#/" and the last K bytes.
std::string SplitLongComponents(const std::string& path) {
  std::string out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    // From the end: the last piece keeps kMaxComponentBytes, each earlier one
    // kMaxComponentBytes - 1 and a '#'.
    std::vector<std::string> pieces;
    size_t keep = kMaxComponentBytes;
    while (component.size() > keep) {
      pieces.insert(pieces.begin(), component.substr(component.size() - keep));
      component.erase(component.size() - keep);
      // Leaves room for the '#'. A component of 2K bytes therefore gives three pieces, of 1, K - 1
      // and K bytes.
      keep = kMaxComponentBytes - 1;
    }
    pieces.insert(pieces.begin(), component);
    for (size_t i = 0; i < pieces.size(); ++i) {
      out += pieces[i];
      if (i + 1 < pieces.size()) out += "#/";
    }
    if (end == path.size()) break;
    out.push_back('/');
    start = end + 1;
  }
  return out;
}

// Two rolling sums over the case-folded path, printed as 16 hex digits after "##". "ab" and "AB"
// both give 97 * 32 + 98 = 0xC82 and 97 * 64 + 98 = 0x18A2, so "##00000C82000018A2". Different
// paths may share a folder; FindLongPathFile tells them apart by the path stored in each file.
std::string LongPathFolderName(const std::string& relativePath) {
  uint32_t h1 = 0, h2 = 0;
  for (char ch : relativePath) {
    const uint32_t c = static_cast<unsigned char>(FoldAscii(ch));
    h1 = RotateLeft(h1, 5) + c;
    h2 = RotateLeft(h2, 6) + c;
  }
  std::string name = "##";
  HexWord(h1, &name);
  HexWord(h2, &name);
  return name;
}

std::string ExtractRtmpUrl(const char* text) {
  const std::string all = text != nullptr ? text : "";
  std::string best;
  bool found = false;
  size_t start = 0;
  while (true) {
    const std::string candidate = all.substr(start);
    for (const char* scheme : {"rtmp://", "rtmpt://", "rtmps://"}) {
      if (!StartsWithNoCase(candidate, scheme)) continue;
      best = candidate.substr(0, candidate.find('?'));
      found = true;
    }
    const size_t mark = all.find('?', start);
    if (mark == std::string::npos) break;
    start = mark + 1;
  }
  return found ? best : all;
}

bool IsHttpsUrl(const char* url) { return url != nullptr && StartsWithNoCase(url, "https:"); }

// Builds two texts side by side: the relative path that becomes the file's place, and the identity
// path of domain, name and location. For domain "site", movie path "/games/chess.swf" and a local
// name "score" they are "site/games/chess.swf/score.sol" and "/site/score/games/chess.swf". Every
// refusal comes before the first output field is set, so a false result leaves the output empty.
bool BuildSharedObjectPaths(const SharedObjectRoots& roots, const SharedObjectPathRequest& request,
                            const char* makerDomain, SharedObjectPaths* out) {
  *out = SharedObjectPaths{};
  // 1. The movie URL and its sandbox.
  std::string movieText;
  int32_t sandbox = kSandboxRemote;
  // An override wins over the context's URL. The two special texts select a local sandbox and
  // carry no movie path; any other override keeps the remote sandbox.
  if (request.urlOverride != nullptr) {
    if (std::strcmp(request.urlOverride, "file:///local") == 0) {
      movieText = "file:///";
      sandbox = kSandboxLocalWithFile;
    } else if (std::strcmp(request.urlOverride, "file:///localWithNet") == 0) {
      movieText = "file:///";
      sandbox = kSandboxLocalWithNetwork;
    } else {
      movieText = request.urlOverride;
    }
  } else if (request.context != nullptr) {
    movieText = Text(request.context->url.text);
    sandbox = request.context->SandboxType();
  } else {
    return false;
  }
  // Dropping the query lets one movie reach the same objects whatever parameters it was loaded
  // with.
  movieText = movieText.substr(0, movieText.find('?'));
  // 2. The three URLs.
  UrlString movie, remote, local;
  movie.text.SetText(movieText.c_str());
  movie.Parse();
  const bool isRemote = request.remoteUri != nullptr;
  if (isRemote) {
    remote.text.SetText(request.remoteUri);
    remote.Parse();
    // 3. A streaming URI whose path names a valid object.
    const std::string remotePath = Text(remote.path);
    // The leading '/' is skipped before the name check, so a remote path of just "/" is refused
    // here.
    if (remote.kind != kUrlRtmp || remotePath.size() < 2 || !IsValidSharedObjectName(remotePath.c_str() + 1))
      return false;
  }
  const bool hasLocalPath = request.localPath != nullptr;
  if (hasLocalPath) {
    local.text.SetText(request.localPath);
    local.Parse();
  }
  // 4. The roots.
  if (roots.productFolder.empty() || roots.objectRoot.empty()) return false;
  std::string identity = "/";
  // 6. The domain folder.
  std::string domain;
  if (movie.kind != kUrlFile) {
    StringBuffer name;
    SecurityDomainName(movie, &name, request.context, false);
    domain = Text(name);
    // Keeps a movie served by a host called localhost apart from movies opened as files, which use
    // the plain "localhost" folder below.
    if (domain == "localhost") domain = "#localhost";
  } else {
    domain = sandbox == kSandboxLocalWithNetwork ? "#localWithNet" : "localhost";
  }
  if (domain.empty()) return false;
  // 5. The reserved settings area belongs to the settings site alone.
  const std::string moviePath = Text(movie.path);
  const bool privileged = request.context != nullptr && request.context->system;
  if (StartsWithNoCase(moviePath, kReservedArea) && request.context != nullptr && !privileged &&
      makerDomain != nullptr && EqualsNoCase(domain, makerDomain)) {
    return false;
  }
  std::string relative = domain;
  JoinPath(&identity, domain);
  // 7. The name.
  if (!IsValidSharedObjectName(request.name)) return false;
  const std::string name = NormalizeObjectName(request.name);
  JoinPath(&identity, name);
  const std::string remotePath = Text(remote.path);
  if (movie.kind != kUrlFile) {
    // 8. A network movie: its path, or the local path that must lead to it.
    std::string part = moviePath;
    if (hasLocalPath) {
      // A movie may widen its objects' location to a folder above itself, or to its own path, but
      // not to a sibling folder.
      if (!PathStartsWithFolder(moviePath, Text(local.path))) return false;
      part = Text(local.path);
    }
    JoinPath(&relative, part);
    JoinPath(&identity, isRemote ? remotePath : part);
  } else {
    // 9. A local movie: its path without the volume.
    std::string s;
    // "/C:/games/chess.swf" becomes "/C_VOL/games/chess.swf"; the leading slash and the first
    // component are then cut off, leaving "games/chess.swf". A path with no further slash leaves
    // an empty text, so the object lies directly in the domain folder.
    for (char c : moviePath) {
      if (c == ':') {
        s += "_VOL";
      } else {
        s.push_back(c == '\\' ? '/' : c);
      }
    }
    size_t skip = 0;
    while (skip < 2 && skip < s.size() && s[skip] == '/') ++skip;
    s.erase(0, skip);
    const size_t volume = s.find('/');
    s = volume == std::string::npos ? std::string() : s.substr(volume + 1);
    bool localPathUsed = hasLocalPath;
    if (hasLocalPath) {
      const std::string localText = request.localPath;
      if (PathStartsWithFolder(s, localText)) {
        JoinPath(&relative, localText);
      } else if (StartsWithNoCase(movieText, localText)) {
        JoinPath(&relative, s);
        localPathUsed = false;
      } else {
        return false;
      }
    } else {
      JoinPath(&relative, s);
    }
    JoinPath(&identity, isRemote ? remotePath : localPathUsed ? Text(local.path) : s);
  }
  // 10. The remote path, the name and the extension.
  if (isRemote) JoinPath(&relative, remotePath);
  JoinPath(&relative, name);
  // All four extensions have four characters, which the long-path branch relies on when it cuts
  // the extension off again.
  relative += request.secure ? (isRemote ? ".ssr" : ".ssl") : (isRemote ? ".sor" : ".sol");
  // 11. Never out of its folders.
  if (PathEscapesRoot(relative.c_str(), false)) return false;
  // 12. - 15.
  const std::string longRelative = relative;
  out->legacyPath = Joined(roots.productFolder, relative);
  // Escaping and splitting treat each component on its own, so the domain comes out the same here
  // as at the start of the full path, and the file lies inside domainFolder.
  const std::string escapedDomain = SplitLongComponents(EscapeHighBytes(domain));
  const std::string escaped = SplitLongComponents(EscapeHighBytes(relative));
  out->productDomainFolder = Joined(roots.productFolder, escapedDomain);
  out->domainFolder = Joined(roots.objectRoot, escapedDomain);
  out->productPath = Joined(roots.productFolder, escaped);
  out->filePath = Joined(roots.objectRoot, escaped);
  out->identityPath = identity;
  // 16. Short paths.
  if (!request.lookup || out->filePath.size() <= kLongPathThreshold) {
    if (request.lookup) {
      // A file under the object root wins over one under the product folder.
      if (StorageFileSize(out->filePath.c_str(), nullptr)) {
        out->existingFilePath = out->filePath;
      } else if (StorageFileSize(out->productPath.c_str(), nullptr)) {
        out->existingFilePath = out->productPath;
      }
    }
    return true;
  }
  // 17. The long-path scheme: a hashed folder of numbered files, each naming
  // its relative path inside.
  out->longRelativePath = longRelative;
  const std::string extension = relative.substr(relative.size() - 4);
  const std::string hashFolder = LongPathFolderName(longRelative);
  uint32_t highest = 0;
  const std::string rootFolder = Joined(out->domainFolder, hashFolder);
  const std::string underRoot = FindLongPathFile(rootFolder, extension, longRelative, &highest);
  if (!underRoot.empty()) {
    out->existingFilePath = underRoot;
    // The object keeps the numbered file it already has, so saving again does not use up a new
    // number.
    out->filePath = underRoot;
    return true;
  }
  if (out->productPath.size() > kLongPathThreshold) {
    // Numbers in the product folder do not count, since the new file is created under the object
    // root.
    uint32_t ignored = 0;
    out->existingFilePath =
        FindLongPathFile(Joined(out->productDomainFolder, hashFolder), extension, longRelative, &ignored);
    if (out->existingFilePath.empty()) out->productPath.clear();
  } else if (StorageFileSize(out->productPath.c_str(), nullptr)) {
    out->existingFilePath = out->productPath;
  }
  std::string counter;
  // With 00000001 and 0000000A present the new file is 0000000B; gaps are not refilled, and an
  // empty folder starts at 00000001. Files with another extension are not counted, as their names
  // cannot collide.
  HexWord(highest + 1, &counter);
  out->filePath = Joined(rootFolder, counter + extension);
  return true;
}

}  // namespace vxm
