// Writes the notice movie: vxm_notice_movie OUTPUT [FONT]
#include <cstdio>

#include "tools/notice/notice_movie.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: %s OUTPUT.vxm [FONT.ttf]\n", argv[0]);
    return 2;
  }
  const char* font = argc == 3 ? argv[2] : vxm::tools::kNoticeDefaultFont;
  const vxm::tools::Bytes movie = vxm::tools::BuildNoticeMovie(font);
  // Checked before the output is opened, so a bad font leaves an existing file untouched.
  if (movie.empty()) {
    fprintf(stderr, "%s: cannot build the notice from the font %s\n", argv[0], font);
    return 1;
  }
  FILE* out = fopen(argv[1], "wb");
  if (out == nullptr) {
    perror(argv[1]);
    return 1;
  }
  const bool written = fwrite(movie.data(), 1, movie.size(), out) == movie.size();
  // Buffered bytes may fail to reach the disk until the close, so its result counts too; the file
  // is closed even after a short write.
  if (fclose(out) != 0 || !written) {
    perror(argv[1]);
    return 1;
  }
  return 0;
}
