// Reading a shared object's file and writing it back within its domain's
// storage limit.
#include <algorithm>

#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "core/script/shared_object_tracking.h"
#include "platform/system/file_io.h"
#include "platform/system/storage_files.h"
#include "player/player.h"
#include "server/amf/player_amf_classes.h"
#include "server/shared_objects/shared_object.h"
#include "server/shared_objects/shared_object_file.h"
#include "server/shared_objects/shared_object_usage.h"
#include "server/shared_objects/shared_object_storage.h"

namespace vxm {
namespace {

// "/a/b/c.sol" gives "/a/b"; a path without a slash gives an empty text.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

// Reads currentFile when one is known, otherwise the fallback path, which then also triggers the
// move to the new place. If nothing can be read, or the image is refused, the header word, the
// flags for saving and syncing and currentFile all stay as they were.
void SharedObject::Load(const std::string& fallbackPath) {
  std::string path = currentFile;
  bool migrate = false;
  if (path.empty()) {
    path = fallbackPath;
    migrate = true;
  }
  ScriptObject* d = data();
  std::vector<uint8_t> bytes;
  if (path.empty() || d == nullptr || !ReadStorageFile(path.c_str(), kMaxSharedObjectFileBytes, &bytes)) return;
  SharedObjectFileInfo info;
  bool changed = false;
  SecurityScope scope(player, context);
  PlayerAmfClasses classes(player);
  if (ReadSharedObjectImage(player, &classes, bytes.data(), bytes.size(), name.c_str(), d, &info, &changed) !=
      kSharedObjectRead) {
    return;
  }
  headerWord = info.headerWord;
  // A change stored in the file was not yet settled with the server, so a remote object must sync
  // again; a local one has no server to tell.
  if (changed && (flags & kSharedObjectLocal) == 0) needsSync = true;
  LinkChild(player, scriptObject(), d);
  if (migrate) {
    // The file of the older layout moves to the object's own place; it is
    // removed only once the new file stands.
    needsSave = true;
    // Flush also reports done when the object has no filePath or no pairs, and then currentFile is
    // empty. Testing currentFile keeps the old file in those cases, and the comparison keeps it
    // when old and new place are the same.
    if (Flush(true, 0) == kFlushDone && !currentFile.empty() && currentFile != path) RemoveStorageFile(path.c_str());
  } else {
    currentFile = path;
  }
}

bool SharedObject::BuildImage(std::vector<uint8_t>* out, bool* empty) {
  SharedObjectFileInfo info;
  info.headerWord = headerWord;
  info.dataVersion = version;
  info.name = name;
  info.longRelativePath = longRelativePath;
  info.remote = (flags & kSharedObjectLocal) == 0;
  PlayerAmfClasses classes(player);
  return WriteSharedObjectImage(player, &classes, info, data(), out, empty);
}

// Counts an object without pairs as 0 although its image has a header, since Flush leaves no file
// for it.
uint32_t SharedObject::ImageSize() {
  std::vector<uint8_t> image;
  bool empty = true;
  if (!BuildImage(&image, &empty) || empty) return 0;
  return uint32_t(image.size());
}

// Builds the image, checks it against the domain's limit, then replaces or removes the file. A
// limit of -2 skips the check and -1 rules out asking the user. needsSave is cleared only on the
// paths that return done, so a failed or pending flush can be repeated later.
FlushResult SharedObject::Flush(bool askUser, uint32_t minimumBytes) {
  if ((flags & kSharedObjectPersistsLocally) == 0) return kFlushFailed;
  if (!needsSave && minimumBytes == 0) return kFlushDone;
  SharedObjectStorage* services = SharedObjectStorage::Of(player);
  if (services == nullptr) return kFlushFailed;
  int64_t limit = services->GetStorageLimit(context);
  // Nothing to save, but the caller wants room for minimumBytes: a limit of 102400 satisfies a
  // request for 100000 without building an image. An equal limit goes on to the full check.
  if (!needsSave && (limit > int64_t(minimumBytes) || limit == -2)) return kFlushDone;
  std::vector<uint8_t> image;
  bool empty = true;
  if (!BuildImage(&image, &empty)) return kFlushFailed;
  if (filePath.empty()) {
    needsSave = false;
    return kFlushDone;
  }
  bool ask = askUser;
  // With the limit taken as 0 the image cannot fit, and the failure is returned without a request
  // to the user.
  if (limit == -1) {
    limit = 0;
    ask = false;
  }
  if (limit != -2) {
    const int64_t used = int64_t(GetFolderUsage(*services, domainFolder, currentFile, true));
    const int64_t needed = std::max<int64_t>(int64_t(image.size()), minimumBytes);
    if (needed > limit - used) {
      if (!ask) return kFlushFailed;
      // Asks for the new total, not the shortfall. With 60000 used, a limit of 100000 and 50000
      // needed, 50000 exceeds the 40000 left and the request is for 110000. The serial lets
      // StorageDecided find this object again.
      services->RequestStorage(context, uint32_t(std::min<int64_t>(needed + used, UINT32_MAX)), serial);
      return kFlushPending;
    }
  }
  // The settings site's objects live below the product folder.
  const std::string& target = context != nullptr && context->system ? productPath : filePath;
  if (target.empty()) return kFlushFailed;
  if (empty) {
    // An object without data leaves no file.
    RemoveStorageFile(target.c_str());
    if (!productPath.empty() && productPath != target) RemoveStorageFile(productPath.c_str());
    currentFile.clear();
  } else {
    // A folder that cannot be made or a file that cannot be written is a
    // failure the movie hears of; the old file stays as it was.
    if (!EnsureDirectory(FolderOf(target).c_str())) return kFlushFailed;
    if (!ReplaceStorageFile(target.c_str(), image.data(), image.size())) return kFlushFailed;
    currentFile = target;
  }
  needsSave = false;
  return kFlushDone;
}

// Continues a flush that returned pending. The object is looked up by serial because it may be
// gone by the time the answer comes.
void SharedObjectRegistry::StorageDecided(uint32_t serial, uint32_t needed) {
  SharedObject* o = FindBySerial(serial);
  SharedObjectStorage* services = SharedObjectStorage::Of(player_);
  if (o == nullptr || services == nullptr) return;
  SecurityScope scope(player_, o->context);
  const int32_t limit = services->GetStorageLimit(o->context);
  if (limit == -2 || (limit >= 0 && uint32_t(limit) >= needed)) {
    // Not asking again means this flush cannot return pending, so one of the two statuses below is
    // sent.
    const FlushResult result = o->Flush(false, 0);
    if (result == kFlushDone) o->NotifyStatus("SharedObject.Flush.Success", "status");
    if (result == kFlushFailed) o->NotifyStatus("SharedObject.Flush.Failed", "error");
    return;
  }
  o->NotifyStatus("SharedObject.Flush.Failed", "error");
}

}  // namespace vxm
