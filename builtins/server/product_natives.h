// Native table 2201, System.Product: isRunning (0), isInstalled (1),
// launch (2), download (3) and installedVersion (4) of the maker's companion
// programs, installed below the player's storage root.
#pragma once

#include <string>

namespace vxm {

class Player;
struct NativeCall;

// The instance lock a running product holds.
std::string ProductLockName(const std::string& name);
// "a.b.c.d" from the version file beside the installed program
// ("<program>.version", its first line of up to four numbers); empty when
// there is none.
std::string GetInstalledProductVersion(const std::string& programPath);

void ProductNatives(NativeCall* call);

}  // namespace vxm
