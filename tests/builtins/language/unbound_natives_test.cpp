// The dispatchers that no library name binds: the library-script test
// (table 2), conversions (3), case conversion (102) and loopback ports (2341).
#include <atomic>
#include <string>

#include "builtins/language/native_dispatchers.h"
#include "core/script/script_string.h"
#include "library_fixture.h"
#include "native_call_helper.h"
#include "platform/system/clock.h"
#include "player/actions/url_requests.h"
#include "player/loading/local_port_connection.h"
#include "tests/player/loading/test_message_server.h"

namespace vxm::test {
namespace {

class UnboundNativesTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_NE(Global(), nullptr);
  }
  ScriptValue Number(double d) {
    ScriptValue v;
    v.SetNumber(p(), d);
    return v;
  }
  // Writes a type letter before the text, so the string "42" ("s:42") and the number 42 ("n:42")
  // cannot match each other. Undefined is handled first and has no letter, which keeps it apart
  // from a string with the same words.
  std::string Show(ScriptValue v) {
    if (v.IsUndefined()) return "<undefined>";
    // The text is a heap copy that belongs to this function, so it is copied into the string and
    // freed.
    char* text = ValueToCString(p(), v);
    std::string s = text != nullptr ? text : "<null>";
    MemFree(text);
    return (v.IsStringOrName() ? "s:" : v.IsNumber() ? "n:" : v.TypeCode() == kTypeBool ? "b:" : "o:") + s;
  }
};

TEST_F(UnboundNativesTest, ConversionsNeedExactlyOneArgument) {
  struct Case {
    int index;
    int argc;
    ScriptValue arg;
    const char* expected;
  };
  // Index 0 converts to a string, 1 to a number, 2 to a boolean and 3 to an object. Text that is
  // no number still gives a number, NaN. A wrong argument count and the unknown index 9 both give
  // undefined.
  const Case cases[] = {
      {0, 1, ScriptValue::InlineInt(12), "s:12"},
      {0, 1, ScriptValue::Null(), "s:null"},
      {1, 1, Text("  42"), "n:42"},
      {1, 1, Text("x"), "n:NaN"},
      {2, 1, Text(""), "b:false"},
      {2, 1, ScriptValue::InlineInt(3), "b:true"},
      {3, 1, Text("abc"), "o:abc"},
      {0, 0, ScriptValue::Undefined(), "<undefined>"},
      {1, 2, ScriptValue::InlineInt(1), "<undefined>"},
      {9, 1, ScriptValue::InlineInt(1), "<undefined>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + ":" + c.expected);
    NativeResult r = c.argc == 0   ? CallNative(p(), &ConversionNatives, c.index, {})
                     : c.argc == 1 ? CallNative(p(), &ConversionNatives, c.index, {c.arg})
                                   : CallNative(p(), &ConversionNatives, c.index, {c.arg, c.arg});
    EXPECT_EQ(Show(r.result), c.expected);
    r.result.Release();
  }
}

TEST_F(UnboundNativesTest, ConversionToAnObjectKeepsObjects) {
  ScriptObject* object = NewScriptObject(p(), 4);
  ScriptValue v = ScriptValue::Tagged(object, kTagObject);
  NativeResult r = CallNative(p(), &ConversionNatives, 3, {v});
  // Comparing the whole tagged word shows that the same object comes back, not a copy or a
  // wrapper.
  EXPECT_EQ(r.result.word, v.word);
  r.result.Release();
}

TEST_F(UnboundNativesTest, NumbersFormatInARadixOfTwoToThirtySix) {
  struct Case {
    double number;
    int argc;
    int radix;
    const char* expected;
  };
  // Radix 10 keeps the fraction; the other valid ones work on a 32-bit integer. So 255.9 is cut to
  // 255, 4294967297 (2^32 + 1) wraps to 1, and 2147483648 wraps to the lowest int32 and prints as
  // "-80000000". A missing radix, or one outside 2 to 36 such as 1 or 37, formats as decimal.
  const Case cases[] = {
      {255, 1, 16, "ff"},        {-255, 1, 16, "-ff"},     {255.9, 1, 2, "11111111"},
      {255, 1, 10, "255"},       {0.5, 1, 10, "0.5"},      {0.5, 0, 0, "0.5"},
      {255, 1, 37, "255"},       {255, 1, 1, "255"},       {4294967297.0, 1, 16, "1"},
      {2147483648.0, 1, 16, "-80000000"},                  {35, 1, 36, "z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The number to format is passed as self, and the radix is the sole argument.
    NativeResult r = c.argc == 0 ? CallNative(p(), &ConversionNatives, 4, {}, Number(c.number))
                                 : CallNative(p(), &ConversionNatives, 4, {ScriptValue::InlineInt(c.radix)},
                                              Number(c.number));
    EXPECT_EQ(Show(r.result), std::string("s:") + c.expected);
  }
}

TEST_F(UnboundNativesTest, CaseConversionChangesOnlyAsciiLetters) {
  struct Case {
    int index;
    const char* text;
    const char* expected;
  };
  // The bytes of a multi-byte character come through unchanged while the ASCII letters beside it
  // are converted. The literal is split before "A" because a hex escape takes in every hex digit
  // that follows, and "\xacA" would be read as one escape.
  const Case cases[] = {
      {0, "abc-XYZ 09", "ABC-XYZ 09"},
      {1, "abc-XYZ 09", "abc-xyz 09"},
      {0, "\xc3\xa9t\xc3\xa9", "\xc3\xa9T\xc3\xa9"},  // multi-byte characters skipped whole
      {1, "\xe2\x82\xac" "A", "\xe2\x82\xac" "a"},
      {7, "MiXeD", "mixed"},  // any other index lowers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NativeResult r = CallNative(p(), &StringCaseNatives, c.index, {}, Text(c.text));
    EXPECT_EQ(Show(r.result), std::string("s:") + c.expected);
  }
}

TEST_F(UnboundNativesTest, TheLibraryScriptTestAnswersTrueOnlyInsideAKind2Context) {
  NativeResult outside = CallNative(p(), &LibraryScriptNative, 0, {});
  EXPECT_EQ(Show(outside.result), "b:false");
  // The context is allocated from the player's collector, so the test does not delete it.
  auto* context = new (p().collector()) ScriptContext(&p());
  context->kind = 2;
  p().displayList().PushScriptContext(context);
  NativeResult inside = CallNative(p(), &LibraryScriptNative, 5, {});
  // Popped before the check, so the pushed context covers exactly one call and the stack is
  // balanced again.
  p().displayList().PopScriptContext();
  EXPECT_EQ(Show(inside.result), "b:true");
}

// The refusals differ in shape: open and close give false and an exchange gives an empty string,
// while a call with too few arguments gives undefined.
TEST_F(UnboundNativesTest, LoopbackPortsNeverOpenForMovies) {
  // Any movie can make these functions through XSnative: no port is opened
  // for one that is not trusted.
  NativeResult open = CallNative(p(), &LocalPortNatives, 5, {ScriptValue::InlineInt(4000)});
  EXPECT_EQ(Show(open.result), "b:false");
  EXPECT_EQ(p().loopbackPorts.count(), 0);
  NativeResult close = CallNative(p(), &LocalPortNatives, 1, {ScriptValue::InlineInt(4000)});
  EXPECT_EQ(Show(close.result), "b:false");
  NativeResult exchange = CallNative(p(), &LocalPortNatives, 19, {ScriptValue::InlineInt(4000), Text("hello")});
  EXPECT_EQ(Show(exchange.result), "s:");
  EXPECT_EQ(Show(CallNative(p(), &LocalPortNatives, 5, {}).result), "<undefined>");
  EXPECT_EQ(Show(CallNative(p(), &LocalPortNatives, 19, {ScriptValue::InlineInt(4000)}).result), "<undefined>");
}

// Loopback ports against helpers this test starts on loopback, for a
// trusted local movie: opening, request and reply, the limits that keep a
// silent helper from holding the player, and the trusted-movie rule.
class LocalPortNativesTest : public UnboundNativesTest {
 protected:
  void SetUp() override {
    UnboundNativesTest::SetUp();
    // The port natives go by the root movie's sandbox type, so this setting is what lets the tests
    // below open ports.
    root()->security.sandboxType = kSandboxLocalTrusted;
  }
  std::string Open(int port) { return Show(CallNative(p(), &LocalPortNatives, 5, {ScriptValue::InlineInt(port)}).result); }
  std::string Close(int port) { return Show(CallNative(p(), &LocalPortNatives, 1, {ScriptValue::InlineInt(port)}).result); }
  // Returns the reply in the form of Show(), so an empty reply and a failed exchange both read
  // "s:".
  std::string Exchange(int port, const char* text) {
    return Show(CallNative(p(), &LocalPortNatives, 19, {ScriptValue::InlineInt(port), Text(text)}).result);
  }
};

// Answers each request with "ok:" and the request, or as the mode says.
enum HelperMode { kAnswer, kSilent, kCloseWithoutZero };

// Plays the far side of one connection, reading requests until the connection ends. The counter is
// atomic because this body runs while the test's own thread waits in the exchange.
void Helper(TcpSocket& c, HelperMode mode, std::atomic<int>* requests) {
  MessageReader reader(&c);
  std::string request;
  while (reader.Next(&request)) {
    // Counted before the reply goes out, so a test that has its reply also sees the request in the
    // count.
    ++*requests;
    if (mode == kSilent) {
      reader.Next(&request);  // waits for the player to give up
      return;
    }
    const std::string reply = "ok:" + request;
    // A reply ends with a zero byte. The string's own terminator serves as that byte, so
    // "ok:first" goes out as 9 bytes in kAnswer mode and as 8, unterminated, in kCloseWithoutZero
    // mode.
    c.Send(reply.data(), reply.size() + (mode == kAnswer ? 1 : 0));
    if (mode == kCloseWithoutZero) return;
  }
}

TEST_F(LocalPortNativesTest, RequestsGetTheirRepliesUntilTheHelperCloses) {
  // Declared before the helper so that it outlives it; the helper's lambda holds a reference to
  // this counter.
  std::atomic<int> requests{0};
  TestMessageServer helper([&](TcpSocket& c) { Helper(c, kAnswer, &requests); });
  ASSERT_TRUE(helper.Start());
  const int port = helper.port();
  EXPECT_EQ(Open(port), "b:true");
  EXPECT_EQ(Open(port), "b:false");  // one connection a port
  EXPECT_EQ(Exchange(port, "first"), "s:ok:first");
  // An empty request is still a message: it is answered, and it is one of the three counted below.
  EXPECT_EQ(Exchange(port, ""), "s:ok:");
  EXPECT_EQ(Exchange(port, "second"), "s:ok:second");
  EXPECT_EQ(requests.load(), 3);
  EXPECT_EQ(Close(port), "b:true");
  EXPECT_EQ(Close(port), "b:false");
  EXPECT_EQ(Exchange(port, "gone"), "s:");  // not open: empty
  EXPECT_EQ(p().loopbackPorts.count(), 0);
}

TEST_F(LocalPortNativesTest, PortsOutsideTheRangeAndRefusedConnectionsDoNotOpen) {
  // Listening and closing again yields a port number that is within the range but has no listener,
  // which gives the refused connection.
  TcpSocket probe;
  ASSERT_TRUE(probe.ListenLoopback());
  const int closed = probe.port();
  probe.Close();
  // 1023 and 65536 lie one step outside 1024 to 65535; the last entry is the port with nothing
  // behind it.
  for (int port : {1023, 65536, 0, -5, closed}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(Open(port), "b:false");
  }
  EXPECT_EQ(p().loopbackPorts.count(), 0);
}

TEST_F(LocalPortNativesTest, AHelperThatClosesMidReplyGivesWhatCameAndClosesThePort) {
  std::atomic<int> requests{0};
  TestMessageServer helper([&](TcpSocket& c) { Helper(c, kCloseWithoutZero, &requests); });
  ASSERT_TRUE(helper.Start());
  ASSERT_EQ(Open(helper.port()), "b:true");
  // The text that came before the close is handed over even though its zero byte never arrived.
  EXPECT_EQ(Exchange(helper.port(), "x"), "s:ok:x");
  EXPECT_EQ(p().loopbackPorts.count(), 0);  // the failed exchange dropped the port
}

TEST_F(LocalPortNativesTest, ASilentHelperCannotHoldThePlayer) {
  std::atomic<int> requests{0};
  TestMessageServer helper([&](TcpSocket& c) { Helper(c, kSilent, &requests); });
  ASSERT_TRUE(helper.Start());
  ASSERT_EQ(Open(helper.port()), "b:true");
  const uint32_t start = timeGetTime();
  EXPECT_EQ(Exchange(helper.port(), "anyone?"), "s:");
  // The unsigned difference stays right even if the millisecond clock wraps between the two reads.
  const uint32_t waited = timeGetTime() - start;
  // The lower bound proves that the player really waited and did not fail at once, with 100 ms of
  // slack for a coarse clock. The upper bound proves that the wait ends.
  EXPECT_GE(waited, LocalPortConnection::kReplyTimeMs - 100);
  EXPECT_LT(waited, LocalPortConnection::kReplyTimeMs * 3);
  // Running out of time drops the port, just as a close in mid-reply does.
  EXPECT_EQ(p().loopbackPorts.count(), 0);
  helper.Stop();
}

TEST_F(LocalPortNativesTest, OnlyTrustedLocalMoviesOpenPorts) {
  std::atomic<int> requests{0};
  TestMessageServer helper([&](TcpSocket& c) { Helper(c, kAnswer, &requests); });
  ASSERT_TRUE(helper.Start());
  for (int sandbox : {kSandboxRemote, kSandboxLocalWithFile, kSandboxLocalWithNetwork}) {
    SCOPED_TRACE(sandbox);
    // Overrides the type that SetUp gave the root, so the native sees a different sandbox on each
    // pass.
    root()->security.sandboxType = uint8_t(sandbox);
    EXPECT_EQ(Open(helper.port()), "b:false");
  }
  EXPECT_EQ(p().loopbackPorts.count(), 0);
  helper.Stop();
  // Read after Stop(), when no more connections can come in. Zero shows that the refusal comes
  // before any attempt to connect, not after one.
  EXPECT_EQ(helper.connections(), 0);
}

}  // namespace
}  // namespace vxm::test
