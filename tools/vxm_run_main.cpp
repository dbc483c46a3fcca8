// vxm-run: plays a movie without a window on a virtual clock.
#include <cstdio>
#include <cstdlib>

#include "tools/headless/headless_run.h"

int main(int argc, char** argv) {
  // Each line goes out as it is written, into a pipe or a file too: a run
  // ended by a time-out, Ctrl+C or a crash keeps what it printed.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Nothing of a run shows on a display, whatever the environment names:
  // message boxes and the desktop's dialogs are answered as without one.
  setenv("VXM_HEADLESS", "1", 1);
  vxm::tools::HeadlessRunOptions options;
  if (!vxm::tools::ParseHeadlessArgs(argc, argv, &options, stderr)) return 2;
  return vxm::tools::RunHeadless(options, stdout, stderr);
}
