/*
 * Holds the state that the players share: one published globals object, with a palette pool and a
 * device-font table built on first use. LocateAdminConfig publishes the object and
 * ReleasePlayerPart withdraws it and deletes the font table. Shutdown releases that part too while
 * the object is the published one, then destroys the pool. Init comes first, because the pool and
 * the font names need the allocator.
 */
#include "host/win/services/platform_globals.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "platform/system/file_io.h"

namespace vxm {
namespace {
PlatformGlobals* activeGlobals = nullptr;
}

PlatformGlobals* ActivePlatformGlobals() { return activeGlobals; }

bool PlatformGlobals::Init() {
  initialised_ = InitMemory();
  return initialised_;
}

void PlatformGlobals::Shutdown() {
  if (activeGlobals == this) ReleasePlayerPart();
  if (palettePool_ != nullptr) {
    // The pool was built by placement new in MemAlloc memory, so it needs an explicit destructor
    // call and MemFree, not delete. The null lets the destructor run Shutdown again without harm.
    palettePool_->~PalettePool();
    MemFree(palettePool_);
    palettePool_ = nullptr;
  }
  // The allocator stays up: other process-wide users may still hold memory.
  initialised_ = false;
}

bool PlatformGlobals::LocateAdminConfig(AdminConfigReader reader, void* context) {
  activeGlobals = this;
  bool overridden = false;
  const char* system = GetSystemSettingsFolder(&overridden);
  char inFolder[600], inSystem[600];
  snprintf(adminFolder_, sizeof adminFolder_, "%s/Corvant/Vexil/", system);
  snprintf(inFolder, sizeof inFolder, "%s%s", adminFolder_, kAdminConfigFileName);
  snprintf(inSystem, sizeof inSystem, "%s/%s", system, kAdminConfigFileName);
  if (reader == nullptr) return false;
  // The file decides code-signing roots and downloads: only a file that
  // only the administrator can change counts.
  for (const char* path : {inFolder, inSystem}) {
    // The protection test runs first, so the reader never gets an unprotected path. A reader that
    // returns false lets the second place be tried.
    if (IsProtectedSystemFile(path, overridden) && reader(path, context)) return true;
  }
  return false;
}

void PlatformGlobals::ReleasePlayerPart() {
  if (activeGlobals == this) activeGlobals = nullptr;
  delete deviceFonts_;
  deviceFonts_ = nullptr;
}

bool PlatformGlobals::FindDeviceFont(const char* name, bool* flag) const {
  uintptr_t value = 0;
  if (deviceFonts_ == nullptr || name == nullptr || !deviceFonts_->Find(name, &value)) return false;
  *flag = value != 0;
  return true;
}

bool PlatformGlobals::AddDeviceFont(const char* name, bool flag) {
  if (name == nullptr) return false;
  if (deviceFonts_ == nullptr) {
    deviceFonts_ = new StringHashTable(15, 0);
    if (deviceFonts_ == nullptr) return false;
    deviceFonts_->SetFlags(StringHashTable::kCaseSensitive | StringHashTable::kOwnsKeys);
  }
  char* copy = StrDup(name);
  if (copy == nullptr) return false;
  // Once inserted, the copy belongs to the table (kOwnsKeys); it is freed here only when Insert
  // refuses it.
  if (deviceFonts_->Insert(copy, flag ? 1 : 0)) return true;
  MemFree(copy);
  return false;
}

PalettePool* PlatformGlobals::GetPalettePool() {
  if (palettePool_ == nullptr) {
    void* memory = MemAlloc(sizeof(PalettePool));
    if (memory != nullptr) palettePool_ = new (memory) PalettePool();
  }
  return palettePool_;
}

}  // namespace vxm
