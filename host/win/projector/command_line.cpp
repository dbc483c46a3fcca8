/*
 * Cuts the program name off a command line, joins arguments into one tail, and extracts the movie
 * path from such a tail. The two skipping functions return pointers into the given line, while the
 * other two return new strings.
 */
#include "host/win/projector/command_line.h"

#include <cstring>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"

namespace vxm {

const char* SkipProgramName(const char* line) {
  if (line == nullptr) return "";
  // Unsigned bytes keep characters from 0x80 up above 0x20, so they count as part of the name and
  // not as blanks.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
  if (*p == '"') {
    ++p;
    while (*p != 0 && *p != '"') ++p;
    if (*p == '"') ++p;
  } else if (*p > 0x20) {
    while (*p > 0x20) ++p;
  }
  while (*p >= 0x01 && *p <= 0x20) ++p;
  return reinterpret_cast<const char*>(p);
}

const char* SkipWideProgramName(const char* line) {
  if (line == nullptr) return "";
  const char* p = line;
  if (*p == '"') {
    p = strchr(p + 1, '"');
    // An unclosed quote takes up the whole line, leaving an empty tail.
    if (p == nullptr) return line + strlen(line);
    ++p;
  } else {
    while (*p != 0 && *p != ' ') ++p;
  }
  while (*p == ' ') ++p;
  return p;
}

// Arguments are joined by single spaces without adding quotes; with only the program name the
// result is an empty string.
char* JoinCommandTail(int argc, const char* const* argv) {
  size_t length = 0;
  for (int i = 1; i < argc; ++i) length += strlen(argv[i]) + 1;
  char* tail = static_cast<char*>(MemAlloc(length + 1));
  if (tail == nullptr) return nullptr;
  size_t n = 0;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail[n++] = ' ';
    const size_t part = strlen(argv[i]);
    memcpy(tail + n, argv[i], part);
    n += part;
  }
  tail[n] = 0;
  return tail;
}

char* MoviePathFromTail(const char* tail) {
  if (tail == nullptr || tail[0] == 0) return nullptr;
  if (tail[0] != '"') return StrDup(tail);
  // The quote and the last character go (a lone quote leaves nothing).
  const size_t length = strlen(tail);
  // For "a.swf" in quotes the length is 7 and the 5 characters between are kept.
  const size_t keep = length >= 2 ? length - 2 : 0;
  char* path = static_cast<char*>(MemAlloc(keep + 1));
  if (path == nullptr) return nullptr;
  memcpy(path, tail + 1, keep);
  path[keep] = 0;
  return path;
}

}  // namespace vxm
