#include "host/win/projector/program_start.h"

#include <new>

#include "core/memory/mem_alloc.h"
#include "host/win/desktop/message_loop.h"
#include "host/win/services/platform_globals.h"
#include "host/win/projector/projector_app.h"
#include "host/win/services/registry_writer.h"
#include "platform/system/key_store.h"
#include "platform/system/process_info.h"
#include "player/player_globals.h"
#include "server/settings/admin_config.h"
#include "server/settings/storage_services.h"
#include "server/settings/trust_files.h"

namespace vxm {
namespace {

// The application object while WinMain runs.
ProjectorApp* application = nullptr;
PlatformGlobals* platformGlobals = nullptr;

// The first player's set-up reads "qvs.cfg" from the administrator folder.
void ReadAdministratorSettings(PlayerGlobals* globals) {
  if (platformGlobals == nullptr) return;
  platformGlobals->LocateAdminConfig(
      [](const char* path, void* context) { return AdminConfig::ReadFile(path, static_cast<PlayerGlobals*>(context)); },
      globals);
  globals->adminFolder = platformGlobals->adminFolder();
  const TrustLists trust = LoadTrustLocations(globals->adminFolder);
  globals->systemTrust = trust.system;
  globals->userTrust = trust.user;
  globals->authorSecurityPrompt = trust.authorPrompt;
}

// The subclass procedure: the player sees every message first.
intptr_t DispatchToApplication(const WindowMessage& message, void* context) {
  (void)context;
  return application != nullptr ? application->WindowProc(message) : 0;
}

}  // namespace

int WinMain(int argc, const char* const* argv) {
  PlatformGlobals platform;
  if (!platform.Init()) return 0;
  platformGlobals = &platform;
  PlayerGlobals::SetAdminLoader(&ReadAdministratorSettings);

  void* memory = MemAlloc(sizeof(ProjectorApp));
  application = memory != nullptr ? new (memory) ProjectorApp(&platform) : nullptr;
  int exitCode = 0;
  char programPath[4096] = {};
  if (!GetProgramPath(programPath, sizeof programPath)) programPath[0] = 0;

  // The player's settings store takes the sandbox's settings from the start
  // (and, once, those of the interim settings file).
  if (application != nullptr && application->Init() && StorageServices::Of(*application) != nullptr &&
      application->RegisterWindowClass() &&
      application->CreateMainWindow(argc, argv, programPath[0] ? programPath : nullptr)) {
    if (!application->embedded() && programPath[0]) {
      // Into the player's own key store only; failures are ignored.
      KeyStore store(KeyStore::DefaultPath());
      if (!store.path().empty()) WriteFileAssociations(&store, programPath);
    }
    exitCode = RunMessageLoop(&application->events(), application->trapAllKeysFlag(), &DispatchToApplication,
                              nullptr);
  } else {
    exitCode = 1;  // the player or its window could not be made
  }

  if (application != nullptr) {
    application->ReleasePalette();
    application->~ProjectorApp();
    MemFree(application);
    application = nullptr;
  }
  PlayerGlobals::SetAdminLoader(nullptr);
  platformGlobals = nullptr;
  platform.Shutdown();
  return exitCode;
}

}  // namespace vxm
