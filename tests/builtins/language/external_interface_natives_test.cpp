// ExternalInterface without a host bridge: `available` stays false, the
// bridge natives answer null, the text escaping follows its tables, and the
// callbacks a movie registers are kept by name, replaced by a later one and
// called with the host's request.
#include <gtest/gtest.h>

#include <string>

#include "builtins/language/external_interface_text.h"
#include "core/memory/mem_alloc.h"
#include "library_fixture.h"
#include "player/host_callback.h"

namespace vxm::test {
namespace {

TEST(ExternalInterfaceText, EscapesUnescapesAndQuotes) {
  struct Case {
    const char* text;
    const char* escaped;
  };
  const Case escapes[] = {
      {"a<b&c", "a&lt;b&amp;c"},
      {"\"it's\" > x", "&quot;it&apos;s&quot; &gt; x"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"", ""},
  };
  for (const Case& c : escapes) {
    EXPECT_EQ(EscapeXmlText(c.text), c.escaped) << c.text;
    EXPECT_EQ(UnescapeXmlText(c.escaped), c.text) << c.escaped;
  }
  // Unknown entities, upper-case names and a lone '&' stay as they are.
  EXPECT_EQ(UnescapeXmlText("&AMP; &amp &x; & &lt;&gt;"), "&AMP; &amp &x; & <>");
  EXPECT_EQ(UnescapeXmlText("&amp;lt;"), "&lt;") << "one pass, left to right";
  // Only double quotes get a backslash (backslashes and line breaks stay).
  EXPECT_EQ(JsQuoteText("say \"hi\" \\ \n"), "say \\\"hi\\\" \\ \n");
}

class ExternalInterfaceMovieTest : public LibraryTest {
 protected:
  // Calls ExternalInterface.<method>(argument) and keeps the result in `out`.
  std::string Call(const std::string& method, const std::string& argument) {
    const std::string push = argument.empty() ? "Push 0\n" : "Push " + argument + "\nPush 1\n";
    Run("Push \"out\"\n" + push +
        "Push \"vexil\"\nReadVariable\nPush \"external\"\nReadMember\nPush \"ExternalInterface\"\nReadMember\n"
        "Push \"" + method + "\"\nCallMember\nWriteVariable\n");
    return Variable("out");
  }
};

TEST_F(ExternalInterfaceMovieTest, NoBridgeAndTheTextNatives) {
  Run("Push \"out\"\nPush \"vexil\"\nReadVariable\nPush \"external\"\nReadMember\nPush \"ExternalInterface\"\n"
      "ReadMember\nPush \"available\"\nReadMember\nWriteVariable\n");
  EXPECT_EQ(Variable("out"), "false");
  // The setter changes nothing.
  Run("Push \"vexil\"\nReadVariable\nPush \"external\"\nReadMember\nPush \"ExternalInterface\"\nReadMember\n"
      "Push \"available\"\nPush true\nWriteMember\n"
      "Push \"out\"\nPush \"vexil\"\nReadVariable\nPush \"external\"\nReadMember\nPush \"ExternalInterface\"\n"
      "ReadMember\nPush \"available\"\nReadMember\nWriteVariable\n");
  EXPECT_EQ(Variable("out"), "false");
  EXPECT_EQ(Call("_objectID", ""), "null");
  EXPECT_EQ(Call("_evalJS", "\"alert(1)\""), "null");
  EXPECT_EQ(Call("_callOut", "\"<invoke name=\\\"f\\\"/>\""), "null");
  EXPECT_EQ(Call("_escapeXML", "\"a<b&c\""), "a&lt;b&amp;c");
  EXPECT_EQ(Call("_escapeXML", "\"\""), "null") << "an empty result is null";
  EXPECT_EQ(Call("_escapeXML", ""), "null");
  EXPECT_EQ(Call("_unescapeXML", "\"&lt;&AMP;\""), "<&AMP;");
  EXPECT_EQ(Call("_jsQuoteString", "\"say \\\"hi\\\"\""), "say \\\"hi\\\"");
  EXPECT_EQ(Call("_jsQuoteString", "\"\""), "null");
}

TEST_F(ExternalInterfaceMovieTest, CallbacksAreKeptByNameAndReplaced) {
  const std::string add =
      "Push \"added\"\n"
      "function (request)\n  Push \"%s\"\n  Push \"request\"\n  ReadVariable\n  Add\n  Return\nend\n"
      "Push \"echo\"\nPush 2\n"
      "Push \"vexil\"\nReadVariable\nPush \"external\"\nReadMember\nPush \"ExternalInterface\"\nReadMember\n"
      "Push \"_addCallback\"\nCallMember\nWriteVariable\n";
  auto withPrefix = [&](const std::string& prefix) {
    std::string text = add;
    text.replace(text.find("%s"), 2, prefix);
    return text;
  };
  Run(withPrefix("first "));
  ASSERT_EQ(Variable("added"), "true");
  HostCallback* callback = FindHostCallback(p(), "echo");
  ASSERT_NE(callback, nullptr);
  char* reply = callback->Invoke("ping");
  EXPECT_STREQ(reply, "first ping");
  MemFree(reply);
  // The same movie registers the name again: the new function answers.
  Run(withPrefix("second "));
  EXPECT_EQ(Variable("added"), "true");
  callback = FindHostCallback(p(), "echo");
  ASSERT_NE(callback, nullptr);
  EXPECT_EQ(callback->next, nullptr) << "replaced, not added";
  reply = callback->Invoke("pong");
  EXPECT_STREQ(reply, "second pong");
  MemFree(reply);
  EXPECT_EQ(FindHostCallback(p(), "Echo"), nullptr) << "names are case-sensitive";
  // No name, or no function: nothing is registered.
  Run("Push \"added\"\nPush 1\nPush \"\"\nPush 2\nPush \"vexil\"\nReadVariable\nPush \"external\"\nReadMember\n"
      "Push \"ExternalInterface\"\nReadMember\nPush \"_addCallback\"\nCallMember\nWriteVariable\n");
  EXPECT_EQ(Variable("added"), "false");
}

}  // namespace
}  // namespace vxm::test
