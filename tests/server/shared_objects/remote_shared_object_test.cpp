// A remote shared object taking a server's events: changes, answers to its
// own changes, deletions and clears, the wait for the use answer, messages
// meant for other objects, damaged messages, and the members that go back
// to "changed" when the connection ends.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/memory/gc_root.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/shared_object_tracking.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "server/connection/net_connection.h"
#include "server/settings/storage_services.h"
#include "tests/server/served_movie_test.h"
#include "tests/server/test_shared_object_messages.h"

namespace vxm {
namespace {

using test::Amf;
using test::SoMessage;

// The same flag serves the objects made by Remote and the messages made by To. The two must agree,
// because a message whose flags differ from the object's is dropped.
constexpr uint32_t kOnServer = kSharedObjectPersistsOnServer;

// Each test puts the object "room" by hand into some state of its exchange with the server,
// through the awaiting flags and the members' sync bytes. It then passes an encoded server message
// to the registry and reads the members back.
class RemoteSharedObjectTest : public test::ServedMovieTest {
 protected:
  void SetUp() override {
    ServedMovieTest::SetUp();
    if (HasFatalFailure()) return;
    player_->currentContext = context_;
    services_ = StorageServices::Of(*player_);
    ASSERT_NE(services_, nullptr);
    // The connection's script object lives while the test does, as a
    // script's variable would keep it: the peer does not count it.
    holderRoot_ = new GcRoot(player_->collector(), &holder_, sizeof holder_);
    ASSERT_TRUE(holder_.AssignNewObject(*player_));
    connection_ = new NetConnection(*player_, holder_.Object());
    so_ = Remote("room", kOnServer);
    ASSERT_NE(so_, nullptr);
  }
  void TearDown() override {
    // The connection goes first, while the script object it was built on is still held, and the
    // player's own teardown comes last. If SetUp stopped early, the two pointers are still null
    // and deleting them does nothing.
    delete connection_;
    holder_.Clear();
    delete holderRoot_;
    ServedMovieTest::TearDown();
  }

  // A remote object of the root movie linked to the test's connection, its
  // use already answered.
  SharedObject* Remote(const char* name, uint32_t flags) {
    SharedObjectPathRequest request;
    request.context = static_cast<SecurityContextRecord*>(player_->levelZero()->security.record);
    request.remoteUri = "rtmp://server.test/app";
    request.name = name;
    SharedObjectPaths paths;
    // A failure here or in CreateObject comes back as null, so callers assert on the result before
    // they use it.
    if (!services_->BuildPaths(request, &paths)) return nullptr;
    SharedObject* so = services_->CreateObject(nullptr, paths, name, flags, &player_->levelZero()->security);
    if (so == nullptr) return nullptr;
    // These three fields are set directly, so no use request has to be sent and answered first.
    // With awaitingUse left true, the changes a test delivers would be ignored until a use success
    // event came.
    so->uri = request.remoteUri;
    so->connection = connection_;
    so->awaitingUse = false;
    return so;
  }

  ScriptValue Name(const char* n) { return player_->InternCString(n); }
  // Returns null for a member that does not exist. A deleted member that still waits for the
  // server's answer is found, with an undefined value.
  PropEntry* Slot(SharedObject* so, const char* n) { return so->data()->FindSlotForVersion(*player_, Name(n)); }
  // A script's write of a number to data.
  void Write(SharedObject* so, const char* n, double v) {
    // Storing the number and noting the change are two separate steps. The second one marks the
    // member kSlotChanged, which is the state every test starts from after a Write.
    so->data()->PutNumberByName(*player_, n, v);
    TrackPropertyWrite(*player_, so->data(), Name(n));
  }
  void SetState(SharedObject* so, const char* n, uint8_t state) {
    // The member must exist already, since the slot is used without a check. Tests therefore call
    // Write or TrackPropertyDelete first.
    Slot(so, n)->SetSyncByte(player_->collector(), so->data(), state);
  }
  // A missing member and one that is no number both give -1, so -1 stands for "nothing stored" in
  // the expectations and is not used as a delivered value.
  double Number(SharedObject* so, const char* n) {
    PropEntry* e = Slot(so, n);
    return e != nullptr && e->value.IsNumber() ? e->value.NumberValue() : -1;
  }
  void Deliver(const SoMessage& m) {
    const std::vector<uint8_t> bytes = test::SoEncode(m);
    services_->registry.DeliverSyncMessage(connection_, bytes.data(), bytes.size());
  }
  void DeliverBytes(const std::vector<uint8_t>& bytes) {
    services_->registry.DeliverSyncMessage(connection_, bytes.data(), bytes.size());
  }
  SoMessage To(const std::string& name, std::vector<test::SoEvent> events, uint32_t flags = kOnServer) {
    // Version 5 and header word 0x77 are arbitrary but fixed. ServerChangesStoreValuesInStep
    // checks that both end up in the object.
    return SoMessage{name, 5, flags, 0x77, std::move(events)};
  }

  StorageServices* services_ = nullptr;
  ScriptValue holder_ = ScriptValue::Undefined();
  GcRoot* holderRoot_ = nullptr;
  // Owned by the fixture and deleted in TearDown, while so_ is only borrowed and not deleted here.
  NetConnection* connection_ = nullptr;
  SharedObject* so_ = nullptr;
};

TEST_F(RemoteSharedObjectTest, ServerChangesStoreValuesInStep) {
  Write(so_, "mine", 1);
  // Together with the next line this imitates a batch that went out and has no answer yet, with
  // "mine" as its only member.
  so_->awaitingReply = true;
  SetState(so_, "mine", kSlotSent);
  Deliver(To("room", {test::SoChange("new", Amf::Num(4)), test::SoChange("mine", Amf::Num(9)),
                      test::SoChange("obj", Amf::Obj({{"x", Amf::Num(2)}}))}));
  EXPECT_EQ(Number(so_, "new"), 4);
  EXPECT_EQ(Number(so_, "mine"), 9);  // the server's value wins ("reject")
  ASSERT_NE(Slot(so_, "obj"), nullptr);
  // The new member, the overruled one and the object all end in the same state, so none of them
  // would be sent back to the server as a local change.
  for (const char* n : {"new", "mine", "obj"}) EXPECT_EQ(Slot(so_, n)->GetSyncByte(), kSlotInStep) << n;
  // A change to a member that was sent answers the batch.
  EXPECT_FALSE(so_->awaitingReply);
  EXPECT_EQ(so_->version, 5u);
  EXPECT_EQ(so_->headerWord, 0x77u);
  // An object from the server is tracked like one a script stored.
  ScriptObject* obj = Slot(so_, "obj")->value.Object();
  obj->PutNumberByName(*player_, "x", 3);
  // Cleared so that the true expected below can only come from the nested write.
  so_->needsSync = false;
  TrackPropertyWrite(*player_, obj, Name("x"));
  // The write was to x inside the object, yet the mark lands on "obj", the member of data that
  // holds it. Sync bytes are kept for the members of data, so a nested change marks the whole
  // member.
  EXPECT_EQ(Slot(so_, "obj")->GetSyncByte(), kSlotChanged);
  EXPECT_TRUE(so_->needsSync);
}

// One success event names members in different states, and the result depends on the state: sent
// becomes in step, changed again becomes changed, a sent deletion is removed, and a member that
// was only changed stays as it was. The name "unknown" has no member and must do no harm.
TEST_F(RemoteSharedObjectTest, SuccessSettlesSentMembersAndDeletesMarkers) {
  for (const char* n : {"sent", "again", "gone", "untouched"}) Write(so_, n, 1);
  SetState(so_, "sent", kSlotSent);
  SetState(so_, "again", kSlotChangedAgain);
  ASSERT_TRUE(TrackPropertyDelete(*player_, so_->data(), Name("gone")));
  // A deleted member of a remote object stays as a hidden undefined marker.
  ASSERT_NE(Slot(so_, "gone"), nullptr);
  EXPECT_TRUE(Slot(so_, "gone")->value.IsUndefined());
  // Imitates a deletion that has been sent. The marker has to stay until the server confirms it,
  // because it is what carries the deletion.
  SetState(so_, "gone", kSlotSent);
  so_->awaitingReply = true;
  so_->needsSync = false;
  Deliver(To("room", {test::SoSuccess({"sent", "again", "gone", "untouched", "unknown"})}));
  EXPECT_EQ(Slot(so_, "sent")->GetSyncByte(), kSlotInStep);
  EXPECT_EQ(Slot(so_, "again")->GetSyncByte(), kSlotChanged);  // written again: goes once more
  // The flag was cleared before delivery, so it is the member written again that asks for another
  // round.
  EXPECT_TRUE(so_->needsSync);
  // Here the slot itself is gone, not merely undefined as it was before the answer.
  EXPECT_EQ(Slot(so_, "gone"), nullptr);
  EXPECT_EQ(Slot(so_, "untouched")->GetSyncByte(), kSlotChanged);
  EXPECT_FALSE(so_->awaitingReply);
}

TEST_F(RemoteSharedObjectTest, DeleteAndClearFromTheServer) {
  Write(so_, "a", 1);
  Write(so_, "b", 2);
  // Member "a" still had an unsent local change, and the server's deletion removes it without
  // leaving a marker. Deleting a name that is not there is harmless.
  Deliver(To("room", {test::SoDelete("a"), test::SoDelete("absent")}));
  EXPECT_EQ(Slot(so_, "a"), nullptr);
  EXPECT_EQ(Number(so_, "b"), 2);
  // Clearing replaces the data object instead of emptying it, so a pointer taken earlier no longer
  // leads to the live data. This one is only compared afterwards, not followed.
  ScriptObject* before = so_->data();
  Deliver(To("room", {test::SoClear()}));
  ASSERT_NE(so_->data(), nullptr);
  EXPECT_NE(so_->data(), before);
  EXPECT_EQ(Slot(so_, "b"), nullptr);
}

TEST_F(RemoteSharedObjectTest, UntilTheUseIsAnsweredOnlyTheAnswerCounts) {
  so_->awaitingUse = true;
  so_->awaitingReply = true;
  // Events are applied in order, so the use answer takes effect in the middle of the message:
  // "early" is dropped and "late" is stored. The same answer also ends the wait for a reply.
  Deliver(To("room", {test::SoChange("early", Amf::Num(1)), test::SoUseSuccess(), test::SoChange("late", Amf::Num(2))}));
  EXPECT_EQ(Slot(so_, "early"), nullptr);
  EXPECT_EQ(Number(so_, "late"), 2);
  EXPECT_FALSE(so_->awaitingUse);
  EXPECT_FALSE(so_->awaitingReply);
}

TEST_F(RemoteSharedObjectTest, MessagesForOtherObjectsAreDropped) {
  // It shares name and connection with so_ and differs only in the secure flag, so the flags alone
  // must decide which of the two a message reaches.
  SharedObject* secure = Remote("room", kOnServer | kSharedObjectSecure);
  ASSERT_NE(secure, nullptr);
  struct Case {
    const char* what;
    SoMessage message;
    // The values expected after the case has run. Cases build on each other: the last one changes
    // only the plain object to 4, and the secure one keeps its 3 from the case before.
    double room, secureRoom;
  };
  const Case cases[] = {
      {"another name", To("hall", {test::SoChange("v", Amf::Num(1))}), -1, -1},
      {"not persistent on the server", To("room", {test::SoChange("v", Amf::Num(2))}, 0), -1, -1},
      {"the secure one", To("room", {test::SoChange("v", Amf::Num(3))}, kOnServer | kSharedObjectSecure), -1, 3},
      {"with a leading slash", To("/room", {test::SoChange("v", Amf::Num(4))}), 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deliver(c.message);
    EXPECT_EQ(Number(so_, "v"), c.room);
    EXPECT_EQ(Number(secure, "v"), c.secureRoom);
  }
  // Another connection's message for the same name reaches nothing here.
  ScriptValue other = ScriptValue::Undefined();
  ASSERT_TRUE(other.AssignNewObject(*player_));
  NetConnection second(*player_, other.Object());
  const std::vector<uint8_t> bytes = test::SoEncode(To("room", {test::SoChange("v", Amf::Num(5))}));
  services_->registry.DeliverSyncMessage(&second, bytes.data(), bytes.size());
  // Still the 4 from the last case, not the 5 just sent over the second connection.
  EXPECT_EQ(Number(so_, "v"), 4);
  other.Clear();
}

TEST_F(RemoteSharedObjectTest, DamagedMessagesApplyOnlyWhatHoldsTogether) {
  std::vector<uint8_t> bytes = test::SoEncode(To("room", {test::SoChange("ok", Amf::Num(1)),
                                                           test::SoChange("cut", Amf::Str("long text"))}));
  // The last event claims more than the message holds.
  std::vector<uint8_t> overlong = bytes;
  // An event ends with a four-byte length and then its body, so stepping back over both from the
  // end finds the length's first byte. The length is big-endian, so 0x7F there claims more than
  // two billion bytes.
  const size_t lengthAt = overlong.size() - test::SoChange("cut", Amf::Str("long text")).body.size() - 4;
  overlong[lengthAt] = 0x7F;
  DeliverBytes(overlong);
  EXPECT_EQ(Number(so_, "ok"), 1);
  EXPECT_EQ(Slot(so_, "cut"), nullptr);
  // Every cut of a good message is read without reaching past its end.
  for (size_t n = 0; n < bytes.size(); ++n) {
    // Nothing is asserted in this loop. A bad read could show only as a crash or in a memory
    // checker, which is why each cut gets its own buffer of n bytes.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
    DeliverBytes(cut);
  }
  // An event whose value claims more than its event holds stores nothing.
  test::SoEvent liar = test::SoNamed(4, "liar");
  // A string marker, a text length of 0x0040 = 64, and then a single byte of text. The event's own
  // length is right, so the reader can still find the next event.
  liar.body.insert(liar.body.end(), {0x02, 0x00, 0x40, 'x'});
  Deliver(To("room", {liar, test::SoChange("after", Amf::Num(7))}));
  // Either outcome is accepted, no member at all or one left undefined, as long as no value was
  // stored.
  EXPECT_EQ(Slot(so_, "liar") != nullptr && !Slot(so_, "liar")->value.IsUndefined(), false);
  EXPECT_EQ(Number(so_, "after"), 7);
}

TEST_F(RemoteSharedObjectTest, ALostConnectionReturnsSentMembersToChanged) {
  for (const char* n : {"sent", "again", "inStep"}) Write(so_, n, 1);
  SetState(so_, "sent", kSlotSent);
  SetState(so_, "again", kSlotChangedAgain);
  SetState(so_, "inStep", kSlotInStep);
  so_->needsSync = false;
  // No answer can come any more for what was sent, so "sent" and "again" both return to changed
  // and will be sent again. A member in step has nothing outstanding and keeps its state.
  services_->registry.ConnectionLost(connection_);
  EXPECT_EQ(so_->connection, nullptr);
  EXPECT_EQ(Slot(so_, "sent")->GetSyncByte(), kSlotChanged);
  EXPECT_EQ(Slot(so_, "again")->GetSyncByte(), kSlotChanged);
  EXPECT_EQ(Slot(so_, "inStep")->GetSyncByte(), kSlotInStep);
  EXPECT_TRUE(so_->needsSync);
}

TEST_F(RemoteSharedObjectTest, SendIntervalFollowsSetFps) {
  const struct {
    double fps;
    // The interval is 1000 / fps in milliseconds, so 4 gives 250 and 1000 gives 1. The value -1
    // selects the player's own frame interval.
    double interval;
  } cases[] = {{-1, double(player_->FrameInterval())}, {4, 250}, {1000, 1}};
  for (const auto& c : cases) {
    so_->SetFps(c.fps);
    EXPECT_EQ(so_->sendInterval, c.interval) << c.fps;
  }
  // Zero gives an infinite interval, so no finite waiting time ever reaches it.
  so_->SetFps(0);
  EXPECT_TRUE(std::isinf(so_->sendInterval));
}

}  // namespace
}  // namespace vxm
