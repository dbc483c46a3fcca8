// How much a domain keeps on disk, and emptying it (the settings' storage
// panel and limit changes). The settings site's own folder is never counted
// or emptied.
#pragma once

#include <cstdint>
#include <string>

namespace vxm {

class SharedObjectStorage;
struct SecurityContext;

// Bytes used below folder: every plain file counts at least 1024 bytes; the
// excluded file is skipped; links are never followed.
uint64_t GetFolderUsage(SharedObjectStorage& services, const std::string& folder, const std::string& excludedFile,
                        bool recurse);
// Deletes the files below folder (subfolders too when recurse), then the
// folder; whether anything was removed.
bool DeleteFolderContents(SharedObjectStorage& services, const std::string& folder, bool recurse);
// The folder of the settings objects and the maker's product area.
bool IsProtectedFolder(SharedObjectStorage& services, const std::string& folder);

// The usage of the domain of url (or of both local sandboxes for "file:///"
// and local contexts).
uint64_t GetDomainUsage(SharedObjectStorage& services, SecurityContext* context, const char* url);
// Deletes that domain's objects; its live objects are written again at their
// next flush.
void DeleteDomainObjects(SharedObjectStorage& services, SecurityContext* context, const char* url);

}  // namespace vxm
