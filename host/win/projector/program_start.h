// The process of the player: builds the platform globals and the one
// application object, opens the window with its movie, runs the message
// loop, and shuts everything down in order.
#pragma once

namespace vxm {

// argv[0] is the program; the rest, joined, names one movie. Returns the
// process exit code: the quit message's code, or 0 when the window could
// not be made.
int WinMain(int argc, const char* const* argv);

}  // namespace vxm
