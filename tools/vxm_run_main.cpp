// vxm-run: plays a movie without a window on a virtual clock.
#include <cstdio>

#include "tools/headless/headless_run.h"

int main(int argc, char** argv) {
  vxm::tools::HeadlessRunOptions options;
  if (!vxm::tools::ParseHeadlessArgs(argc, argv, &options, stderr)) return 2;
  return vxm::tools::RunHeadless(options, stdout, stderr);
}
