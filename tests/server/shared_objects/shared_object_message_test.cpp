// The shared-object message layout: what the player writes is what the
// tests' own reader finds, and a received message whose lengths lie is read
// only as far as it holds together.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "server/amf/byte_stream.h"
#include "server/shared_objects/shared_object_message.h"
#include "tests/server/test_shared_object_messages.h"

namespace vxm {
namespace {

using test::SoEvent;
using test::SoMessage;

TEST(SharedObjectMessageTest, HeaderAndEventsWrittenAsTheServerReadsThem) {
  ByteStream s;
  s.InitWrite();
  // The header word has four different bytes, so a wrong byte order would show in the comparison
  // below.
  ASSERT_TRUE(WriteSharedObjectHeader(s, SharedObjectMessageHeader{"room", 7, 0x0A, 0x01020304}));
  // The event's length is not known yet. The returned position lets EndSharedObjectEvent fill it
  // in once the body is written, here 6 for a two-byte text length and four letters.
  const uint32_t at = BeginSharedObjectEvent(s, kSoEventRemoveRequest);
  s.WriteString("gone", ByteStream::kShortString);
  EndSharedObjectEvent(s, at);
  // Ending an event straight after it began gives an empty body with length 0, which is a complete
  // event of five bytes.
  EndSharedObjectEvent(s, BeginSharedObjectEvent(s, kSoEventUse));
  // The bytes are copied out first because the stream's buffer must not be used after Release.
  const std::vector<uint8_t> bytes(s.buffer, s.buffer + s.cursor);
  s.Release();
  const std::vector<uint8_t> expected = {0, 4, 'r', 'o', 'o', 'm', 0, 0, 0, 7, 0, 0, 0, 0x0A, 1, 2, 3, 4,
                                         10, 0, 0, 0, 6, 0, 4, 'g', 'o', 'n', 'e', 1, 0, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
  SoMessage m;
  // The tests' own reader takes the same bytes apart, so the layout is checked by something other
  // than the player's parser.
  ASSERT_TRUE(test::SoDecode(bytes, &m));
  EXPECT_EQ(m.name, "room");
  ASSERT_EQ(m.events.size(), 2u);
  EXPECT_EQ(test::SoReadRequest(m.events[0]).name, "gone");
}

TEST(SharedObjectMessageTest, ReceivedEventsKeepTheirBodies) {
  SoMessage m{"chat", 3, 2, 9, {test::SoChange("a", test::Amf::Num(1)), test::SoSuccess({"x", "yy"}), test::SoClear()}};
  const std::vector<uint8_t> bytes = test::SoEncode(m);
  SharedObjectMessageHeader header;
  // The spans point into the received bytes and do not own them, so the message must outlive its
  // events.
  std::vector<SharedObjectEventSpan> events;
  // Starts as true so that the parser has to clear it for a good message.
  bool damaged = true;
  ASSERT_TRUE(ParseSharedObjectMessage(bytes.data(), bytes.size(), &header, &events, &damaged));
  EXPECT_FALSE(damaged);
  EXPECT_EQ(header.name, "chat");
  EXPECT_EQ(header.version, 3u);
  EXPECT_EQ(header.flags, 2u);
  EXPECT_EQ(header.headerWord, 9u);
  ASSERT_EQ(events.size(), 3u);
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].type, m.events[i].type);
    ASSERT_EQ(events[i].length, m.events[i].body.size());
    // The clear event has no body, and memcmp must not be given a pointer that may be null, even
    // for zero bytes. The length is therefore tested first.
    EXPECT_EQ(events[i].length == 0 || std::memcmp(events[i].body, m.events[i].body.data(), events[i].length) == 0,
              true);
  }
  // The names of a success event, one after another, then nothing more.
  uint32_t cursor = 0;
  std::string name;
  // Each read moves the cursor past a two-byte length and its text: 0 to 3 for "x", then 3 to 7
  // for "yy". At 7 the event is used up, so the third read fails and leaves the cursor there.
  ASSERT_TRUE(ReadEventText(events[1], &cursor, &name));
  EXPECT_EQ(name, "x");
  ASSERT_TRUE(ReadEventText(events[1], &cursor, &name));
  EXPECT_EQ(name, "yy");
  EXPECT_FALSE(ReadEventText(events[1], &cursor, &name));
  EXPECT_EQ(cursor, events[1].length);
}

TEST(SharedObjectMessageTest, LyingLengthsNeverReachPastTheEnd) {
  const std::vector<uint8_t> good = test::SoEncode(SoMessage{"s", 0, 0, 0, {test::SoDelete("k"), test::SoClear()}});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // The expected return value, which speaks for the header alone. Damage among the events still
    // returns true, sets damaged, and keeps the events read before it.
    bool header;
    size_t events;
  };
  // The smallest header has 14 bytes, a two-byte name length and three words of four, and an empty
  // name is allowed. The header word case holds only 10 of the 12 bytes needed, and the event
  // header case 3 of 5.
  std::vector<Case> cases = {
      {"empty", {}, false, 0},
      {"name length only", {0}, false, 0},
      {"name longer than the message", {0xFF, 0xFF, 's', 0, 0, 0, 0}, false, 0},
      {"header words cut", {0, 1, 's', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, 0},
      {"event header cut", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0}, true, 0},
      {"event longer than the message", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF, 1},
       true, 0},
  };
  // The good message with its second event claiming one byte more than is there.
  std::vector<uint8_t> overlong = good;
  // The message ends with the clear event's length of 0. Making its last byte 1 claims one body
  // byte where none is left, so only the delete event before it survives.
  overlong[overlong.size() - 1] = 1;
  cases.push_back({"second event overlong", overlong, true, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy of exactly the message's size, so that any read past it is seen.
    std::vector<uint8_t> exact(c.bytes);
    SharedObjectMessageHeader header;
    std::vector<SharedObjectEventSpan> events;
    bool damaged = false;
    // An empty message is passed as a null pointer, so the parser must look at the size before it
    // touches the data.
    EXPECT_EQ(ParseSharedObjectMessage(exact.empty() ? nullptr : exact.data(), exact.size(), &header, &events,
                                       &damaged),
              c.header);
    EXPECT_EQ(events.size(), c.events);
    if (c.header) {
      EXPECT_TRUE(damaged);
    }
    for (const SharedObjectEventSpan& e : events) {
      // Every span handed out must lie wholly inside the message, including those found before the
      // damage.
      EXPECT_GE(e.body, exact.data());
      EXPECT_LE(e.body + e.length, exact.data() + exact.size());
    }
  }
}

TEST(SharedObjectMessageTest, EventTextsAreBoundedByTheirEvent) {
  const uint8_t body[] = {0, 5, 'a', 'b'};  // claims five bytes, holds two
  SharedObjectEventSpan e{kSoEventDelete, body, sizeof body};
  uint32_t cursor = 0;
  std::string text = "untouched";
  EXPECT_FALSE(ReadEventText(e, &cursor, &text));
  // A failed read changes neither the cursor nor the text, so the caller does not see half a name.
  EXPECT_EQ(cursor, 0u);
  EXPECT_EQ(text, "untouched");
  // With one byte even the two-byte length does not fit, which is a separate bound from the text
  // being too long.
  SharedObjectEventSpan one{kSoEventDelete, body, 1};
  EXPECT_FALSE(ReadEventText(one, &cursor, &text));
}

}  // namespace
}  // namespace vxm
