// The process-wide state of the host that all players share (the process
// lock is platform/system/process_lock.h): the clipboard, the palette pool, the
// names of the installed device fonts and where the administrator settings
// file was looked for.
#pragma once

#include "core/base/hash_table.h"
#include "host/win/desktop/clipboard.h"
#include "host/win/desktop/palette_pool.h"

namespace vxm {

// Reads the administrator settings file; whether it was read.
using AdminConfigReader = bool (*)(const char* path, void* context);

constexpr char kAdminConfigFileName[] = "qvs.cfg";

class PlatformGlobals {
 public:
  PlatformGlobals() = default;
  ~PlatformGlobals() { Shutdown(); }
  PlatformGlobals(const PlatformGlobals&) = delete;
  PlatformGlobals& operator=(const PlatformGlobals&) = delete;

  // Starts the untraced allocator; false when it cannot start.
  bool Init();
  void Shutdown();

  // The first player's set-up: looks for "qvs.cfg" in "<system>/Corvant/Vexil/",
  // then in "<system>/", and hands the first protected one to the reader.
  // The administrator folder always names the first place. Returns whether
  // a file was read.
  bool LocateAdminConfig(AdminConfigReader reader, void* context);
  // The last player's release: the device-font table goes.
  void ReleasePlayerPart();

  bool FindDeviceFont(const char* name, bool* flag) const;
  bool AddDeviceFont(const char* name, bool flag);

  Clipboard& clipboard() { return clipboard_; }
  PalettePool* GetPalettePool();
  const char* adminFolder() const { return adminFolder_; }
  // Font linking of the old platform's language library is not used here.
  bool fontLinkingAvailable() const { return false; }

 private:
  bool initialised_ = false;
  Clipboard clipboard_;
  PalettePool* palettePool_ = nullptr;
  char adminFolder_[512] = {};
  StringHashTable* deviceFonts_ = nullptr;
};

// The globals of the process while the administrator location is set (from
// LocateAdminConfig to ReleasePlayerPart), else null.
PlatformGlobals* ActivePlatformGlobals();

}  // namespace vxm
