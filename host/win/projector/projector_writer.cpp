/*
 * Builds a playable copy of the program in the order program bytes, movie, trailer. ReadProgram
 * first cuts off any movie already appended, so saving from a projector does not stack movies.
 * WriteProjector then fills a temporary file and renames it over the target as the last step.
 * SaveRootMovieAsProjector feeds it level 0's bytes straight from the movie's stream.
 */
#include "host/win/projector/projector_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/win/projector/appended_movie.h"
#include "player/movie/movie_stream.h"
#include "player/movie/sprite.h"
#include "player/player.h"

namespace vxm {
namespace {

bool WriteAll(int fd, const uint8_t* bytes, size_t n) {
  // A write may take fewer bytes than asked, so the loop goes on from where it stopped; an
  // interrupted call is repeated.
  while (n > 0) {
    const ssize_t written = write(fd, bytes, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    n -= size_t(written);
  }
  return true;
}

// The program's bytes up to its appended movie (all of them without one, or
// with a trailer whose length does not fit the file).
bool ReadProgram(const char* programPath, std::vector<uint8_t>* out) {
  const int fd = open(programPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return false;
  }
  size_t keep = size_t(info.st_size);
  AppendedMovie appended;
  if (FindAppendedMovie(programPath, &appended)) keep = appended.offset;
  out->resize(keep);
  size_t done = 0;
  while (done < keep) {
    const ssize_t n = read(fd, out->data() + done, keep - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
  // A file that shrank while being read ends the loop early and counts as a failure.
  return done == keep;
}

// The process's file mask (read without changing it, as other threads may
// be making files); 022 when it cannot be read.
mode_t FileMask() {
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 022;
  char text[4096];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return 022;
  text[n] = '\0';
  // The leading newline ties the match to the start of a line. The 7 characters matched are then
  // skipped and the rest read as octal: "0022" gives 022.
  const char* line = strstr(text, "\nUmask:");
  if (line == nullptr) return 022;
  return mode_t(strtoul(line + 7, nullptr, 8)) & 0777;
}

}  // namespace

bool WriteProjector(const char* programPath, const uint8_t* movie, size_t length, const char* targetPath) {
  // The trailer stores the length in 32 bits, which sets the upper limit.
  if (programPath == nullptr || targetPath == nullptr || targetPath[0] == '\0' || movie == nullptr || length == 0 ||
      length > 0xFFFFFFFFu) {
    return false;
  }
  std::vector<uint8_t> program;
  if (!ReadProgram(programPath, &program)) return false;
  // A name beside the target keeps both in one directory, so the rename can replace the target in
  // one step.
  std::string temp = std::string(targetPath) + ".vexil-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  uint8_t trailer[kAppendedTrailerSize];
  const uint32_t words[2] = {kAppendedMovieMagic, uint32_t(length)};
  for (int w = 0; w < 2; ++w) {
    // Low byte first whatever the processor: a length of 0x1234 is stored as 34 12 00 00.
    for (int b = 0; b < 4; ++b) trailer[w * 4 + b] = uint8_t(words[w] >> (8 * b));
  }
  // Executable as far as the user's file mask allows.
  const mode_t mask = FileMask();
  // mkstemp creates the file for its owner alone, hence the fchmod: a mask of 022 gives 0755.
  // fsync comes before the rename so that the new name does not precede its data on disk.
  bool ok = WriteAll(fd, program.data(), program.size()) && WriteAll(fd, movie, length) &&
            WriteAll(fd, trailer, sizeof trailer) && fchmod(fd, 0777 & ~mask) == 0 && fsync(fd) == 0;
  // close stands on the left so that it runs after a failed write too.
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), targetPath) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

// The bytes are lent, not copied: they belong to the root's stream and must not be freed by the
// caller.
bool RootMovieBytes(Player& player, const uint8_t** bytes, size_t* length) {
  Sprite* root = player.levelZero();
  if (root == nullptr || !root->IsLoadComplete() || root->stream == nullptr || !root->stream->complete()) return false;
  *bytes = root->stream->data();
  *length = root->stream->loaded();
  return *bytes != nullptr && *length > 0;
}

bool SaveRootMovieAsProjector(Player& player, const char* programPath, const char* targetPath) {
  const uint8_t* bytes = nullptr;
  size_t length = 0;
  return RootMovieBytes(player, &bytes, &length) && WriteProjector(programPath, bytes, length, targetPath);
}

}  // namespace vxm
