/*
 * Decides how a boolean argument reads, whether a movie's origin lets a command run, and which
 * program path an "exec" argument yields. The functions share no state. The path is written to the
 * caller's buffers, which count only when the result is true.
 */
#include "host/win/services/host_commands.h"

#include <cstdio>
#include <cstring>

#include "core/base/cstring_utils.h"
#include "core/base/number_text.h"

namespace vxm {

int ParseHostBool(const char* text) {
  if (text == nullptr) return 0;
  double value = 0;
  // NaN differs from itself, so the second test makes it count as true.
  if (ParseNumber(text, &value, false)) return value != 0 || value != value ? 1 : 0;
  return StrEqualNoCase(text, "true") || StrEqualNoCase(text, "yes") ? 1 : 0;
}

bool HostCommandAllowed(const char* command, int trust) {
  if (command == nullptr) return false;
  const bool reachesOut = StrEqualNoCase(command, "exec") || StrEqualNoCase(command, "fullscreen") ||
                          StrEqualNoCase(command, "trapallkeys");
  return !reachesOut || trust == kMovieAppended || trust == kMovieLocalTrusted;
}

bool ExecProgramPath(const char* playerPath, const char* argument, char* program, size_t programCapacity,
                     char* folder, size_t folderCapacity) {
  if (playerPath == nullptr || argument == nullptr || argument[0] == 0) return false;
  if (strcmp(argument, ".") == 0 || strcmp(argument, "..") == 0) return false;
  for (const char* p = argument; *p; ++p) {
    const char c = *p;
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == '_';
    if (!allowed) return false;
  }
  const size_t length = strlen(playerPath);
  size_t cut = 0;
  // The scan stops before index 0, so cut stays 0 when the only separator is the first character.
  // "/opt/vx/player" gives cut 7 and the folder "/opt/vx/commands".
  for (size_t i = length; i-- > 1;) {
    if (playerPath[i] == '/' || playerPath[i] == '\\') {
      cut = i;
      break;
    }
  }
  if (cut == 0) return false;
  const int folderLength =
      snprintf(folder, folderCapacity, "%.*s/%s", int(cut), playerPath, kCommandFolderName);
  // snprintf returns the length it needed, so a result equal to the capacity already means a
  // cut-off path.
  if (folderLength < 0 || size_t(folderLength) >= folderCapacity) return false;
  const int programLength = snprintf(program, programCapacity, "%s/%s", folder, argument);
  return programLength >= 0 && size_t(programLength) < programCapacity;
}

}  // namespace vxm
