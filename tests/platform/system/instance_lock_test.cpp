/*
 * Checks that a named lock has one holder at a time, that another process sees it as held, and
 * that closing the descriptor returned for it frees the name. Names with other characters than
 * letters and digits are neither held nor reported as held.
 */
#include "platform/system/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/platform/system/environment_scope.h"
#include "tests/platform/system/temp_folder.h"

namespace vxm {
namespace {

// The process id keeps test runs side by side apart.
std::string UniqueName() { return "VxmLockTest" + std::to_string(getpid()); }

TEST(InstanceLockTest, AHeldLockIsSeenUntilItIsLetGo) {
  // The lock file stays in the runtime folder: the test's own.
  const test::TempFolder runtime;
  ASSERT_FALSE(runtime.path().empty());
  const test::EnvironmentScope runtimeFolder("XDG_RUNTIME_DIR", runtime.path().c_str());
  const std::string name = UniqueName();
  EXPECT_FALSE(IsInstanceLockHeld(name));
  EXPECT_FALSE(IsInstanceLockHeld(name)) << "the probe keeps nothing";
  const int held = HoldInstanceLock(name);
  ASSERT_GE(held, 0);
  EXPECT_TRUE(IsInstanceLockHeld(name));
  EXPECT_EQ(HoldInstanceLock(name), -1) << "one holder at a time";
  // Another process sees it too.
  const pid_t child = fork();
  // The verdict travels only in the exit status, 0 for held; _exit keeps the child from running
  // the rest of the parent's tests.
  if (child == 0) _exit(IsInstanceLockHeld(name) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The child's inherited copy of the descriptor went with the child, so closing this one lets the
  // lock go.
  close(held);
  EXPECT_FALSE(IsInstanceLockHeld(name));
}

TEST(InstanceLockTest, NamesOtherThanLettersAndDigitsAreNeverHeld) {
  for (const char* name : {"", "../etc", "a/b", "name.lock", "sp ace"}) {
    EXPECT_FALSE(IsInstanceLockHeld(name)) << name;
    EXPECT_EQ(HoldInstanceLock(name), -1) << name;
  }
}

}  // namespace
}  // namespace vxm
