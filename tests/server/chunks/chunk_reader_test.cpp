/*
 * Feeds hand-built bytes to the chunk reader and checks the messages it returns, the events it
 * raises and when it gives up. ChunkBytes composes chunks, Feed appends them to an in-memory
 * input, and ReadAll drives the reader until that input runs out. The handshake comes first on the
 * same input, so a test usually feeds it before its chunks. Messages for the caller come back from
 * Read, while control messages change the reader or reach the event log. Tests that need one
 * reader per case build their own instead of using the fixture's.
 */
#include "server/chunks/chunk_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/chunks/handshake.h"
#include "tests/media/wire_test_support.h"

namespace vxm {
namespace {

using test::Bytes;

// Builds chunk bytes field by field.
struct ChunkBytes {
  Bytes bytes;
  ChunkBytes& Basic(uint32_t type, uint32_t csid) {
    uint8_t header[3];
    uint32_t n = EncodeBasicHeader(header, type, csid);
    bytes.insert(bytes.end(), header, header + n);
    return *this;
  }
  ChunkBytes& U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); return *this; }
  ChunkBytes& U24(uint32_t v) { return U8(v >> 16).U8(v >> 8).U8(v); }
  ChunkBytes& U32(uint32_t v) { return U8(v >> 24).U24(v); }
  ChunkBytes& U32LE(uint32_t v) { return U8(v).U8(v >> 8).U8(v >> 16).U8(v >> 24); }
  // A full header: 24-bit time, 24-bit length, message type and stream id. The stream id is the
  // one field with its low byte first.
  ChunkBytes& Type0(uint32_t csid, uint32_t time, uint32_t length, uint8_t type, uint32_t streamId) {
    return Basic(0, csid).U24(time).U24(length).U8(type).U32LE(streamId);
  }
  // Bytes count up from fill and wrap at 256, so a later chunk carries on the pattern when its
  // fill is the offset it starts at.
  ChunkBytes& Payload(uint32_t n, uint8_t fill = 0) {
    for (uint32_t i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(fill + i));
    return *this;
  }
  // Control messages travel on chunk stream 2 with time 0 and stream id 0. A 4-byte payload makes
  // 16 bytes: 1 basic, 11 header, 4 payload.
  ChunkBytes& Control(uint8_t type, std::initializer_list<uint8_t> payload) {
    Type0(2, 0, static_cast<uint32_t>(payload.size()), type, 0);
    bytes.insert(bytes.end(), payload);
    return *this;
  }
};

// Owns a copy of the payload, because ReadAll disposes of each message as soon as it has been
// recorded.
struct Received {
  uint8_t type;
  uint32_t time;
  uint32_t streamId;
  Bytes payload;
};

class ChunkReaderTest : public ::testing::Test {
 protected:
  ChunkReaderTest() : reader(&test::TestClock) {
    test::gClockNow = 1000;
    reader.SetInput(&test::MemoryInput::Read, &input);
    reader.SetEventHandler(&test::EventLog::Handle, &events);
  }

  void Feed(const Bytes& bytes) { input.bytes.insert(input.bytes.end(), bytes.begin(), bytes.end()); }
  void FeedHandshake() { Feed(test::ServerHandshake()); }

  // Reads until the input runs out, acknowledging after each pass as the
  // receive loop does.
  std::vector<Received> ReadAll() {
    std::vector<Received> out;
    bool more = true;
    while (more && !reader.failed()) {
      StreamMessage* m = reader.Read(&more);
      if (m) {
        out.push_back({m->Type(), m->Timestamp(), m->StreamId(), Bytes(m->data, m->data + m->Length())});
        StreamMessage::Dispose(m);
        // A returned message does not mean that the input is used up, so more is set again and the
        // loop goes on until a pass yields no message.
        more = true;
      }
    }
    reader.MaybeAcknowledge(1);
    return out;
  }

  test::MemoryInput input;
  test::EventLog events;
  // Declared after input and events, and so destroyed before them, since it is given pointers to
  // both.
  ChunkReader reader;
};

TEST(ChunkBasicHeader, FormsByChunkStreamId) {
  struct Case {
    uint32_t type;
    uint32_t id;
    Bytes bytes;
  };
  // The top 2 bits of the first byte are the type. Ids up to 63 sit in the low 6 bits; 0 there
  // means one more byte and 1 means two, holding id - 64 with the low byte first. For 1000 that is
  // 936 = 0x03A8, so A8 03; 320 is the first id to need the third byte.
  const Case cases[] = {
      {0, 2, {0x02}},        {3, 63, {0xFF}},          {1, 64, {0x40, 0x00}},
      {0, 319, {0x00, 255}}, {2, 320, {0x81, 0, 1}},   {0, 65599, {0x01, 255, 255}},
      {3, 3, {0xC3}},        {0, 1000, {0x01, 0xA8, 0x03}},
  };
  for (const Case& c : cases) {
    uint8_t header[3] = {};
    uint32_t n = EncodeBasicHeader(header, c.type, c.id);
    EXPECT_EQ(Bytes(header, header + n), c.bytes) << c.id;
    EXPECT_EQ(1 + BasicHeaderExtraBytes(header[0]), n);
    EXPECT_EQ(DecodeChunkStreamId(header), c.id);
  }
}

TEST(Handshake, ClientBlockLayout) {
  uint8_t block[kHandshakeBlockSize];
  BuildClientBlock(block, 0x01020305);
  EXPECT_EQ(Bytes(block, block + 8), (Bytes{1, 2, 3, 5, 0, 0, 0, 0}));
  // The filler starts from the low byte of the time, 5, and each step is kept to 8 bits: 5 * 117 +
  // 1 = 586, which leaves 74 at offset 8. Odd offsets stay zero.
  uint8_t b = 5;
  for (uint32_t offset = 8; offset < kHandshakeBlockSize; offset += 2) {
    b = static_cast<uint8_t>(b * 117 + 1);
    ASSERT_EQ(block[offset], b) << offset;
    ASSERT_EQ(block[offset + 1], 0) << offset;
  }
  EXPECT_EQ(block[8], static_cast<uint8_t>(5 * 117 + 1));  // b(1)
}

TEST(Handshake, EchoBlockCarriesTheDuration) {
  uint8_t peer[kHandshakeBlockSize];
  for (uint32_t i = 0; i < kHandshakeBlockSize; ++i) peer[i] = static_cast<uint8_t>(i);
  uint8_t echo[kHandshakeBlockSize];
  BuildEchoBlock(echo, peer, 0x00000123);
  EXPECT_EQ(Bytes(echo, echo + 8), (Bytes{0, 1, 2, 3, 0, 0, 1, 0x23}));
  EXPECT_EQ(Bytes(echo + 8, echo + kHandshakeBlockSize), Bytes(peer + 8, peer + kHandshakeBlockSize));
}

TEST_F(ChunkReaderTest, HandshakeRaisesVersionPeerBlockWithDurationAndEcho) {
  Bytes hs = test::ServerHandshake();
  // 700 bytes are the version byte and 699 of the 1536 in the peer's block, so the reader has to
  // keep the unfinished block and the time it began.
  Feed(Bytes(hs.begin(), hs.begin() + 700));
  EXPECT_TRUE(ReadAll().empty());
  test::gClockNow = 1042;  // the rest of S1 arrives 42 ms later
  Feed(Bytes(hs.begin() + 700, hs.end()));
  ReadAll();
  ASSERT_EQ(events.Count(kEventVersion), 1);
  EXPECT_EQ(events.Last(kEventVersion)->value, 3);
  ASSERT_EQ(events.Count(kEventPeerBlock), 1);
  EXPECT_EQ(events.Last(kEventPeerBlock)->value, 42);
  EXPECT_EQ(events.Count(kEventEcho), 1);
  EXPECT_EQ(events.Count(kEventOldVersion), 0);
  EXPECT_EQ(reader.received(), 1u + 2 * kHandshakeBlockSize);
  EXPECT_FALSE(reader.failed());
}

// Versions 4 and 127 are refused, while 2 counts as an old version. 200 does too, and its event
// carries the byte as signed: 200 - 256 = -56.
TEST_F(ChunkReaderTest, VersionByteRules) {
  struct Case {
    uint8_t byte;
    bool failed;
    int oldVersionEvents;
  };
  for (Case c : {Case{4, true, 0}, Case{127, true, 0}, Case{2, false, 1}, Case{200, false, 1}}) {
    ChunkReader r(&test::TestClock);
    test::MemoryInput in;
    test::EventLog log;
    in.bytes = {c.byte};
    r.SetInput(&test::MemoryInput::Read, &in);
    r.SetEventHandler(&test::EventLog::Handle, &log);
    bool more = true;
    EXPECT_EQ(r.Read(&more), nullptr);
    EXPECT_EQ(r.failed(), c.failed) << int{c.byte};
    EXPECT_EQ(log.Count(kEventOldVersion), c.oldVersionEvents) << int{c.byte};
    if (!c.failed) {
      EXPECT_EQ(log.Last(kEventVersion)->value, static_cast<int8_t>(c.byte));
    }
  }
}

TEST_F(ChunkReaderTest, ZeroVersionByteIsReadAgain) {
  Bytes bytes = test::ServerHandshake();
  bytes.insert(bytes.begin(), 0);
  Feed(bytes);
  ReadAll();
  EXPECT_EQ(reader.version(), 3);
  EXPECT_EQ(events.Count(kEventEcho), 1);
  EXPECT_FALSE(reader.failed());
}

TEST_F(ChunkReaderTest, MessageSplitIntoChunksIsReturnedOnceComplete) {
  FeedHandshake();
  ChunkBytes c;
  c.Type0(3, 1000, 300, kMsgCommand, 1).Payload(128, 0);
  // 300 bytes at the default chunk size of 128 make 128 + 128 + 44. The fills 0, 128 and 256 - 256
  // = 0 keep byte i equal to i modulo 256 across the joins.
  c.Basic(3, 3).Payload(128, 128);
  c.Basic(3, 3).Payload(44, 0);
  Feed(c.bytes);
  input.step = 50;  // arrives in small pieces
  std::vector<Received> got = ReadAll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, kMsgCommand);
  EXPECT_EQ(got[0].time, 1000u);
  EXPECT_EQ(got[0].streamId, 1u);
  ASSERT_EQ(got[0].payload.size(), 300u);
  for (uint32_t i = 0; i < 300; ++i) ASSERT_EQ(got[0].payload[i], static_cast<uint8_t>(i)) << i;
}

TEST_F(ChunkReaderTest, CompressedHeadersTakeTheMissingFieldsFromTheirChunkStream) {
  FeedHandshake();
  ChunkBytes c;
  c.Type0(5, 1000, 4, kMsgAudio, 7).Payload(4);
  // The stream has had no delta yet, so the type 0 time serves as one: 1000 + 1000 = 2000. Then 40
  // gives 2040, its repeat 2080, and 5 gives 2085. The stream id 7 comes from the first header
  // throughout.
  c.Basic(3, 5).Payload(4, 10);                                  // type 3: time + 1000 again
  c.Basic(2, 5).U24(40).Payload(4, 20);                          // type 2: new delta
  c.Basic(3, 5).Payload(4, 30);                                  // type 3: repeats delta 40
  c.Basic(1, 5).U24(5).U24(2).U8(kMsgVideo).Payload(2, 40);      // type 1: length and type
  Feed(c.bytes);
  std::vector<Received> got = ReadAll();
  ASSERT_EQ(got.size(), 5u);
  const uint32_t times[] = {1000, 2000, 2040, 2080, 2085};
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].time, times[i]) << i;
    EXPECT_EQ(got[i].streamId, 7u) << i;
  }
  EXPECT_EQ(got[1].type, kMsgAudio);
  EXPECT_EQ(got[1].payload, (Bytes{10, 11, 12, 13}));
  EXPECT_EQ(got[4].type, kMsgVideo);
  EXPECT_EQ(got[4].payload, (Bytes{40, 41}));
}

TEST_F(ChunkReaderTest, ExtendedTimeStampIsRepeatedOnEveryTypeThreeChunk) {
  FeedHandshake();
  ChunkBytes c;
  // 0xFFFFFF in the 24-bit field says that the real time follows the header as 32 bits. If the
  // reader did not take those 4 bytes again on the next chunk, they would end up in the payload.
  c.Basic(0, 4).U24(0xFFFFFF).U24(200).U8(kMsgVideo).U32LE(1).U32(0x1000000).Payload(128);
  c.Basic(3, 4).U32(0x1000000).Payload(72, 128);
  Feed(c.bytes);
  std::vector<Received> got = ReadAll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].time, 0x1000000u);
  ASSERT_EQ(got[0].payload.size(), 200u);
  EXPECT_EQ(got[0].payload[199], static_cast<uint8_t>(199));
}

TEST_F(ChunkReaderTest, MessagesOnInterleavedChunkStreamsAreReassembled) {
  FeedHandshake();
  ChunkBytes c;
  // Messages come back in the order they are finished: 10 bytes on stream 320 fit in one chunk,
  // then 22 more complete the 150 on 64, then 72 complete the 200 on 3.
  c.Type0(3, 10, 200, kMsgAudio, 1).Payload(128, 0);
  c.Type0(64, 20, 150, kMsgVideo, 1).Payload(128, 100);
  c.Type0(320, 30, 10, kMsgData, 1).Payload(10, 200);
  c.Basic(3, 64).Payload(22, 228);
  c.Basic(3, 3).Payload(72, 128);
  Feed(c.bytes);
  std::vector<Received> got = ReadAll();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].type, kMsgData);
  EXPECT_EQ(got[1].type, kMsgVideo);
  EXPECT_EQ(got[1].payload.size(), 150u);
  EXPECT_EQ(got[1].payload[149], static_cast<uint8_t>(249));
  EXPECT_EQ(got[2].type, kMsgAudio);
  EXPECT_EQ(got[2].payload[199], static_cast<uint8_t>(199));
  EXPECT_EQ(reader.channelCount(), 3);
}

TEST_F(ChunkReaderTest, MessageLengthCap) {
  // 0xA00000 is 10 MiB. The announced length decides, as both inputs carry the same 128 payload
  // bytes.
  for (uint32_t length : {0xA00000u, 0xA00001u}) {
    ChunkReader r(&test::TestClock);
    test::MemoryInput in;
    in.bytes = test::ServerHandshake();
    ChunkBytes c;
    c.Type0(3, 0, length, kMsgVideo, 1).Payload(128);
    in.bytes.insert(in.bytes.end(), c.bytes.begin(), c.bytes.end());
    r.SetInput(&test::MemoryInput::Read, &in);
    bool more = true;
    while (more && !r.failed()) r.Read(&more);
    EXPECT_EQ(r.failed(), length > 0xA00000u) << length;
  }
}

TEST_F(ChunkReaderTest, LargeMessageBlockGrowsOnlyAsDataArrives) {
  FeedHandshake();
  ChunkBytes c;
  c.Type0(3, 0, 0x900000, kMsgVideo, 1).Payload(128);
  c.Control(kMsgSetChunkSize, {0, 0x10, 0, 0});
  Feed(c.bytes);
  ReadAll();
  EXPECT_EQ(reader.chunkSize(), 0x100000);
  ChunkBytes rest;
  // Nine chunks of up to 1 MiB hold the rest, the last one 128 bytes shorter. done is 128 modulo
  // 256 on each pass, so the fill continues the pattern and byte p equals p modulo 256.
  for (uint32_t done = 128; done < 0x900000; done += 0x100000) {
    uint32_t piece = 0x900000 - done < 0x100000 ? 0x900000 - done : 0x100000;
    rest.Basic(3, 3).Payload(piece, static_cast<uint8_t>(done));
  }
  Feed(rest.bytes);
  std::vector<Received> got = ReadAll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].payload.size(), 0x900000u);
  EXPECT_EQ(got[0].payload[0x8FFFFF], static_cast<uint8_t>(0x8FFFFF - 128 + 128));
}

TEST_F(ChunkReaderTest, ControlMessagesAreHandledNotReturned) {
  FeedHandshake();
  ChunkBytes c;
  // 0x1000 is 4096. The new size must be in force before the 300-byte command below, since at 128
  // the reader would look for a chunk header in the middle of its payload.
  c.Control(kMsgSetChunkSize, {0, 0, 0x10, 0});
  c.Control(kMsgAcknowledgement, {0, 0, 0x12, 0x34});
  c.Control(kMsgUserControl, {0, 6, 0, 0, 0, 9});
  c.Control(kMsgWindowSize, {0, 0, 0x13, 0x88});
  c.Control(kMsgPeerBandwidth, {0, 0, 0x27, 0x10, 2});
  c.Type0(3, 0, 300, kMsgCommand, 0).Payload(300);  // one chunk at the new size
  Feed(c.bytes);
  std::vector<Received> got = ReadAll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].payload.size(), 300u);
  EXPECT_EQ(reader.chunkSize(), 4096);
  ASSERT_EQ(events.Count(kEventPeerAcknowledgement), 1);
  EXPECT_EQ(events.Last(kEventPeerAcknowledgement)->payload, (Bytes{0, 0, 0x12, 0x34}));
  ASSERT_EQ(events.Count(kEventUserControl), 1);
  EXPECT_EQ(events.Last(kEventUserControl)->payload, (Bytes{0, 6, 0, 0, 0, 9}));
  ASSERT_EQ(events.Count(kEventWindowSize), 1);
  EXPECT_EQ(events.Last(kEventWindowSize)->value, 5000);
  EXPECT_EQ(reader.window(), 5000u);
  ASSERT_EQ(events.Count(kEventPeerBandwidth), 1);
  EXPECT_EQ(events.Last(kEventPeerBandwidth)->payload, (Bytes{0, 0, 0x27, 0x10, 2}));
  EXPECT_FALSE(reader.failed());
}

TEST_F(ChunkReaderTest, UnknownControlTypeOnChunkStreamTwoFails) {
  FeedHandshake();
  ChunkBytes c;
  c.Control(7, {0, 0, 0, 0});
  Feed(c.bytes);
  ReadAll();
  EXPECT_TRUE(reader.failed());
  bool more = true;
  EXPECT_EQ(reader.Read(&more), nullptr);
}

TEST_F(ChunkReaderTest, ChunkSizeZeroOrAbsurdFailsTheConnection) {
  // Zero, a value with the top bit set, 16777216, and a payload one byte short of the 4 needed. In
  // each case the old size of 128 stays.
  const Bytes values[] = {{0, 0, 0, 0}, {0x80, 0, 0, 0}, {0x01, 0, 0, 0}, {0, 0, 0}};
  for (const Bytes& value : values) {
    ChunkReader r(&test::TestClock);
    test::MemoryInput in;
    in.bytes = test::ServerHandshake();
    ChunkBytes c;
    c.Type0(2, 0, static_cast<uint32_t>(value.size()), kMsgSetChunkSize, 0);
    c.bytes.insert(c.bytes.end(), value.begin(), value.end());
    in.bytes.insert(in.bytes.end(), c.bytes.begin(), c.bytes.end());
    r.SetInput(&test::MemoryInput::Read, &in);
    bool more = true;
    while (more && !r.failed()) r.Read(&more);
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.chunkSize(), 128);
  }
}

TEST_F(ChunkReaderTest, SetChunkSizeOnAnotherChunkStreamStillTakesEffect) {
  FeedHandshake();
  ChunkBytes c;
  c.Type0(3, 0, 4, kMsgSetChunkSize, 0).U32(1000);
  c.Type0(4, 0, 600, kMsgCommand, 0).Payload(600);
  Feed(c.bytes);
  std::vector<Received> got = ReadAll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, kMsgCommand);
  EXPECT_EQ(reader.chunkSize(), 1000);
}

TEST_F(ChunkReaderTest, AbortDropsThePartialMessage) {
  FeedHandshake();
  ChunkBytes c;
  c.Type0(3, 0, 300, kMsgCommand, 0).Payload(128, 0);
  c.Control(kMsgAbort, {0, 0, 0, 3});
  // After the abort, a type 3 chunk still takes length and type from its stream's last header. The
  // fills 50, 178 and 306 - 256 = 50 mark the new message; had the old bytes stayed, payload[0]
  // would be 0.
  c.Basic(3, 3).Payload(128, 50);  // starts a new 300-byte message
  c.Basic(3, 3).Payload(128, 178);
  c.Basic(3, 3).Payload(44, 50);
  c.Control(kMsgAbort, {0, 0, 0, 2});  // names chunk stream 2: drops nothing
  Feed(c.bytes);
  std::vector<Received> got = ReadAll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].payload[0], 50);
  EXPECT_EQ(got[0].payload[128], 178);
  EXPECT_FALSE(reader.failed());
}

TEST_F(ChunkReaderTest, AcknowledgesAfterMoreThanHalfTheWindow) {
  FeedHandshake();
  ChunkBytes c;
  c.Control(kMsgWindowSize, {0, 0, 0x13, 0x88});  // 5000
  Feed(c.bytes);
  ReadAll();
  // The handshake (3073 bytes) plus the 16 of the control message exceed 2500.
  ASSERT_EQ(events.Count(kEventSendAcknowledgement), 1);
  // The acknowledgement carries the total number of bytes received, high byte first.
  uint32_t acknowledged = reader.received();
  Bytes expected = {static_cast<uint8_t>(acknowledged >> 24), static_cast<uint8_t>(acknowledged >> 16),
                    static_cast<uint8_t>(acknowledged >> 8), static_cast<uint8_t>(acknowledged)};
  EXPECT_EQ(events.Last(kEventSendAcknowledgement)->payload, expected);

  ChunkBytes longer;
  longer.Type0(3, 0, 3000, kMsgCommand, 0).Payload(128);
  for (uint32_t done = 128; done < 3000; done += 128) longer.Basic(3, 3).Payload(3000 - done < 128 ? 3000 - done : 128);
  // Counted from the last acknowledgement, 2500 of the 5000-byte window is not more than half; the
  // single byte fed next makes it 2501.
  Feed(Bytes(longer.bytes.begin(), longer.bytes.begin() + 2500));
  ReadAll();
  EXPECT_EQ(events.Count(kEventSendAcknowledgement), 1);  // exactly half the window: not yet
  Feed(Bytes(longer.bytes.begin() + 2500, longer.bytes.begin() + 2501));
  ReadAll();
  EXPECT_EQ(events.Count(kEventSendAcknowledgement), 2);
}

TEST_F(ChunkReaderTest, NoAcknowledgementsForOldVersions) {
  // For an old version no handshake blocks are expected, so chunks follow the version byte at
  // once. The 100-byte command is far beyond half of the window of 10.
  Feed({2});
  ChunkBytes c;
  c.Control(kMsgWindowSize, {0, 0, 0, 10});
  c.Type0(3, 0, 100, kMsgCommand, 0).Payload(100);
  Feed(c.bytes);
  ReadAll();
  EXPECT_EQ(events.Count(kEventSendAcknowledgement), 0);
  EXPECT_EQ(events.Count(kEventPeerBlock), 0);
}

TEST_F(ChunkReaderTest, ChunkStreamCountIsCapped) {
  FeedHandshake();
  ChunkBytes c;
  // Ids start at 3 because 2 is the control stream. Empty messages are complete with their header,
  // so each accepted stream yields one message and the one beyond the limit fails the reader.
  for (uint32_t id = 3; id < 3 + ChunkReader::kMaxChannels + 1; ++id) c.Type0(id, 0, 0, kMsgCommand, 0);
  Feed(c.bytes);
  std::vector<Received> got = ReadAll();
  EXPECT_EQ(got.size(), static_cast<size_t>(ChunkReader::kMaxChannels));
  EXPECT_TRUE(reader.failed());
}

TEST_F(ChunkReaderTest, BufferedBytesOfPartialMessagesAreCapped) {
  FeedHandshake();
  ChunkBytes c;
  // Each stream announces 10 MiB and delivers 128 bytes, so no message is ever finished. The
  // reader has to give up before it holds 600 channels.
  for (uint32_t id = 3; id < 3 + 600; ++id) c.Type0(id, 0, 0xA00000, kMsgVideo, 1).Payload(128);
  Feed(c.bytes);
  ReadAll();
  EXPECT_TRUE(reader.failed());
  EXPECT_LT(reader.channelCount(), 600);
}

TEST_F(ChunkReaderTest, InputThatReturnsMoreThanAskedFails) {
  ChunkReader r(&test::TestClock);
  r.SetInput([](void*, uint8_t* buffer, uint32_t count, bool* more) -> uint32_t {
    // One byte is written while count + 1 is reported; the reader must take such a count as a
    // failure, not as data.
    buffer[0] = 3;
    *more = true;
    return count + 1;
  }, nullptr);
  bool more = true;
  EXPECT_EQ(r.Read(&more), nullptr);
  EXPECT_TRUE(r.failed());
}

TEST_F(ChunkReaderTest, FreeChannelsDropsPartialMessages) {
  FeedHandshake();
  ChunkBytes c;
  c.Type0(3, 0, 5000, kMsgVideo, 1).Payload(100);
  Feed(c.bytes);
  ReadAll();
  EXPECT_EQ(reader.channelCount(), 1);
  reader.FreeChannels();
  EXPECT_EQ(reader.channelCount(), 0);
}

}  // namespace
}  // namespace vxm
