// Linked into every test program: for the test process and every program it
// starts, the user's configuration and data folders (XDG_CONFIG_HOME,
// XDG_DATA_HOME) and the folder for temporary files (TMPDIR) are folders of
// the process's own temporary folder. No test reads or changes the settings,
// shared objects, recent movies or file associations of whoever runs the
// tests, and whatever the tests and their children store goes with the
// folder when the test process ends (a child that dies, such as a death
// test's, leaves its files inside it too).
#include <stdlib.h>

#include <string>

#include "tests/platform/system/temp_folder.h"

namespace {

bool UsePrivateUserFolders() {
  const std::string& root = vxm::test::ProcessTempFolder().path();
  if (root.empty()) return false;
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("TMPDIR", root.c_str(), 1);
  return true;
}

const bool privateUserFolders = UsePrivateUserFolders();

}  // namespace
