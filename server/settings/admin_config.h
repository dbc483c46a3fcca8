// The administrator configuration "qvs.cfg": one entry a line, a key from a
// fixed list (its first 22 letters decide, without case) and a value, read
// once per process into the administrator settings of PlayerGlobals.
#pragma once

#include <cstddef>
#include <string>

namespace vxm {

class PlayerGlobals;

// The file is not read beyond this size.
constexpr size_t kMaxAdminConfigBytes = 1 << 20;

// Reads the file at path into the settings; false when it cannot be opened
// (nothing changes). An empty file counts as read.
bool ReadAdminConfigFile(const char* path, PlayerGlobals* globals);
// Applies the text of a configuration file (up to its first zero byte).
void ApplyAdminConfig(const char* data, size_t size, PlayerGlobals* globals);

// The product download URL for a product name ("default" when the name has
// no section of its own); empty when none is set.
std::string GetProductDownloadUrl(const PlayerGlobals& globals, const char* name);

}  // namespace vxm
