/*
 * Measures and deletes what a domain has stored on disk. The domain functions find their folders
 * by building the paths of a placeholder object, then hand them to the recursive folder functions.
 * Those ask IsProtectedFolder at every level, so the settings area is neither counted nor deleted,
 * even when the walk starts above it. Requests for local content are split into the two local
 * sandboxes.
 */
#include "server/shared_objects/shared_object_usage.h"

#include <cstring>
#include <vector>

#include "player/security/security_registry.h"
#include "platform/system/storage_files.h"
#include "player/player.h"
#include "server/shared_objects/shared_object_storage.h"

namespace vxm {
namespace {

// Begins with a slash because it is compared from the slash that ends the domain component.
constexpr char kProductArea[] = "/pub/vorla";

// The paths of an object "dummy" of the context (or of url).
bool DummyPaths(SharedObjectStorage& services, SecurityContext* context, const char* url, SharedObjectPaths* out) {
  SharedObjectPathRequest request;
  request.context = context != nullptr ? static_cast<SecurityContextRecord*>(context->record) : nullptr;
  request.urlOverride = url;
  // Needed only to get a valid path; callers use the folders and not the file.
  request.name = "dummy";
  return services.BuildPaths(request, out);
}

std::string DropLastComponents(std::string path, int count) {
  for (int i = 0; i < count; ++i) {
    const size_t slash = path.rfind('/');
    // Too few slashes give an empty path: "/a/b/c" less two components is "/a", less four is
    // empty.
    if (slash == std::string::npos) return {};
    path.erase(slash);
  }
  return path;
}

bool IsLocalUrl(const char* url) { return url != nullptr && std::strcmp(url, "file:///") == 0; }

bool IsLocalContext(SecurityContext* context) {
  return context != nullptr && context->sandboxType != kSandboxRemote;
}

}  // namespace

bool IsProtectedFolder(SharedObjectStorage& services, const std::string& folder) {
  SecurityRegistry* registry = services.player.securityRegistry();
  SharedObjectPaths settings;
  if (registry != nullptr && DummyPaths(services, registry->SystemContext(), nullptr, &settings)) {
    // Dropping two components removes the file name and the folder right above it.
    if (folder == DropLastComponents(settings.productPath, 2) || folder == DropLastComponents(settings.filePath, 2))
      return true;
  }
  const SharedObjectRoots& roots = services.roots();
  std::string relative;
  // The object root lies inside the product folder, so it must be tried first. Otherwise its own
  // folders would be taken for the domain component.
  for (const std::string& base : {roots.objectRoot, roots.productFolder}) {
    if (!base.empty() && folder.size() > base.size() + 1 && folder.compare(0, base.size() + 1, base + "/") == 0) {
      relative = folder.substr(base.size() + 1);
      break;
    }
  }
  const size_t slash = relative.find('/');
  // With base "/r", the folder "/r/site/pub" leaves "site/pub". A domain folder alone has no slash
  // and is not protected itself, but the walk below it is still checked.
  if (slash == std::string::npos) return false;
  return relative.compare(0, slash, services.makerDomain()) == 0 &&
         relative.compare(slash, std::strlen(kProductArea), kProductArea) == 0;
}

// The excluded file must be spelled as the walk builds it, folder + "/" + name. A folder that
// cannot be listed counts as 0.
uint64_t GetFolderUsage(SharedObjectStorage& services, const std::string& folder, const std::string& excludedFile,
                        bool recurse) {
  if (folder.empty() || IsProtectedFolder(services, folder)) return 0;
  std::vector<StorageEntry> entries;
  if (!ListStorageFolder(folder.c_str(), &entries)) return 0;
  uint64_t total = 0;
  for (const StorageEntry& e : entries) {
    const std::string path = folder + "/" + e.name;
    if (e.folder) {
      if (recurse) total += GetFolderUsage(services, path, excludedFile, true);
    } else if (path != excludedFile) {
      // Small files count as 1024 bytes: 10 bytes count as 1024, 3000 as 3000.
      total += e.size < 1024 ? 1024 : e.size;
    }
  }
  return total;
}

// True when at least one file or folder was removed, not when everything was.
bool DeleteFolderContents(SharedObjectStorage& services, const std::string& folder, bool recurse) {
  if (folder.empty() || IsProtectedFolder(services, folder)) return false;
  std::vector<StorageEntry> entries;
  if (!ListStorageFolder(folder.c_str(), &entries)) return false;
  bool removed = false;
  for (const StorageEntry& e : entries) {
    const std::string path = folder + "/" + e.name;
    if (e.folder) {
      if (recurse) removed = DeleteFolderContents(services, path, true) || removed;
    } else {
      // The removal stands before the "||", or the first success would short-circuit all the later
      // ones.
      removed = RemoveStorageFile(path.c_str()) || removed;
    }
  }
  return RemoveStorageFolder(folder.c_str()) || removed;
}

uint64_t GetDomainUsage(SharedObjectStorage& services, SecurityContext* context, const char* url) {
  if (IsLocalUrl(url) || (url == nullptr && IsLocalContext(context))) {
    return GetDomainUsage(services, nullptr, "file:///local") + GetDomainUsage(services, nullptr, "file:///localWithNet");
  }
  SharedObjectPaths paths;
  if (!DummyPaths(services, context, url, &paths)) return 0;
  return GetFolderUsage(services, paths.domainFolder, std::string(), true);
}

void DeleteDomainObjects(SharedObjectStorage& services, SecurityContext* context, const char* url) {
  if (IsLocalUrl(url) || (url == nullptr && IsLocalContext(context))) {
    DeleteDomainObjects(services, nullptr, "file:///local");
    DeleteDomainObjects(services, nullptr, "file:///localWithNet");
    return;
  }
  SharedObjectPaths paths;
  if (!DummyPaths(services, context, url, &paths)) return;
  DeleteFolderContents(services, paths.productDomainFolder, true);
  DeleteFolderContents(services, paths.domainFolder, true);
  // Live objects are marked only after both folders have been cleared.
  services.registry.MarkDomainNeedsSave(paths.domainFolder);
}

}  // namespace vxm
