// The MovieClip methods the library writes in script: meth and the URL
// requests of getURL, loadMovie, loadVariables and unloadMovie.
#include <string>

#include "player/actions/url_requests.h"
#include "movie_clip_fixture.h"

namespace vxm::test {
namespace {

// Calls methods of the clip "mc" through short action scripts and checks the value returned or the
// request queued. Issue runs one call, copies the request and empties the queue, so each case
// starts with none waiting. The clip's variable score, set in SetUp, shows in the URL whenever a
// request sends variables by GET.
class MovieClipScriptTest : public MovieClipTest {
 protected:
  void SetUp() override {
    MovieClipTest::SetUp();
    Load(7);
    Clip("_level0.mc")->scriptObject->PutNumberByName(p(), "score", 3);
  }
  struct Request {
    std::string url, window;
    // Stays -1 when nothing was queued; no case expects that value, so a missing request fails the
    // flags check.
    int flags = -1;
  };
  // Runs one call on "mc" and takes the one request it queued.
  Request Issue(const std::string& call) {
    EXPECT_TRUE(Run(call));
    Request out;
    UrlRequestQueue* queue = GetUrlRequestQueue(p());
    if (queue == nullptr) return out;
    UrlRequest* r = queue->TakeAll();
    if (r == nullptr) return out;
    // A second request from the same call is a failure, though the loop below still frees the
    // whole list.
    EXPECT_EQ(r->next, nullptr);
    // The strings are copied here, before FreeUrlRequest releases the request they come from.
    out = {r->url, r->window, int(r->flags)};
    while (r != nullptr) {
      UrlRequest* next = r->next;
      FreeUrlRequest(r);
      r = next;
    }
    return out;
  }
};

TEST_F(MovieClipScriptTest, MethGivesTheSendMethodOfAnyCase) {
  struct Case {
    const char* argument;
    const char* result;
  };
  const Case cases[] = {{"\"get\"", "1"}, {"\"GET\"", "1"}, {"\"Post\"", "2"}, {"\"put\"", "0"},
                        {"undefined", "0"}, {"7", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    // "m" lies at the bottom of the stack until WriteVariable takes it together with the result of
    // the call.
    ASSERT_TRUE(Run(std::string("Push \"m\", ") + c.argument + R"(, 1, "mc"
      ReadVariable
      Push "meth"
      CallMember
      WriteVariable)"));
    EXPECT_EQ(Variable("m"), c.result);
  }
}

TEST_F(MovieClipScriptTest, UrlMethodsQueueTheGetUrlRequestOfTheClip) {
  struct Case {
    const char* arguments;  // last first, then the count
    const char* method;
    const char* url;
    const char* window;
    int flags;
  };
  // The low bits of flags hold the send method as meth numbers it, 1 for GET and 2 for POST: 0x40
  // becomes 0x41 for a GET loadMovie, and 0xC0 becomes 0xC2 for a POST loadVariables. GET also
  // appends the variables to the URL, while POST leaves the URL as it was. The load methods give
  // the clip's path "/mc" as window.
  const Case cases[] = {
      {R"("_blank", "http://a.test/p", 2)", "getURL", "http://a.test/p", "_blank", 0},
      {R"("http://a.test/p", 1)", "getURL", "http://a.test/p", "", 0},  // no window: empty
      {R"("GET", "w", "http://a.test/p", 3)", "getURL", "http://a.test/p?score=3", "w", 1},
      {R"("Post", "w", "http://a.test/p", 3)", "getURL", "http://a.test/p", "w", 2},
      {R"("http://a.test/m.vxm", 1)", "loadMovie", "http://a.test/m.vxm", "/mc", 0x40},
      {R"("get", "http://a.test/m.vxm", 2)", "loadMovie", "http://a.test/m.vxm?score=3", "/mc", 0x41},
      {R"("POST", "http://a.test/v.txt", 2)", "loadVariables", "http://a.test/v.txt", "/mc", 0xC2},
      {R"("http://a.test/v.txt", 1)", "loadVariables", "http://a.test/v.txt", "/mc", 0xC0},
      {R"(0)", "unloadMovie", "", "/mc", 0x40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    SCOPED_TRACE(c.arguments);
    Request r = Issue(std::string("Push ") + c.arguments + ", \"mc\"\nReadVariable\nPush \"" + c.method +
                      "\"\nCallMember\nDrop");
    EXPECT_EQ(r.url, c.url);
    EXPECT_EQ(r.window, c.window);
    EXPECT_EQ(r.flags, c.flags);
  }
  // The clip's target is restored: a later request of level 0 sends its own variables.
  root()->scriptObject->PutNumberByName(p(), "level", 1);
  Request after = Issue(R"(Push "http://a.test/q", "w"
    OpenUrlFromStack 1)");
  // Had the target stayed on mc, the URL would carry score=3 instead.
  EXPECT_EQ(after.url, "http://a.test/q?level=1");
}

}  // namespace
}  // namespace vxm::test
