#include "builtins/server/product_natives.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/script/security_context.h"
#include "player/interpreter/native_call.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "platform/system/instance_lock.h"
#include "platform/system/process_spawn.h"
#include "platform/system/storage_files.h"
#include "server/product/product_download.h"
#include "server/amf/script_method_call.h"
#include "server/settings/storage_services.h"

namespace vxm {
namespace {

enum ProductMethod { kIsRunning = 0, kIsInstalled = 1, kLaunch = 2, kDownload = 3, kInstalledVersion = 4 };

constexpr int32_t kSandboxLocalTrusted = 3;

std::string InstallPathOf(Player& player, const std::string& name) {
  StorageServices* services = StorageServices::Of(player);
  return services != nullptr ? GetProductInstallPath(services->roots().objectRoot, name) : std::string();
}

bool IsProductInstalled(const std::string& path) {
  uint64_t size = 0;
  return !path.empty() && StorageFileSize(path.c_str(), &size);
}

// Starting a program is for the player's own and trusted local movies only,
// and the player never waits for it.
bool MayLaunch(Player& player) {
  const SecurityContext* running = player.currentContext;
  return running != nullptr && (running->system || running->sandboxType == kSandboxLocalTrusted);
}

bool LaunchProduct(Player& player, const std::string& path) {
  if (!IsProductInstalled(path) || !MayLaunch(player)) return false;
  const std::string folder = path.substr(0, path.rfind('/'));
  return SpawnProgramInFolder(path.c_str(), folder.c_str());
}

void Download(NativeCall* call) {
  Player& player = *call->player;
  call->result.SetBool(false);
  StorageServices* services = StorageServices::Of(player);
  const PlayerGlobals* globals = player.globals();
  if (services == nullptr || (globals != nullptr && globals->settings.disableProductDownload != 0) ||
      services->productDownload != nullptr) {
    return;
  }
  // The panel opens only for the services' current download.
  auto* download = new ProductDownload(player);
  services->productDownload.reset(download);
  if (!download->Start(call->argv, call->argc)) {
    services->productDownload.reset();
    return;
  }
  call->result.SetBool(true);
}

}  // namespace

std::string ProductLockName(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return "CorvantaMutexGamma" + lower;
}

std::string GetInstalledProductVersion(const std::string& programPath) {
  std::vector<uint8_t> bytes;
  if (programPath.empty() || !IsProductInstalled(programPath) ||
      !ReadStorageFile((programPath + ".version").c_str(), 256, &bytes)) {
    return {};
  }
  const std::string text(bytes.begin(), bytes.end());
  unsigned long parts[4] = {0, 0, 0, 0};
  size_t at = 0;
  int count = 0;
  while (count < 4 && at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    char* end = nullptr;
    parts[count++] = std::strtoul(text.c_str() + at, &end, 10) & 0xFFFF;
    at = size_t(end - text.c_str());
    if (at >= text.size() || text[at] != '.') break;
    ++at;
  }
  if (count == 0) return {};
  char out[64];
  std::snprintf(out, sizeof out, "%lu.%lu.%lu.%lu", parts[0], parts[1], parts[2], parts[3]);
  return out;
}

void ProductNatives(NativeCall* call) {
  Player& player = *call->player;
  if (call->methodIndex == kDownload) return Download(call);
  call->result.SetBool(false);
  if (call->argc < 1) return;
  const std::string name = ScriptValueText(player, call->argv[0]);
  if (!IsValidProductName(name)) return;
  switch (call->methodIndex) {
    case kIsRunning:
      return call->result.SetBool(IsInstanceLockHeld(ProductLockName(name)));
    case kIsInstalled:
      return call->result.SetBool(IsProductInstalled(InstallPathOf(player, name)));
    case kLaunch:
      return call->result.SetBool(LaunchProduct(player, InstallPathOf(player, name)));
    case kInstalledVersion: {
      const std::string version = GetInstalledProductVersion(InstallPathOf(player, name));
      call->result.Clear();
      if (!version.empty()) call->result.AssignStringCopyText(player, version.c_str(), 8);
      return;
    }
    default:
      call->result.Clear();
      return;
  }
}

}  // namespace vxm
