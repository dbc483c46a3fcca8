// The administrator configuration "qvs.cfg": one entry a line, a key from a
// fixed list (its first 22 letters decide, without case) and a value, read
// once per process into the administrator settings of PlayerGlobals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vxm {

class PlayerGlobals;

// The file is not read beyond this size.
constexpr size_t kMaxAdminConfigBytes = 1 << 20;

class AdminConfig {
 public:
  // Reads the file at path into the settings; false when it cannot be
  // opened (nothing changes). An empty file counts as read.
  static bool ReadFile(const char* path, PlayerGlobals* globals);
  // Applies the text of a configuration file (up to its first zero byte).
  static void Apply(const char* data, size_t size, PlayerGlobals* globals);
  // The product download URL for a product name ("default" when the name
  // has no section of its own); empty when none is set.
  static std::string GetProductDownloadUrl(const PlayerGlobals& globals, const char* name);

 private:
  // One entry, from its key to the end of the text.
  static void ApplyLine(const char* entry, const char* end, PlayerGlobals* globals);
  // The value parsers, from just after the key.
  static int32_t ParseNumber(const char* p, const char* end);
  static bool ParseBool(const char* p, const char* end);
  static std::string ParseText(const char* p, const char* end);
};

}  // namespace vxm
