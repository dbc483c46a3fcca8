// Where shared objects live on disk: the two storage roots, the folder of a
// movie's domain, the path below it, the file name and extension, the text
// by which a live object is found again, and the long-path scheme. Names and
// paths from movies never leave their domain's folder.
#pragma once

#include <cstdint>
#include <string>

namespace vxm {

struct SecurityContextRecord;

// The product folder ("<user data folder>/vexil") and the shared-object root
// below it ("#SharedObjects/<8 random characters>"); both empty on failure.
struct SharedObjectRoots {
  std::string productFolder;
  std::string objectRoot;
};

// The roots under the user's data folder (XDG data home), the random folder
// made on the first run and found again afterwards.
bool GetStorageRoots(SharedObjectRoots* out);
// The same below a given product folder (tests, the settings store).
bool GetStorageRootsIn(const std::string& productFolder, SharedObjectRoots* out);

struct SharedObjectPaths {
  std::string productPath;          // product folder + relative path
  std::string filePath;             // object root + relative path, or the long-path file
  std::string existingFilePath;     // the file that already holds the object (lookup only)
  std::string productDomainFolder;  // product folder + domain folder
  std::string domainFolder;         // object root + domain folder
  std::string identityPath;         // "/" + domain + "/" + name + "/" + path
  std::string legacyPath;           // product folder + relative path before escaping
  std::string longRelativePath;     // kept only while the long-path scheme is used
};

struct SharedObjectPathRequest {
  // The asking movie's context; its URL, sandbox and domain name decide the
  // domain folder unless urlOverride is given ("file:///local" and
  // "file:///localWithNet" name the two local sandboxes).
  SecurityContextRecord* context = nullptr;
  const char* urlOverride = nullptr;
  const char* remoteUri = nullptr;  // remote objects
  const char* localPath = nullptr;
  const char* name = nullptr;
  bool lookup = false;  // existence checks and the long-path scheme
  bool secure = false;
};

// False (outputs cleared) when the name, the local path or the remote URI is
// refused, or the path would climb out of its folder. makerDomain is the
// maker's own web domain, which owns the reserved settings area.
bool BuildSharedObjectPaths(const SharedObjectRoots& roots, const SharedObjectPathRequest& request,
                            const char* makerDomain, SharedObjectPaths* out);

// Not empty; no control byte; none of ~ & \ ; : " ' , < > ? # or blank; no
// "//"; no ".." component at the start or after a '/'.
bool IsValidSharedObjectName(const char* name);
// One leading '/' dropped; a name still holding '/' gets a leading '#'.
std::string NormalizeObjectName(const char* name);
// Every byte above 127 becomes its high hex digit, '#', its low digit.
std::string EscapeHighBytes(const std::string& text);
// Components longer than a file name may be are cut into pieces joined by
// "#/": the last piece keeps the most, each earlier one ends with '#'.
std::string SplitLongComponents(const std::string& path);
constexpr size_t kMaxComponentBytes = 255;
// Paths longer than this are stored under the long-path scheme.
constexpr size_t kLongPathThreshold = 259;
// "##" + the two 32-bit hashes of the path (case folded) in hexadecimal.
std::string LongPathFolderName(const std::string& relativePath);
// The relative path that a file's second tag names, or empty.
std::string ReadLongPathTag(const std::string& filePath);

// Among chained URLs after '?', the last streaming URL, cut before its own '?'.
std::string ExtractRtmpUrl(const char* text);
bool IsHttpsUrl(const char* url);

}  // namespace vxm
