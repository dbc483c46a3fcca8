/*
 * Drives a ChunkWriter against an in-memory output and a test clock, then checks the exact bytes
 * that left it. The fixture owns the output, the writer and the queues, and chunks can go out only
 * after CompleteHandshake has played the peer's part. A typical test then feeds a queue or a
 * control call, pumps until nothing moves, and has Sent parse the captured bytes. That parser is
 * separate from ChunkReader, so a mistake shared by writer and reader cannot hide here. Flow
 * control, channel shares and window changes are checked through the writer's counters as well as
 * the wire.
 */
#include "server/chunks/chunk_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "server/chunks/message_queue.h"
#include "tests/media/wire_test_support.h"

namespace vxm {
namespace {

using test::Bytes;

// Version byte plus client block, so this is also the offset of the echo block; the first chunk
// starts one more block later.
constexpr size_t kClientHandshake = 1 + kHandshakeBlockSize;

// One chunk as it went out on the wire, parsed independently of the reader.
struct SentChunk {
  uint32_t headerType;
  uint32_t csid;
  // The channel's latest 24-bit field: absolute after header type 0, a delta after types 1 and 2,
  // and carried over unchanged for type 3.
  uint32_t timeField;
  // Stays 0 unless timeField is 0xFFFFFF.
  uint32_t extendedTime;
  uint8_t messageType;
  uint32_t pieceLength;
  // Length of the whole message, which exceeds pieceLength when the message is split.
  uint32_t messageLength;
  bool lastOfMessage;
  Bytes piece;
};

// Walks the wire chunk by chunk from start, which must be a chunk boundary, and follows size
// changes as the peer would. Pieces of one message are joined per channel, so chunks of other
// channels may lie between them.
std::vector<SentChunk> ParseChunks(const Bytes& wire, size_t start) {
  // Remembered per channel because shorter headers leave out whatever is unchanged since that
  // channel's previous chunk.
  struct Stream {
    uint32_t length = 0, done = 0, time = 0;
    uint8_t type = 0;
    Bytes message;
  };
  std::map<uint32_t, Stream> streams;
  std::vector<SentChunk> chunks;
  uint32_t chunkSize = 128;
  size_t p = start;
  auto u8 = [&]() { return wire.at(p++); };
  // Separate statements fix the order of the reads; within one expression the operands of | could
  // be evaluated in any order.
  auto u24 = [&]() { uint32_t v = u8() << 16; v |= u8() << 8; return v | u8(); };
  while (p < wire.size()) {
    SentChunk c{};
    uint8_t first = u8();
    c.headerType = first >> 6;
    c.csid = first & 63;
    // Six bits hold ids 2 to 63. A 0 means one more byte, so 0 then 10 is channel 74; a 1 means
    // two more, low byte first, so 1, 2, 1 is 64 + 2 + 256 = 322.
    if (c.csid == 0) c.csid = 64 + u8();
    else if (c.csid == 1) { uint32_t b1 = u8(); c.csid = 64 + b1 + 256 * u8(); }
    Stream& s = streams[c.csid];
    // Equal counts mean that the previous message is complete and this chunk opens a new one.
    // Otherwise it continues the old message and the collected bytes must stay.
    if (s.done == s.length) { s.done = 0; s.message.clear(); }
    if (c.headerType <= 2) s.time = u24();
    if (c.headerType <= 1) { s.length = u24(); s.type = u8(); }
    // Skips the message stream id, which only a type 0 header carries.
    if (c.headerType == 0) p += 4;
    c.timeField = s.time;
    // Tests the remembered field, so a type 3 chunk is also expected to repeat the four extended
    // bytes whenever its channel's last field was 0xFFFFFF.
    if (s.time == 0xFFFFFF) { c.extendedTime = u8() << 24; c.extendedTime |= u24(); }
    // At size 128 a 300-byte message gives pieces of 128, 128 and 44.
    c.pieceLength = std::min(chunkSize, s.length - s.done);
    c.piece.assign(wire.begin() + p, wire.begin() + p + c.pieceLength);
    p += c.pieceLength;
    s.message.insert(s.message.end(), c.piece.begin(), c.piece.end());
    s.done += c.pieceLength;
    c.messageType = s.type;
    c.messageLength = s.length;
    c.lastOfMessage = s.done == s.length;
    // The new size counts from the next chunk on, whatever its channel, even if that chunk
    // continues a message begun at the old size.
    if (c.lastOfMessage && c.csid == 2 && s.type == kMsgSetChunkSize) {
      chunkSize = uint32_t{s.message[0]} << 24 | s.message[1] << 16 | s.message[2] << 8 | s.message[3];
    }
    chunks.push_back(c);
  }
  return chunks;
}

class ChunkWriterTest : public ::testing::Test {
 protected:
  ChunkWriterTest() {
    // Set before anything is pumped, since the expected client block in the tests is built with
    // this same time.
    test::gClockNow = 100000;
    writer = std::make_unique<ChunkWriter>(&test::TestClock);
    writer->SetOutput(&test::MemoryOutput::Write, &output);
  }
  ~ChunkWriterTest() override {
    // Closes only the queues still listed, so a test that closes a channel itself must take its
    // queue out of the list first. The queues are deleted after the writer is gone.
    for (MessageQueue* q : queues) writer->CloseChannel(q->channel());
    writer.reset();
    for (MessageQueue* q : queues) delete q;
  }

  // Pumps until nothing more goes out; returns the messages handed back.
  int PumpAll(int limit = 1000000) {
    // Ends at the first pump that neither moved bytes nor finished a message. A source that never
    // runs dry ends the loop only through flow control or the limit.
    int finished = 0;
    for (int i = 0; i < limit; ++i) {
      bool progress = false;
      StreamMessage* m = writer->Pump(&progress);
      if (m) ++finished;
      // Most pumps of a long message finish nothing, so null is passed here regularly.
      StreamMessage::Dispose(m);
      if (!progress && !m) break;
    }
    return finished;
  }

  // The first pumping stops at state 2, waiting for the peer's block; the notification supplies it
  // and the second pumping sends the echo. Call it before queueing messages, because the size
  // check leaves no room for chunks after the echo.
  void CompleteHandshake() {
    PumpAll();
    uint8_t peer[kHandshakeBlockSize] = {};
    writer->Notify(kEventPeerBlock, peer, 5);
    PumpAll();
    ASSERT_EQ(writer->handshakeState(), 3);
    ASSERT_EQ(output.bytes.size(), kClientHandshake + kHandshakeBlockSize);
  }

  // The fixture keeps the queue and deletes it at the end; the writer gets only its channel.
  MessageQueue* AddQueue(int32_t share) {
    MessageQueue* q = new MessageQueue;
    queues.push_back(q);
    writer->AddChannel(q->HandOverChannel(), share, 2);
    return q;
  }

  // Parses from the end of the handshake each time, so the result holds every chunk since then and
  // indexes keep counting across several PumpAll calls.
  std::vector<SentChunk> Sent() { return ParseChunks(output.bytes, kClientHandshake + kHandshakeBlockSize); }

  test::MemoryOutput output;
  std::unique_ptr<ChunkWriter> writer;
  std::vector<MessageQueue*> queues;
};

TEST_F(ChunkWriterTest, HandshakeSendsVersionClientBlockThenEcho) {
  bool progress = false;
  EXPECT_EQ(writer->Pump(&progress), nullptr);
  EXPECT_TRUE(progress);
  ASSERT_EQ(output.bytes.size(), kClientHandshake);
  EXPECT_EQ(output.bytes[0], 3);
  uint8_t expected[kHandshakeBlockSize];
  BuildClientBlock(expected, 100000);
  EXPECT_EQ(Bytes(output.bytes.begin() + 1, output.bytes.end()), Bytes(expected, expected + kHandshakeBlockSize));
  EXPECT_TRUE(writer->handshakeSent());
  EXPECT_EQ(writer->handshakeState(), 2);

  writer->Pump(&progress);  // no S1 yet: nothing
  EXPECT_FALSE(progress);
  uint8_t peer[kHandshakeBlockSize];
  // A changing pattern, so that shifted or swapped bytes in the echo show up; the value 0x0102
  // must reach the echo block too.
  for (uint32_t i = 0; i < kHandshakeBlockSize; ++i) peer[i] = static_cast<uint8_t>(i * 3);
  EXPECT_TRUE(writer->Notify(kEventPeerBlock, peer, 0x0102));
  writer->Pump(&progress);
  ASSERT_EQ(output.bytes.size(), kClientHandshake + kHandshakeBlockSize);
  uint8_t echo[kHandshakeBlockSize];
  BuildEchoBlock(echo, peer, 0x0102);
  EXPECT_EQ(Bytes(output.bytes.begin() + kClientHandshake, output.bytes.end()), Bytes(echo, echo + kHandshakeBlockSize));
  EXPECT_EQ(writer->handshakeState(), 3);
  EXPECT_EQ(writer->sent(), kClientHandshake + kHandshakeBlockSize);
}

TEST_F(ChunkWriterTest, PartlyAcceptedHandshakeIsFinishedNotLost) {
  // The output takes at most 100 bytes per call, so each block needs many calls. Lost or repeated
  // bytes would break the size check in CompleteHandshake.
  output.limit = 100;
  CompleteHandshake();
  EXPECT_EQ(output.bytes[0], 3);
  uint8_t expected[kHandshakeBlockSize];
  BuildClientBlock(expected, 100000);
  EXPECT_EQ(Bytes(output.bytes.begin() + 1, output.bytes.begin() + kClientHandshake),
            Bytes(expected, expected + kHandshakeBlockSize));
}

TEST_F(ChunkWriterTest, HeaderTypesFollowTheCompressionRules) {
  CompleteHandshake();
  writer->SetTimeBase(5000);
  MessageQueue* q = AddQueue(kShareConnection);
  const uint8_t bytes[10] = {};
  struct Step {
    uint8_t type;
    uint32_t length;
    uint32_t time;  // connection time
    uint32_t headerType;
  };
  // The time steps are 40 up to 1160, so the third message can drop its whole header. A new length
  // or type needs type 1 although the delta is still 40, and going back from 1160 to 1100 has no
  // positive delta, hence the full header.
  const Step steps[] = {
      {kMsgCommand, 10, 1000, 0},  // first message
      {kMsgCommand, 10, 1040, 2},  // new delta
      {kMsgCommand, 10, 1080, 3},  // same delta
      {kMsgCommand, 8, 1120, 1},   // new length
      {kMsgData, 8, 1160, 1},      // new type
      {kMsgData, 8, 1100, 0},      // earlier than the previous one
  };
  // The queue takes times with the base included and the writer subtracts it: 6000 goes in and
  // 1000 is on the wire.
  for (const Step& s : steps) q->SendMessage(s.type, bytes, s.length, s.time + 5000);
  EXPECT_EQ(PumpAll(), 6);
  std::vector<SentChunk> chunks = Sent();
  ASSERT_EQ(chunks.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(chunks[i].headerType, steps[i].headerType) << i;
    EXPECT_EQ(chunks[i].csid, 3u);
  }
  EXPECT_EQ(chunks[0].timeField, 1000u);
  EXPECT_EQ(chunks[1].timeField, 40u);
  EXPECT_EQ(chunks[5].timeField, 1100u);
}

TEST_F(ChunkWriterTest, AnotherStreamIdForcesAFullHeader) {
  CompleteHandshake();
  MessageQueue* q = AddQueue(kShareStreamData);
  q->SetOwnedByStream();
  const uint8_t bytes[4] = {};
  q->AssignStreamId(1);
  q->SendMessage(kMsgData, bytes, 4, 10);
  // Sends the first message while id 1 still applies. The second has the same type and length and
  // a later time, so only the new stream id can call for type 0.
  PumpAll();
  q->AssignStreamId(2);
  q->SendMessage(kMsgData, bytes, 4, 20);
  PumpAll();
  std::vector<SentChunk> chunks = Sent();
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[1].headerType, 0u);
}

TEST_F(ChunkWriterTest, ControlMessagesCarryTheNegatedTimeBase) {
  CompleteHandshake();
  writer->SetTimeBase(5000);
  writer->SendChunkSize(4096);
  PumpAll();
  std::vector<SentChunk> chunks = Sent();
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].csid, 2u);
  EXPECT_EQ(chunks[0].headerType, 0u);
  // Time 0 minus the base wraps: 0 - 5000 is 0xFFFFEC78, and its low 24 bits are 0xFFEC78.
  EXPECT_EQ(chunks[0].timeField, (0u - 5000u) & 0xFFFFFF);
  EXPECT_EQ(writer->chunkSize(), 4096);
}

TEST_F(ChunkWriterTest, ExtendedTimeStampOnEveryChunkOfTheMessage) {
  CompleteHandshake();
  MessageQueue* q = AddQueue(kShareConnection);
  Bytes payload(300, 1);
  // 0x1000000 is one more than 24 bits can hold, so the field is 0xFFFFFF and the real time
  // follows in four bytes, also on the type 3 continuation chunks.
  q->SendMessage(kMsgCommand, payload.data(), 300, 0x1000000);
  PumpAll();
  std::vector<SentChunk> chunks = Sent();
  ASSERT_EQ(chunks.size(), 3u);
  for (const SentChunk& c : chunks) {
    EXPECT_EQ(c.timeField, 0xFFFFFFu);
    EXPECT_EQ(c.extendedTime, 0x1000000u);
  }
  EXPECT_EQ(chunks[1].headerType, 3u);
}

TEST_F(ChunkWriterTest, AudioRaisesTheChunkSizeOnceTheChangeIsSent) {
  CompleteHandshake();
  MessageQueue* q = AddQueue(kShareStreamAudio);
  q->SetOwnedByStream();
  q->AssignStreamId(1);
  Bytes audio(5000, 0);
  for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<uint8_t>(i);
  q->SendMessage(kMsgAudio, audio.data(), 1000, 10);
  PumpAll();
  std::vector<SentChunk> chunks = Sent();
  // The size change slips in between two pieces of the same message: 128 bytes at the old size,
  // then the control chunk announcing 1000 (0x03E8), then the remaining 872 in one piece.
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].csid, 3u);
  EXPECT_EQ(chunks[0].pieceLength, 128u);
  EXPECT_EQ(chunks[1].csid, 2u);
  EXPECT_EQ(chunks[1].messageType, kMsgSetChunkSize);
  EXPECT_EQ(chunks[1].piece, (Bytes{0, 0, 0x03, 0xE8}));
  EXPECT_EQ(chunks[2].pieceLength, 872u);
  EXPECT_EQ(writer->chunkSize(), 1000);

  q->SendMessage(kMsgAudio, audio.data(), 1000, 20);
  PumpAll();
  chunks = Sent();
  // Only one chunk is added: 1000 bytes now fit and no further size change is announced.
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[3].pieceLength, 1000u);

  q->SendMessage(kMsgAudio, audio.data(), 5000, 30);
  PumpAll();
  EXPECT_EQ(writer->chunkSize(), 1024);  // never more
}

TEST_F(ChunkWriterTest, ClosingAChannelMidMessageAborts) {
  CompleteHandshake();
  MessageQueue* busy = AddQueue(kShareConnection);
  MessageQueue* idle = AddQueue(kShareConnection);
  Bytes payload(300, 0);
  busy->SendMessage(kMsgCommand, payload.data(), 300, 10);
  bool progress = false;
  StreamMessage::Dispose(writer->Pump(&progress));  // first chunk only
  uint32_t busyId = busy->channel()->id;
  writer->CloseChannel(busy->channel());
  writer->CloseChannel(idle->channel());
  // Both channels are closed already, so the destructor must not see these queues again.
  queues.clear();
  PumpAll();
  delete busy;
  delete idle;
  std::vector<SentChunk> chunks = Sent();
  // The first 128-byte piece and one abort. The idle channel had nothing under way, so closing it
  // sends nothing.
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[1].csid, 2u);
  EXPECT_EQ(chunks[1].messageType, kMsgAbort);
  EXPECT_EQ(chunks[1].piece, (Bytes{0, 0, 0, static_cast<uint8_t>(busyId)}));
  EXPECT_EQ(writer->totalShare(), kShareControl);
}

TEST_F(ChunkWriterTest, ChannelIdsAreReused) {
  MessageQueue* a = AddQueue(1);
  MessageQueue* b = AddQueue(1);
  MessageQueue* c = AddQueue(1);
  EXPECT_EQ(a->channel()->id, 3u);
  EXPECT_EQ(b->channel()->id, 4u);
  EXPECT_EQ(c->channel()->id, 5u);
  writer->CloseChannel(b->channel());
  queues.erase(queues.begin() + 1);
  // Closing alone does not free id 4; pumping does, and only then may the queue be deleted and the
  // id be given out again.
  CompleteHandshake();  // the next scheduling removes it
  delete b;
  MessageQueue* d = AddQueue(1);
  EXPECT_EQ(d->channel()->id, 4u);
  // The gap at 4 is filled and 5 is still in use, so the next id is 6.
  MessageQueue* e = AddQueue(1);
  EXPECT_EQ(e->channel()->id, 6u);
}

// A source that always has a message of one chunk.
StreamMessage* EndlessSource(void*, int32_t, uint32_t* streamId, uint32_t* time) {
  *streamId = 0;
  *time = 0;
  // A new message per call; it comes back from Pump once sent, and the caller disposes of it
  // there. Its 16 bytes fit in one chunk at any size used here.
  return test::NewMessage(kMsgCommand, 16, 0, 0);
}

TEST_F(ChunkWriterTest, SharesDivideTheChunks) {
  CompleteHandshake();
  ChunkChannel* heavy = ChunkChannel::Create(0, &EndlessSource, nullptr);
  ChunkChannel* light = ChunkChannel::Create(0, &EndlessSource, nullptr);
  writer->AddChannel(heavy, 100, 0);
  writer->AddChannel(light, 1, 0);
  // A fixed count, because the sources never run dry: 10100 chunks at 100 to 1 should split into
  // about 10000 and 100.
  for (int i = 0; i < 10100; ++i) {
    bool progress = false;
    StreamMessage::Dispose(writer->Pump(&progress));
  }
  std::map<uint32_t, int> counts;
  for (const SentChunk& c : Sent()) ++counts[c.csid];
  EXPECT_NEAR(counts[3], 10000, 100);
  EXPECT_NEAR(counts[4], 100, 100);
  // The tolerance above would accept 0, so this makes sure that the light channel is not starved.
  EXPECT_GE(counts[4], 50);
}

TEST_F(ChunkWriterTest, PeerBandwidthHardSoftDynamic) {
  auto bandwidth = [&](uint32_t value, uint8_t type) {
    StreamMessage* m = StreamMessage::New();
    uint8_t bytes[5] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value), type};
    m->SetType(kMsgPeerBandwidth);
    m->Append(bytes, 5);
    // The message remains the caller's after this event, unlike the one passed with
    // kEventSendAcknowledgement.
    EXPECT_TRUE(writer->Notify(kEventPeerBandwidth, m, 0));
    StreamMessage::Dispose(m);
  };
  CompleteHandshake();
  // Values under 1000 are raised to 1000.
  bandwidth(500, 0);
  EXPECT_EQ(writer->window(), 1000u);
  EXPECT_EQ(writer->sendLimit(), 251000u);
  bandwidth(2000, 1);  // soft: only lowers
  EXPECT_EQ(writer->window(), 1000u);
  bandwidth(3000, 2);  // dynamic after a soft one: ignored
  EXPECT_EQ(writer->window(), 1000u);
  bandwidth(800, 1);   // soft and lower: taken (min 1000 leaves it)
  EXPECT_EQ(writer->window(), 1000u);
  bandwidth(0, 0);     // not positive: nothing
  // The top bit makes this negative as a signed number.
  bandwidth(0x80000000u, 0);
  EXPECT_EQ(writer->window(), 1000u);
  bandwidth(4000, 0);
  bandwidth(3000, 2);  // dynamic after a hard one: taken
  EXPECT_EQ(writer->window(), 3000u);
  PumpAll();
  std::vector<SentChunk> chunks = Sent();
  std::vector<Bytes> windows;
  for (const SentChunk& c : chunks) {
    if (c.messageType == kMsgWindowSize) windows.push_back(c.piece);
  }
  // Only changes of the window are announced: 1000, 4000 (0x0FA0) and 3000 (0x0BB8). The requests
  // that left it at 1000 add nothing.
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[0], (Bytes{0, 0, 0x03, 0xE8}));
  EXPECT_EQ(windows[1], (Bytes{0, 0, 0x0F, 0xA0}));
  EXPECT_EQ(windows[2], (Bytes{0, 0, 0x0B, 0xB8}));
}

StreamMessage* AckMessage(uint32_t value) {
  StreamMessage* m = StreamMessage::New();
  uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                      static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  m->SetType(kMsgAcknowledgement);
  m->Append(bytes, 4);
  return m;
}

TEST_F(ChunkWriterTest, FlowControlStopsAtTheWindowAndResumesOnAcknowledgement) {
  CompleteHandshake();
  ChunkChannel* endless = ChunkChannel::Create(0, &EndlessSource, nullptr);
  writer->AddChannel(endless, 10, 0);
  // Returns although the source is endless, because the writer stops at its limit.
  PumpAll();
  uint64_t stopped = writer->sent();
  uint64_t limit = writer->sendLimit() + 10 * uint64_t{writer->window()};
  EXPECT_GT(stopped, limit);
  EXPECT_LE(stopped, limit + 64);  // at most one chunk past the limit
  bool progress = true;
  EXPECT_EQ(writer->Pump(&progress), nullptr);
  EXPECT_FALSE(progress);

  StreamMessage* ack = AckMessage(static_cast<uint32_t>(stopped));
  EXPECT_TRUE(writer->Notify(kEventPeerAcknowledgement, ack, 0));
  StreamMessage::Dispose(ack);
  // Sent everything the peer has seen; no time passed: room - window/2 + 1 wins.
  EXPECT_EQ(writer->sendLimit(), stopped + 250000 - 125000 + 1);
  PumpAll();
  EXPECT_GT(writer->sent(), writer->sendLimit() + 2500000);
}

TEST_F(ChunkWriterTest, PendingAcknowledgementGoesOutPastTheLimit) {
  CompleteHandshake();
  ChunkChannel* endless = ChunkChannel::Create(0, &EndlessSource, nullptr);
  writer->AddChannel(endless, 10, 0);
  PumpAll();
  uint64_t stopped = writer->sent();
  // Ownership of the message passes to the writer here, so the test does not dispose of it.
  EXPECT_TRUE(writer->Notify(kEventSendAcknowledgement, AckMessage(1234), 0));
  EXPECT_TRUE(writer->acknowledgementPending());
  PumpAll();
  EXPECT_FALSE(writer->acknowledgementPending());
  EXPECT_GT(writer->sent(), stopped);
  bool found = false;
  // 1234 is 0x04D2, sent as four bytes, high byte first.
  for (const SentChunk& c : Sent()) found |= c.messageType == kMsgAcknowledgement && c.piece == Bytes{0, 0, 4, 0xD2};
  EXPECT_TRUE(found);
}

TEST_F(ChunkWriterTest, HugeWindowDoesNotWrapTheLimit) {
  CompleteHandshake();
  StreamMessage* m = StreamMessage::New();
  const uint8_t bytes[5] = {0x7F, 0xFF, 0xFF, 0xFF, 0};
  m->Append(bytes, 5);
  writer->Notify(kEventPeerBandwidth, m, 0);
  StreamMessage::Dispose(m);
  EXPECT_EQ(writer->window(), 0x7FFFFFFFu);
  ChunkChannel* endless = ChunkChannel::Create(0, &EndlessSource, nullptr);
  writer->AddChannel(endless, 10, 0);
  // In 32 bits 10 x window wraps to a small number and would stop this at once.
  for (int i = 0; i < 200000; ++i) {
    bool progress = false;
    StreamMessage::Dispose(writer->Pump(&progress));
    // Each pump must move bytes. At 17 bytes or more per chunk the loop sends about 3.4 million,
    // more than ten windows of the initial 250000.
    ASSERT_TRUE(progress);
  }
}

TEST_F(ChunkWriterTest, PeerCounterRestartRestartsOurs) {
  CompleteHandshake();
  ChunkChannel* endless = ChunkChannel::Create(0, &EndlessSource, nullptr);
  writer->AddChannel(endless, 10, 0);
  for (int i = 0; i < 1000; ++i) {
    bool progress = false;
    StreamMessage::Dispose(writer->Pump(&progress));
  }
  // Acknowledges everything sent so far, so nothing is outstanding when the lower value 10 arrives
  // and is taken as a restart.
  StreamMessage* ack = AckMessage(static_cast<uint32_t>(writer->sent()));
  writer->Notify(kEventPeerAcknowledgement, ack, 0);
  StreamMessage::Dispose(ack);
  uint64_t before = writer->sent();
  ack = AckMessage(10);  // the peer's counter restarted
  writer->Notify(kEventPeerAcknowledgement, ack, 0);
  StreamMessage::Dispose(ack);
  EXPECT_EQ(writer->sent(), 0u);
  // Nothing was sent since the previous acknowledgement, so the whole window is allowed.
  EXPECT_EQ(writer->sendLimit(), 250000u);
  EXPECT_GT(before, 0u);
}

TEST_F(ChunkWriterTest, EmptySourceMarksItsChannelStarved) {
  CompleteHandshake();
  MessageQueue* q = AddQueue(kShareStreamVideo);
  EXPECT_FALSE(q->channel()->IsStarved());
  // Pumping finds the queue empty, which sets the mark; the message sent later shows that the
  // channel still works afterwards.
  PumpAll();
  EXPECT_TRUE(q->channel()->IsStarved());
  q->channel()->ClearStarved();
  EXPECT_FALSE(q->channel()->IsStarved());
  const uint8_t byte = 0;
  q->SendMessage(kMsgCommand, &byte, 1, 0);
  EXPECT_EQ(PumpAll(), 1);
}

TEST_F(ChunkWriterTest, ResetDropsQueuedControlMessages) {
  CompleteHandshake();
  writer->SendChunkSize(4096);
  const uint8_t ping[6] = {0, 7, 0, 0, 0, 1};
  writer->SendUserControl(ping, 6);
  writer->Reset();
  PumpAll();
  EXPECT_TRUE(Sent().empty());
  // The dropped size change was never sent, so it never took effect. The next message still goes
  // out as a chunk, which shows that Reset keeps the finished handshake and the output.
  EXPECT_EQ(writer->chunkSize(), 128);
  writer->SendUserControl(ping, 6);
  PumpAll();
  std::vector<SentChunk> chunks = Sent();
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].messageType, kMsgUserControl);
  EXPECT_EQ(chunks[0].piece, Bytes(ping, ping + 6));
}

TEST_F(ChunkWriterTest, NotifyAnswers) {
  struct Case {
    int event;
    int32_t value;
    bool result;
  };
  // The answer can depend on the value as well as the event: 6 is accepted with 3 and -56 but
  // refused with 2. All cases pass null data.
  for (Case c : {Case{6, 3, true}, Case{6, 2, false}, Case{6, -56, true}, Case{3, 0, false},
                 Case{8, 0, true}, Case{10, 5000, true}, Case{4, 0, false}}) {
    EXPECT_EQ(writer->Notify(c.event, nullptr, c.value), c.result) << c.event << " " << c.value;
  }
}

}  // namespace
}  // namespace vxm
