// Shared memory and the shared mutex between processes: private to the
// user, refused when another size or mode is found, and a mutex whose
// owner died (or hangs) never wedges the next locker.
#include "platform/system/shared_memory.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

namespace vxm {
namespace {

// Shared memory objects outlive the process that made them, so each test works under names of its
// own and removes both objects at its end.
class SharedMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    suffix_ = "t" + std::to_string(getpid()) + "_" + std::to_string(std::random_device{}());
    // Has to come before the two names are formed, since UserSharedObjectName reads the variable
    // at each call. The finished names are kept, so a test may change the variable and TearDown
    // still removes the right objects.
    setenv("VXM_SHARED_MEMORY_SUFFIX", suffix_.c_str(), 1);
    block_ = UserSharedObjectName("VxmTestBlock");
    lock_ = UserSharedObjectName("VxmTestLock");
  }
  void TearDown() override {
    SharedMemoryView::Remove(block_);
    SharedMemoryView::Remove(lock_);
    unsetenv("VXM_SHARED_MEMORY_SUFFIX");
  }

  // A child that takes the lock, says so through the pipe and waits to be
  // killed (or sleeps for ever).
  pid_t ChildHoldingLock() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      SharedMutex mutex;
      // The child opens the mutex after the fork and locks it itself, which makes the child, not
      // the test, the owner that dies.
      const bool locked = mutex.Open(lock_) && mutex.Lock(1000) == SharedMutex::kLocked;
      const char byte = locked ? 'y' : 'n';
      if (write(fds[1], &byte, 1) != 1) _exit(1);
      // A handled signal would end a single pause, hence the loop. The child never returns into
      // the test code.
      for (;;) pause();
    }
    // Without this the parent would hold a write end itself, and the read below would block for
    // ever if the child died before writing.
    close(fds[1]);
    char byte = 0;
    // Only a 'y' proves that the lock is already taken; going on earlier, the test could get the
    // lock first.
    const bool told = pid > 0 && read(fds[0], &byte, 1) == 1 && byte == 'y';
    close(fds[0]);
    // A child that could not lock is still pausing, so it is killed and reaped here. On success
    // that duty passes to the caller.
    if (!told && pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    return pid;
  }

  std::string suffix_, block_, lock_;
};

TEST_F(SharedMemoryTest, NamesCarryTheUserAndOnlyCleanSuffixCharacters) {
  EXPECT_EQ(UserSharedObjectName("Base"), "/Base-" + std::to_string(geteuid()) + "-" + suffix_);
  setenv("VXM_SHARED_MEMORY_SUFFIX", "a/../b c", 1);
  // The slashes, dots and the space are dropped: "a/../b c" leaves "abc".
  EXPECT_EQ(UserSharedObjectName("Base"), "/Base-" + std::to_string(geteuid()) + "-abc");
  unsetenv("VXM_SHARED_MEMORY_SUFFIX");
  EXPECT_EQ(UserSharedObjectName("Base"), "/Base-" + std::to_string(geteuid()));
}

TEST_F(SharedMemoryTest, TwoViewsSeeOneBlockMadePrivate) {
  SharedMemoryView a, b;
  ASSERT_TRUE(a.Open(block_, 4096));
  ASSERT_TRUE(b.Open(block_, 4096));
  EXPECT_EQ(a.data()[100], 0);
  a.data()[100] = 42;
  EXPECT_EQ(b.data()[100], 42);
  struct stat info;
  // Linux shows these objects as files in /dev/shm, and block_ already starts with the slash.
  ASSERT_EQ(stat(("/dev/shm" + block_).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SharedMemoryTest, AnotherSizeOrAnOpenModeIsRefused) {
  SharedMemoryView a, b;
  ASSERT_TRUE(a.Open(block_, 4096));
  EXPECT_FALSE(b.Open(block_, 8192));
  // Another program made it readable by others: nobody may trust it.
  const int fd = shm_open(block_.c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fchmod(fd, 0644), 0);
  close(fd);
  // The size matches again, so only the mode can be the reason for the refusal.
  EXPECT_FALSE(b.Open(block_, 4096));
  EXPECT_EQ(b.data(), nullptr);
}

TEST_F(SharedMemoryTest, MutexLocksAndItsHolderGetsNoSecondLock) {
  SharedMutex a, b;
  ASSERT_TRUE(a.Open(lock_));
  ASSERT_TRUE(b.Open(lock_));
  EXPECT_EQ(a.Lock(100), SharedMutex::kLocked);
  // The same thread through another view: refused, not a dead lock.
  EXPECT_EQ(b.Lock(100), SharedMutex::kFailed);
  a.Unlock();
  EXPECT_EQ(b.Lock(100), SharedMutex::kLocked);
  b.Unlock();
}

TEST_F(SharedMemoryTest, AHolderThatHangsCostsOnlyTheTimeOut) {
  const pid_t child = ChildHoldingLock();
  ASSERT_GT(child, 0);
  SharedMutex mutex;
  ASSERT_TRUE(mutex.Open(lock_));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(mutex.Lock(200), SharedMutex::kTimedOut);
  // Far more than the 200 ms asked for, so a busy machine passes while an endless wait does not.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  // The lock is granted all the same; the result tells the new owner that the data may be half
  // changed. It is told once: after the Unlock the next Lock gives kLocked.
  EXPECT_EQ(mutex.Lock(1000), SharedMutex::kOwnerDied);
  mutex.Unlock();
  EXPECT_EQ(mutex.Lock(1000), SharedMutex::kLocked);
  mutex.Unlock();
}

TEST_F(SharedMemoryTest, AHolderKilledHoldingTheLockLeavesItUsable) {
  const pid_t child = ChildHoldingLock();
  ASSERT_GT(child, 0);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  SharedMutex mutex;
  // Opened only after the holder's death, unlike in the test before: opening an existing object
  // must not reset it, or the death would go unnoticed.
  ASSERT_TRUE(mutex.Open(lock_));
  EXPECT_EQ(mutex.Lock(1000), SharedMutex::kOwnerDied);
  mutex.Unlock();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(mutex.Lock(1000), SharedMutex::kLocked);
    mutex.Unlock();
  }
}

TEST_F(SharedMemoryTest, ALockObjectOfAnotherShapeIsRefused) {
  SharedMemoryView other;
  ASSERT_TRUE(other.Open(lock_, 16));
  SharedMutex mutex;
  EXPECT_FALSE(mutex.Open(lock_));
  // A mutex that did not open fails at once instead of waiting.
  EXPECT_EQ(mutex.Lock(10), SharedMutex::kFailed);
}

}  // namespace
}  // namespace vxm
