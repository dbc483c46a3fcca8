// LoadVars and XML talking to a real HTTP server on loopback: loads with
// their onHTTPStatus, onData and onLoad events, send and sendAndLoad with
// POST and GET bodies, content types and custom headers that the server
// sees, and the cross-domain consent that custom headers need. The movie is
// served by the same server, so its domain is the server's.
#include "tests/builtins/language/served_movie_fixture.h"

namespace vxm::test {
namespace {

// Runs each test as a movie script that logs what it sees, while the routes set up here answer its
// requests. Play runs the code and returns the log; in each test its number equals the count of
// log entries in the expected text. An address that begins with $ leads to the movie's own server,
// one with @ counts as another domain but reaches the same routes. The echo routes send back what
// arrived, so one log line can check the method, headers and body of a request. The helpers return
// script code in postfix order, so Add joins the two values pushed last.
class DataLoadingTest : public ServedMovieTest {
 protected:
  void SetUp() override {
    // The base has to come first, because the routes below are added to the server it provides.
    ServedMovieTest::SetUp();
    server().Route("/vars.txt", [](const TestHttpRequest&, TestHttpConnection& c) {
      c.Send(TestHttpServer::Answer(200, "a=1&b=two%20words"));
    });
    server().Route("/data.xml", [](const TestHttpRequest&, TestHttpConnection& c) {
      c.Send(TestHttpServer::Answer(200, "<?xml version=\"1.0\"?><list><item id=\"i1\">first</item><item/></list>"));
    });
    // What the server saw, as variables (LoadVars replies) or as markup.
    server().Route("/echo", [](const TestHttpRequest& r, TestHttpConnection& c) {
      // Each part is escaped, because the reply is itself a list of variables: a posted body such
      // as n=2&name=a%20b would otherwise split into further variables of the reply.
      std::string body = "method=" + r.method + "&type=" + Escape(r.Header("content-type")) + "&xa=" +
                         Escape(r.Header("x-a")) + "&query=" + Escape(r.target.substr(r.path.size())) +
                         "&body=" + Escape(r.body);
      c.Send(TestHttpServer::Answer(200, body));
    });
    server().Route("/echo.xml", [](const TestHttpRequest& r, TestHttpConnection& c) {
      // The body goes back unescaped, so that posted markup becomes a child element of echo in the
      // parsed reply.
      c.Send(TestHttpServer::Answer(200, "<echo type=\"" + r.Header("content-type") + "\">" + r.body + "</echo>"));
    });
  }
};

TEST_F(DataLoadingTest, LoadVarsLoadsVariablesWithStatusAndLoadEvents) {
  // The handlers are set before load is called. The three Log calls run in the same script right
  // after it, so they show the state in which the load has been accepted but nothing has arrived.
  const std::string code = Set("lv", New("LoadVars")) +
                           SetMember(Get("lv"), "onHTTPStatus", Handler("status")) +
                           SetMember(Get("lv"), "onLoad", Handler("load", Get("lv.b") + Get("lv.a") + "Add\n")) +
                           Set("r", Call(Get("lv"), "load", {Lit("$/vars.txt")})) +
                           Log(Get("r")) + Log(Get("lv.loaded")) + Log(Get("lv._bytesTotal"));
  // load returns true at once, while loaded is still false and the total size undefined. Later the
  // status arrives before onLoad. b is decoded to "two words", and adding a, which is the text
  // "1", joins them as strings.
  EXPECT_EQ(Play(code, 5), "true;false;undefined;status:200;load:true:two words1;");
}

TEST_F(DataLoadingTest, AMissingFileGivesItsStatusAndAFailedLoad) {
  const std::string code = Set("lv", New("LoadVars")) + SetMember(Get("lv"), "onHTTPStatus", Handler("status")) +
                           SetMember(Get("lv"), "onLoad", Handler("load")) +
                           Do(Call(Get("lv"), "load", {Lit("$/missing.txt")}));
  // A 404 is reported twice, first as the status and then as onLoad with false.
  EXPECT_EQ(Play(code, 2), "status:404;load:false;");
}

TEST_F(DataLoadingTest, OnDataSeesTheRawText) {
  const std::string code = Set("lv", New("LoadVars")) + SetMember(Get("lv"), "onData", Handler("data")) +
                           Do(Call(Get("lv"), "load", {Lit("$/vars.txt")}));
  // %20 is still in the text, so onData gets it before any decoding. One entry is awaited, the
  // call of onData itself.
  EXPECT_EQ(Play(code, 1), "data:a=1&b=two%20words;");
}

TEST_F(DataLoadingTest, XmlLoadsAndParsesADocument) {
  const std::string code =
      Set("x", New("XML")) + SetMember(Get("x"), "ignoreWhite", Raw("true")) +
      SetMember(Get("x"), "onLoad",
                Handler("load", Get("x.firstChild.firstChild.firstChild.nodeValue") + Get("x.status") + "Add\n" +
                                    Get("x.idMap.i1.nodeName") + "Add\n" + Get("x.loaded") + "Add\n")) +
      Do(Call(Get("x"), "load", {Lit("$/data.xml")}));
  // The four values follow each other without separators: first, 0, item and true.
  EXPECT_EQ(Play(code, 1), "load:true:first0itemtrue;");
}

TEST_F(DataLoadingTest, SendAndLoadPostsTheVariablesWithContentTypeAndHeaders) {
  const std::string code =
      Set("lv", New("LoadVars")) + SetMember(Get("lv"), "name", Lit("a b")) + SetMember(Get("lv"), "n", Raw("2")) +
      Do(Call(Get("lv"), "addRequestHeader", {Lit("X-A"), Lit("1")})) +
      Do(Call(Get("lv"), "addRequestHeader", {Lit("X-A"), Lit("2")})) +
      Set("reply", New("LoadVars")) +
      SetMember(Get("reply"), "onLoad",
                Handler("load", Get("reply.method") + Lit("|") + "Add\n" + Get("reply.type") + "Add\n" + Lit("|") +
                                    "Add\n" + Get("reply.xa") + "Add\n" + Lit("|") + "Add\n" + Get("reply.body") +
                                    "Add\n")) +
      Do(Call(Get("lv"), "sendAndLoad", {Lit("$/echo"), Get("reply"), Lit("POST")}));
  // The body holds the enumerable properties (the __proto__ link of a
  // constructed object is not one).
  EXPECT_EQ(Play(code, 1), "load:true:POST|application/x-www-form-urlencoded|2|n=2&name=a%20b;");
  const auto seen = RequestsTo("/echo");
  // Checks the size before seen[0] is used, and also that the variables went out in a single
  // request.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Header("x-a"), "2");
}

TEST_F(DataLoadingTest, GetAppendsTheVariablesToTheQuery) {
  const std::string code =
      Set("lv", New("LoadVars")) + SetMember(Get("lv"), "k", Lit("v")) + Set("reply", New("LoadVars")) +
      SetMember(Get("reply"), "onLoad",
                Handler("load", Get("reply.method") + Lit("|") + "Add\n" + Get("reply.query") + "Add\n")) +
      Do(Call(Get("lv"), "sendAndLoad", {Lit("$/echo?x=1"), Get("reply"), Lit("get")}));
  // The method reaches the server as GET. The variables are appended behind a question mark of
  // their own even though the address has one, so the server sees ?x=1?k=v.
  EXPECT_EQ(Play(code, 1), "load:true:GET|?x=1?k=v;");
}

TEST_F(DataLoadingTest, XmlSendAndLoadSendsItsMarkupAndParsesTheReply) {
  const std::string code =
      Set("x", New("XML", {Lit("<q a=\"1\">t</q>")})) + SetMember(Get("x"), "contentType", Lit("text/xml")) +
      Set("reply", New("XML")) +
      SetMember(Get("reply"), "onLoad",
                Handler("load", Get("reply.firstChild.attributes.type") + Lit("|") + "Add\n" +
                                    Call(Get("reply.firstChild.firstChild"), "toString") + "Add\n")) +
      Do(Call(Get("x"), "sendAndLoad", {Lit("$/echo.xml"), Get("reply")}));
  EXPECT_EQ(Play(code, 1), "load:true:text/xml|<q a=\"1\">t</q>;");
}

TEST_F(DataLoadingTest, RefusedRequestsReturnFalse) {
  // Four ways to be refused: no address, an address that is a script call, a reply target that is
  // a string and not an object, and send without an address. Each call returns false directly, so
  // the log needs no event.
  const std::string code = Set("lv", New("LoadVars")) + Log(Call(Get("lv"), "load")) +
                           Log(Call(Get("lv"), "load", {Lit("xsfunction:f")})) +
                           Log(Call(Get("lv"), "sendAndLoad", {Lit("$/echo"), Lit("no object")})) +
                           Log(Call(Get("lv"), "send"));
  EXPECT_EQ(Play(code, 4), "false;false;false;false;");
  // The address of the third call is valid. That no request arrived shows that the target is
  // checked before anything is sent.
  EXPECT_TRUE(RequestsTo("/echo").empty());
}

TEST_F(DataLoadingTest, CustomHeadersToAnotherDomainNeedItsConsent) {
  const std::string code = Set("lv", New("LoadVars")) +
                           Do(Call(Get("lv"), "addRequestHeader", {Lit("X-A"), Lit("1")})) +
                           Set("reply", New("LoadVars")) +
                           SetMember(Get("reply"), "onLoad", Handler("load", Get("reply.xa"))) +
                           Do(Call(Get("lv"), "sendAndLoad", {Lit("@/echo"), Get("reply")}));
  // No policy file: refused before anything is sent.
  EXPECT_EQ(Play(code, 1), "load:false:undefined;");
  EXPECT_TRUE(RequestsTo("/echo").empty());
}

TEST_F(DataLoadingTest, CustomHeadersGoOutWhenThePolicyAllowsThem) {
  // The policy is fetched from the other domain's root. It has to allow two things, access from
  // the movie's domain and the header X-A by name. The route is added before Play, so it is in
  // place when the script runs.
  server().Route("/crossdomain.xml", [](const TestHttpRequest&, TestHttpConnection& c) {
    c.Send(TestHttpServer::Answer(200,
                                  "<cross-domain-policy><allow-access-from domain=\"*\"/>"
                                  "<allow-http-request-headers-from domain=\"*\" headers=\"X-A\"/>"
                                  "</cross-domain-policy>",
                                  "Content-Type: text/x-cross-domain-policy\r\n"));
  });
  const std::string code = Set("lv", New("LoadVars")) +
                           Do(Call(Get("lv"), "addRequestHeader", {Lit("X-A"), Lit("1")})) +
                           Set("reply", New("LoadVars")) +
                           SetMember(Get("reply"), "onLoad", Handler("load", Get("reply.xa"))) +
                           Do(Call(Get("lv"), "sendAndLoad", {Lit("@/echo"), Get("reply")}));
  // The 1 in xa comes from the echo route, so the header reached the server along with the
  // request.
  EXPECT_EQ(Play(code, 1), "load:true:1;");
}

TEST_F(DataLoadingTest, DecodeAndToStringAreEachOthersInverse) {
  // %26 is an escaped ampersand, so b becomes x&y. toString has to escape it again: written
  // plainly, the second decode would end b at x and take y for another variable.
  const std::string code = Set("lv", New("LoadVars")) + Do(Call(Get("lv"), "decode", {Lit("a=1&b=x%26y")})) +
                           Log(Get("lv.b")) + Set("t", New("LoadVars")) +
                           Do(Call(Get("t"), "decode", {Call(Get("lv"), "toString")})) + Log(Get("t.b")) +
                           Log(Get("t.a"));
  EXPECT_EQ(Play(code, 3), "x&y;x&y;1;");
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

// Shows that a style sheet's load follows the same pattern as LoadVars: true at once, then onLoad
// with the outcome. By the time onLoad runs the rules are parsed, so getStyle can be asked there.
TEST_F(DataLoadingTest, StyleSheetsLoadTheirRulesThroughTheSameLoad) {
  server().Route("/styles.css", [](const TestHttpRequest&, TestHttpConnection& c) {
    c.Send(TestHttpServer::Answer(200, "h1 { color: #FF0000; font-size: 20px; }"));
  });
  // css = new TextField.StyleSheet(); css.onLoad reports getStyle("h1").fontSize.
  const std::string code = Set("css", "Push 0\nPush \"TextField\"\nReadVariable\nPush \"StyleSheet\"\nConstructMember\n") +
                           SetMember(Get("css"), "onLoad",
                                     Handler("load", Call(Get("css"), "getStyle", {Lit("h1")}) +
                                                         "Push \"fontSize\"\nReadMember\n")) +
                           Log(Call(Get("css"), "load", {Lit("$/styles.css")}));
  // The CSS property font-size is read under the script name fontSize, and its value keeps the
  // unit.
  EXPECT_EQ(Play(code, 2), "true;load:true:20px;");
}

}  // namespace
}  // namespace vxm::test
