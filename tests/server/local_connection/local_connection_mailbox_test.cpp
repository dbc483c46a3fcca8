// The mailbox of a player over the shared block: one block for every
// player, names let go when a player ends, a stale message dropped with
// its target's name, and blocks or locks that other processes left
// damaged, held or abandoned never crash or freeze the player.
#include "server/local_connection/local_connection_mailbox.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/memory/gc_root.h"
#include "core/script/script_object.h"
#include "platform/system/clock.h"
#include "platform/system/shared_memory.h"
#include "player/player.h"
#include "server/local_connection/local_connection_message.h"

namespace vxm {
namespace {

// Runs two players in one process over a single shared block, with a raw view beside them that
// reads and damages the block as a foreign process would. Names go into the block through
// RegisterName, messages wait in a player's queue after QueueMessage, and Poll does the work on
// queue and slot, so nothing moves until a test calls it. A forked child supplies a lock holder
// that can be killed. The environment suffix has to be set before the object names are made and
// the mailboxes are used. Script objects stay pinned in rooted slots for the whole test.
class LocalConnectionMailboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    suffix_ = "mb" + std::to_string(getpid()) + "_" + std::to_string(std::random_device{}() % 1000000);
    setenv("VXM_SHARED_MEMORY_SUFFIX", suffix_.c_str(), 1);
    blockName_ = UserSharedObjectName("CorvantaFMOmega");
    lockName_ = UserSharedObjectName("CorvantaMutexOmega");
    for (int i = 0; i < 2; ++i) {
      players_[i] = new Player(&globals_);
      ASSERT_TRUE(players_[i]->Init());
      // The slots hold valid values before the root below shows the whole array to the collector.
      for (ScriptValue& v : pins_[i]) v.SetUndefined();
      roots_[i] = new GcRoot(players_[i]->collector(), pins_[i], sizeof pins_[i]);
    }
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i) {
      // The root goes while its collector still exists, and the pins are cleared before the player
      // that owns their objects. If SetUp stopped early, the pointers not yet filled are null,
      // which delete accepts.
      delete roots_[i];
      for (ScriptValue& v : pins_[i]) v.Clear();
      delete players_[i];
    }
    SharedMemoryView::Remove(blockName_);
    SharedMemoryView::Remove(lockName_);
    unsetenv("VXM_SHARED_MEMORY_SUFFIX");
  }

  LocalConnectionMailbox& Mailbox(int i) { return *LocalConnectionMailbox::Of(*players_[i]); }
  // A new plain object of player i, kept alive for the test.
  ScriptObject* NewObject(int i) {
    EXPECT_LT(pinned_[i], kPins);
    // The check above does not stop the test, so the remainder keeps a ninth object inside the
    // array, at the price of unpinning the first.
    ScriptValue& slot = pins_[i][pinned_[i]++ % kPins];
    slot.AssignNewObject(*players_[i]);
    return slot.Object();
  }
  // The block as another process sees it.
  uint8_t* Block() {
    // Opened once and then reused. A test may call this before any mailbox is used, to prepare the
    // block a mailbox will find.
    if (raw_.data() == nullptr) {
      EXPECT_TRUE(raw_.Open(blockName_, kLocalConnectionBlockSize));
    }
    return raw_.data();
  }
  std::vector<uint8_t> Message(int player, const std::string& target, const std::string& domain) {
    LocalConnectionSender sender;
    sender.domain = domain;
    sender.method = "m";
    std::vector<uint8_t> bytes;
    // Layout 3 with no arguments; the bytes are only built here, not queued or put in the slot.
    EXPECT_TRUE(WriteLocalConnectionMessage(*players_[player], target, 3, sender, nullptr, 0, &bytes));
    return bytes;
  }
  // A child process that takes the block's lock and keeps it until killed.
  pid_t ChildHoldingTheLock() {
    // The pipe makes the parent wait until the child reports that it has the lock; without it the
    // test could reach the lock first.
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      SharedMutex mutex;
      const char byte = mutex.Open(lockName_) && mutex.Lock(1000) == SharedMutex::kLocked ? 'y' : 'n';
      // _exit keeps the child from running the test program's own exit handlers.
      if (write(fds[1], &byte, 1) != 1) _exit(1);
      for (;;) pause();
    }
    char byte = 0;
    const bool held = pid > 0 && read(fds[0], &byte, 1) == 1 && byte == 'y';
    close(fds[0]);
    close(fds[1]);
    // A child that failed to get the lock still sits in pause, so it is killed and reaped before
    // the failure is returned.
    if (!held && pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    return pid;
  }

  std::string suffix_, blockName_, lockName_;
  PlayerGlobals globals_;
  Player* players_[2] = {nullptr, nullptr};
  static constexpr int kPins = 8;
  ScriptValue pins_[2][kPins];
  int pinned_[2] = {0, 0};
  GcRoot* roots_[2] = {nullptr, nullptr};
  SharedMemoryView raw_;
};

TEST_F(LocalConnectionMailboxTest, PlayersShareOneBlockAndNamesGoWithTheirPlayer) {
  ASSERT_TRUE(Mailbox(0).available());
  ScriptObject* a = NewObject(0);
  ASSERT_TRUE(Mailbox(0).RegisterName(a, "_shared"));
  EXPECT_FALSE(Mailbox(0).RegisterName(a, "_another"));  // one name an object
  // The second player opens the same block and keeps what is there.
  EXPECT_EQ(Mailbox(1).NameVersion("_SHARED"), 3);
  EXPECT_FALSE(Mailbox(1).RegisterName(NewObject(1), "_Shared"));
  // A reset lets go of the player's names.
  players_[0]->Reset();
  EXPECT_EQ(Mailbox(1).NameVersion("_shared"), 0);
  EXPECT_TRUE(Mailbox(1).RegisterName(NewObject(1), "_shared"));
  // Player 1 has pinned two objects by now, the refused one and the registered one, so this is
  // slot 1.
  EXPECT_TRUE(Mailbox(1).Close(pins_[1][pinned_[1] - 1].Object()));
  EXPECT_EQ(Mailbox(1).NameVersion("_shared"), 0);
}

TEST_F(LocalConnectionMailboxTest, AMessageOfTheSlotsSizeIsQueuedAndOneByteMoreIsNot) {
  ScriptObject* sender = NewObject(0);
  const std::vector<uint8_t> full(kLocalConnectionSlotSize, 0);
  EXPECT_TRUE(Mailbox(0).QueueMessage(sender, full.data(), full.size()));
  const std::vector<uint8_t> over(kLocalConnectionSlotSize + 1, 0);
  // The refusal leaves the queue as it was: the count below is still 1.
  EXPECT_FALSE(Mailbox(0).QueueMessage(sender, over.data(), over.size()));
  EXPECT_EQ(Mailbox(0).queuedCount(), 1u);
  // Its first value is no string: it is withdrawn at once.
  Mailbox(0).Poll();
  EXPECT_EQ(Mailbox(0).queuedCount(), 0u);
  EXPECT_EQ(LocalConnectionBlock(Block()).length(), 0u);
}

TEST_F(LocalConnectionMailboxTest, ABlockWithAForeignMarkerLeavesLocalConnectionsOff) {
  const uint32_t marker = 7;
  // Written before the mailbox is first used. A made block has marker 1; any other value but zero,
  // here 7, must be left alone.
  std::memcpy(Block(), &marker, 4);
  LocalConnectionMailbox& mailbox = Mailbox(0);
  EXPECT_FALSE(mailbox.available());
  EXPECT_EQ(mailbox.Lock(), 0);
  EXPECT_FALSE(mailbox.RegisterName(NewObject(0), "_x"));
  EXPECT_FALSE(mailbox.QueueMessage(NewObject(0), Message(0, "_x", "localhost").data(), 20));
  mailbox.Poll();
  EXPECT_EQ(mailbox.NameVersion("_x"), 0);
}

TEST_F(LocalConnectionMailboxTest, AZeroBlockLeftByADeadMakerIsMadeAgain) {
  // Zero is told apart from a foreign marker: it means a block that was never finished, which may
  // be initialised.
  std::memset(Block(), 0, kLocalConnectionBlockSize);
  EXPECT_TRUE(Mailbox(0).available());
  EXPECT_EQ(LocalConnectionBlock(Block()).marker(), 1u);
}

TEST_F(LocalConnectionMailboxTest, ADamagedBlockIsMendedAtTheNextLock) {
  // The block has to be made before it is damaged. Byte 12 below is the length word.
  ASSERT_TRUE(Mailbox(0).available());
  const uint32_t badLength = 0x7FFFFFFF;
  std::memcpy(Block() + 12, &badLength, 4);
  std::memset(Block() + kLocalConnectionNamesOffset, 'Z', kLocalConnectionNamesSize);
  // Registering takes the lock, which mends the block first; otherwise the names area, full of 'Z'
  // with no end, would have no room.
  EXPECT_TRUE(Mailbox(0).RegisterName(NewObject(0), "_after"));
  EXPECT_EQ(Mailbox(1).NameVersion("_after"), 3);
  EXPECT_EQ(LocalConnectionBlock(Block()).length(), 0u);
}

TEST_F(LocalConnectionMailboxTest, GarbageInTheSlotForAListenerIsTakenWithoutHarm) {
  ScriptObject* listener = NewObject(0);
  ASSERT_TRUE(Mailbox(0).RegisterName(listener, "_victim"));
  // The fixed seed gives the same rounds every run, so a failing round number can be repeated.
  std::mt19937 random(1234);
  // The 22 bytes kept below fit these two strings; another name or domain needs another count.
  const std::vector<uint8_t> head = Message(1, "_victim", "localhost");
  for (int round = 0; round < 300; ++round) {
    // The true target and domain (22 bytes), then anything.
    std::vector<uint8_t> bytes(head.begin(), head.begin() + 22);
    const size_t tail = random() % 200;
    for (size_t i = 0; i < tail; ++i) bytes.push_back(uint8_t(random() % 20));
    LocalConnectionBlock block(Block());
    // The tick is fresh, so the stale rule cannot be what empties the slot. Messages are 22 to 221
    // bytes long.
    ASSERT_TRUE(block.PutMessage(SystemTickCount(), bytes.data(), bytes.size()));
    Mailbox(0).Poll();
    EXPECT_EQ(block.length(), 0u) << round;
  }
  EXPECT_EQ(Mailbox(1).NameVersion("_victim"), 3);
}

TEST_F(LocalConnectionMailboxTest, AMessageNobodyTakesGoesStaleWithItsTargetsName) {
  LocalConnectionBlock block(Block());
  // Makes sure the block is initialised before names and messages are written into it directly,
  // past the mailbox.
  ASSERT_TRUE(Mailbox(0).available());
  ASSERT_TRUE(block.AddName("_gone"));  // its player died without letting go
  const std::vector<uint8_t> message = Message(1, "_gone", "localhost");
  // Still fresh: it waits for its owner.
  ASSERT_TRUE(block.PutMessage(SystemTickCount(), message.data(), message.size()));
  ASSERT_TRUE(Mailbox(0).RegisterName(NewObject(0), "_here"));
  Mailbox(0).Poll();
  EXPECT_EQ(block.length(), message.size());
  // The first message is still in the slot; this overwrites it with the same bytes and a tick 6000
  // in the past.
  ASSERT_TRUE(block.PutMessage(SystemTickCount() - 6000, message.data(), message.size()));
  Mailbox(0).Poll();
  EXPECT_EQ(block.length(), 0u);
  EXPECT_FALSE(block.HasName("_gone"));
  EXPECT_TRUE(block.HasName("_here"));
}

TEST_F(LocalConnectionMailboxTest, APlayerKilledHoldingTheLockCostsOneCall) {
  ASSERT_TRUE(Mailbox(0).available());
  const pid_t child = ChildHoldingTheLock();
  ASSERT_GT(child, 0);
  kill(child, SIGKILL);
  // Reaping makes certain the child is dead before the lock is tried.
  waitpid(child, nullptr, 0);
  EXPECT_EQ(Mailbox(0).Lock(), 0);
  EXPECT_EQ(Mailbox(0).Lock(), 1);
  EXPECT_EQ(Mailbox(0).Lock(), 2);  // again within the thread: deeper
  // Unlock returns the depth that remains, so two successful locks need two unlocks.
  EXPECT_EQ(Mailbox(0).Unlock(), 1);
  EXPECT_EQ(Mailbox(0).Unlock(), 0);
  EXPECT_TRUE(Mailbox(0).RegisterName(NewObject(0), "_recovered"));
}

TEST_F(LocalConnectionMailboxTest, AHolderThatNeverLetsGoFailsCallsInsteadOfFreezing) {
  ASSERT_TRUE(Mailbox(0).available());
  ScriptObject* object = NewObject(0);
  const pid_t child = ChildHoldingTheLock();
  ASSERT_GT(child, 0);
  // The child is alive and holds the lock, so the call has to give up by itself.
  EXPECT_FALSE(Mailbox(0).RegisterName(object, "_wait"));
  EXPECT_EQ(Mailbox(0).NameVersion("_wait"), 0);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  // Returns 0, as in the test above, so there is no depth to unlock. The failed attempt earlier
  // must not count as the object's one name.
  Mailbox(0).Lock();  // the call that finds its owner dead
  EXPECT_TRUE(Mailbox(0).RegisterName(object, "_wait"));
}

}  // namespace
}  // namespace vxm
