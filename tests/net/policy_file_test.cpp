/*
 * Checks how cross-domain policy files are parsed and how the result answers access requests. Most
 * tests feed text to PolicyFile::Parse and then look at its entries, ask Allows() about a
 * requester, or read the MetaPolicy the file writes through a pointer. The rest test the helpers
 * for ports, headers, hosts, URLs and scopes directly. The constructor fixes whether a policy is a
 * socket policy, which port served it and whether it is the master file, and these change what the
 * same text permits.
 */
#include "net/policy_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vxm::test {
namespace {

// Passes an explicit length, so the parser isn't told to stop at a zero byte. The socket tests use
// it too: the kind of policy comes from the constructor, not from this call.
bool ParseHttp(const std::string& text, PolicyFile* policy) { return policy->Parse(text.data(), text.size()); }

TEST(PolicyFileTest, DocumentGrammar) {
  struct Case {
    const char* text;
    bool valid;
    size_t accessEntries;
  };
  // Unknown elements are skipped with all they contain, even text, but text or CDATA directly
  // under the root refuses the file. So do a child inside allow-access-from, a second
  // site-control, and tags that are unclosed or don't match. A byte order mark and blanks may come
  // before the root, while an XML declaration may not follow it.
  const Case cases[] = {
      {"<cross-domain-policy><allow-access-from domain=\"*\"/></cross-domain-policy>", true, 1},
      {"<?xml version=\"1.0\"?><!DOCTYPE cross-domain-policy><cross-domain-policy/>", true, 0},
      {"\xEF\xBB\xBF \r\n<cross-domain-policy/>", true, 0},
      {"<html><body/></html>", false, 0},
      {"<cross-domain-policy><other><a>t</a><b/></other><allow-access-from domain=\"h.x\"/></cross-domain-policy>", true, 1},
      {"<cross-domain-policy><allow-access-from domain=\"h.x\"></allow-access-from></cross-domain-policy>", true, 1},
      {"<cross-domain-policy><allow-access-from domain=\"h.x\"><allow-access-from domain=\"g.x\"/></allow-access-from>"
       "</cross-domain-policy>",
       false, 0},
      {"<cross-domain-policy><allow-access-from domain=\"a b\"/><allow-access-from domain=\"c.d\"/></cross-domain-policy>",
       true, 1},  // the bad entry is dropped, the file stands
      {"<cross-domain-policy>", false, 0},
      {"<cross-domain-policy/><?xml version=\"1.0\"?>", false, 0},
      {"<cross-domain-policy>text</cross-domain-policy>", false, 0},
      {"<cross-domain-policy><![CDATA[x]]></cross-domain-policy>", false, 0},
      {"<cross-domain-policy></allow-access-from></cross-domain-policy>", false, 0},
      {"<cross-domain-policy></x></cross-domain-policy>", false, 0},
      {"<cross-domain-policy><x><y></x></cross-domain-policy>", false, 0},
      {"<cross-domain-policy><x>", false, 0},
      {"<cross-domain-policy><cross-domain-policy/></cross-domain-policy>", false, 0},
      {"<cross-domain-policy><site-control permitted-cross-domain-policies=\"all\"/>"
       "<site-control permitted-cross-domain-policies=\"all\"/></cross-domain-policy>",
       false, 0},
      {"<cross-domain-policy><!-- a comment --><allow-access-from domain=\"*\"/></cross-domain-policy>", true, 1},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    // A fresh policy for each row, so the entry count belongs to that text alone.
    PolicyFile policy("http://h.example/crossdomain.xml", false, 80, false, nullptr);
    EXPECT_EQ(ParseHttp(c.text, &policy), c.valid) << c.text;
    EXPECT_EQ(policy.accessEntries().size(), c.accessEntries) << c.text;
  }
}

TEST(PolicyFileTest, DomainsSecureFlagsAndHeaders) {
  PolicyFile http("http://h.example/crossdomain.xml", false, 80, false, nullptr);
  ASSERT_TRUE(ParseHttp("<cross-domain-policy>"
                        "<allow-access-from domain=\"*.a.b\" secure=\"true\"/>"
                        "<allow-access-from domain=\"10.1.2.3\"/>"
                        "<allow-http-request-headers-from domain=\"*\" headers=\"X-Foo-*,SOAPAction\"/>"
                        "<allow-http-request-headers-from domain=\"q.r\" headers=\"X-A, X-B\"/>"
                        "</cross-domain-policy>",
                        &http));
  struct Case {
    const char* requester;
    bool allowed;
  };
  // "*.a.b" covers a.b itself and names below it, ignoring case, but not "xa.b", where no dot
  // stands before the suffix. An address has to match exactly, and a requester called "*" gets no
  // wildcard treatment.
  const Case access[] = {{"a.b", true}, {"x.a.b", true}, {"X.A.B", true}, {"xa.b", false},
                         {"10.1.2.3", true}, {"10.1.2.4", false}, {"*", false}};
  for (const Case& c : access) {
    // In an http policy "secure" has no effect: insecure requesters pass.
    EXPECT_EQ(http.Allows(kPolicyAccess, c.requester, true, nullptr, -1), c.allowed) << c.requester;
  }
  ASSERT_EQ(http.headerEntries().size(), 1u);  // the pattern list with a space is rejected
  // X-Foo-Bar falls under "X-Foo-*" and soapaction equals SOAPAction when case is ignored; X-Bar
  // matches neither pattern.
  const std::vector<std::string> good = {"X-Foo-Bar", "soapaction"};
  const std::vector<std::string> bad = {"X-Bar"};
  EXPECT_TRUE(http.Allows(kPolicyHeaders, "z.example", false, &good, -1));
  EXPECT_FALSE(http.Allows(kPolicyHeaders, "z.example", false, &bad, -1));

  PolicyFile https("https://h.example/crossdomain.xml", false, 443, false, nullptr);
  ASSERT_TRUE(ParseHttp("<cross-domain-policy><allow-access-from domain=\"open.x\" secure=\"false\"/>"
                        "<allow-access-from domain=\"shut.x\"/><allow-access-from domain=\"bad.x\" secure=\"maybe\"/>"
                        "</cross-domain-policy>",
                        &https));
  // "maybe" is not a valid value for secure, so that entry is dropped and the other two stay.
  EXPECT_EQ(https.accessEntries().size(), 2u);
  EXPECT_TRUE(https.Allows(kPolicyAccess, "open.x", true, nullptr, -1));
  // Without a secure attribute an https entry counts as secure: shut.x is refused when the third
  // argument marks the requester as insecure and allowed when it doesn't. The entry open.x gives
  // this up with secure="false".
  EXPECT_FALSE(https.Allows(kPolicyAccess, "shut.x", true, nullptr, -1));
  EXPECT_TRUE(https.Allows(kPolicyAccess, "shut.x", false, nullptr, -1));
}

TEST(PolicyFileTest, SocketPortsByTheServingPort) {
  const std::string text =
      "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"80,8000-8100,100-2000\"/></cross-domain-policy>";
  struct Case {
    int32_t servedFrom;
    int32_t port;
    bool allowed;
  };
  // A policy served from a port below 1024 may open any port it lists. One served from 5000 opens
  // ports from 1024 up, so its "100-2000" works as 1024-2000: 1024 passes, while 1023 and the
  // listed 80 do not.
  const Case cases[] = {{843, 80, true},     {843, 8050, true},   {843, 8101, false}, {843, 150, true},
                        {5000, 80, false},   {5000, 8000, true},  {5000, 1024, true}, {5000, 1023, false},
                        {5000, 2000, true},  {5000, 2001, false}};
  for (const Case& c : cases) {
    // The URL says 843 in every row, so the differing answers come from the port argument.
    PolicyFile socket("xmlsocket://h.example:843", true, c.servedFrom, false, nullptr);
    ASSERT_TRUE(ParseHttp(text, &socket));
    EXPECT_EQ(socket.Allows(kPolicyAccess, "x.y", false, nullptr, c.port), c.allowed)
        << "served from " << c.servedFrom << " port " << c.port;
  }
  PolicyFile http("http://h/crossdomain.xml", false, 80, false, nullptr);
  ASSERT_TRUE(ParseHttp(text, &http));
  EXPECT_FALSE(http.Allows(kPolicyAccess, "x.y", false, nullptr, 80));  // ports need a socket policy
}

TEST(PolicyFileTest, ValueGrammars) {
  struct Ports {
    const char* text;
    bool ok;
    size_t ranges;
  };
  // Bad syntax fails the whole list, while a well-formed value that makes no sense is just
  // dropped: "0,70000" and "90-80" succeed with no ranges. One trailing comma is accepted, a
  // leading or doubled one is not.
  const Ports ports[] = {{"*", true, 1},        {"80", true, 1},       {"80,", true, 1},    {"80-90,100", true, 2},
                         {"0,70000", true, 0},  {"90-80", true, 0},    {",80", false, 0},   {"80,,90", false, 0},
                         {"80-", false, 0},     {"a", false, 0},       {"80 ", false, 0},   {"", true, 0}};
  for (const Ports& c : ports) {
    std::vector<PortRange> out;
    // 843 is the serving port; being below 1024, it lets low ports such as 80 stay in the result.
    EXPECT_EQ(ParsePortRanges(c.text, 843, &out), c.ok) << c.text;
    EXPECT_EQ(out.size(), c.ranges) << c.text;
  }
  struct Headers {
    const char* text;
    bool ok;
  };
  // A star may stand alone or end a name, as in "X-B*", but not sit inside it. Blanks, colons and
  // control characters are refused, and unlike the port list a trailing comma is too.
  const Headers headers[] = {{"*", true}, {"X-A,X-B*", true}, {"X-A, X-B", false}, {"X-A,", false},
                             {"X*A", false}, {"X:A", false},   {"", false},         {"X-\x7f", false}};
  for (const Headers& c : headers) {
    std::vector<std::string> out;
    EXPECT_EQ(ParseHeaderPatterns(c.text, &out), c.ok) << c.text;
  }
  EXPECT_TRUE(IsPolicyHostName("a-b.example"));
  EXPECT_FALSE(IsPolicyHostName("a..b"));
  EXPECT_FALSE(IsPolicyHostName(".a"));
  // A dotted quad is an address, not a host name; the two checks keep these forms apart. Empty
  // labels are refused as well.
  EXPECT_FALSE(IsPolicyHostName("1.2.3.4"));
  EXPECT_TRUE(IsDottedQuad("1.2.3.4"));
  EXPECT_FALSE(IsDottedQuad("1.2.3.256"));
  EXPECT_FALSE(IsDottedQuad("1.2.3"));
  EXPECT_FALSE(IsDottedQuad("1.2.3.4.5"));

  std::string host;
  int32_t port = 0;
  // The scheme is matched without regard to case. The port must be digits up to the end of the
  // text and fit in 16 bits, so 70000, a bare colon and "80x" all fail.
  EXPECT_TRUE(ParseSocketUrl("XMLSocket://s.a.b:2000", &host, &port));
  EXPECT_EQ(host, "s.a.b");
  EXPECT_EQ(port, 2000);
  EXPECT_FALSE(ParseSocketUrl("xmlsocket://s.a.b:70000", &host, &port));
  EXPECT_FALSE(ParseSocketUrl("xmlsocket://s.a.b:", &host, &port));
  EXPECT_FALSE(ParseSocketUrl("xmlsocket://s.a.b:80x", &host, &port));
  EXPECT_EQ(MasterSocketPolicyUrl("s.a.b"), "xmlsocket://s.a.b:843");
}

TEST(PolicyFileTest, MetaPolicies) {
  struct Header {
    const char* text;
    int32_t value;
    bool noneThisResponse;
  };
  // Values may be separated by commas or blanks and are read without regard to case. With two
  // known values the stricter one holds: "master-only, all" gives kMetaMasterOnly. An FTP value
  // means nothing in this header, and "none-this-response" sets the flag but leaves the pair
  // unset.
  const Header headers[] = {{"master-only, all", kMetaMasterOnly, false},
                            {"none all", kMetaNone, false},
                            {"all", kMetaAll, false},
                            {"by-ftp-filename", 0, false},
                            {"none-this-response", 0, true},
                            {"BY-CONTENT-TYPE,,x", kMetaByContentType, false}};
  for (const Header& c : headers) {
    MetaPolicy pair;
    bool none = false;
    ApplyMetaPolicyHeader(c.text, &pair, &none);
    EXPECT_EQ(pair.value, c.value) << c.text;
    EXPECT_EQ(pair.source, c.value != 0 ? kMetaFromHeader : 0) << c.text;
    EXPECT_EQ(none, c.noneThisResponse) << c.text;
  }
  MetaPolicy strict{kMetaNone, kMetaFromHeader};
  // The flag pointer may be null when the caller doesn't need that result.
  ApplyMetaPolicyHeader("all", &strict, nullptr);
  EXPECT_EQ(strict.value, kMetaNone);  // a stronger header value stays

  struct Site {
    const char* url;
    bool master;
    const char* value;
    int32_t expected;
  };
  // A site-control value counts when the file is the master and the value suits the scheme:
  // by-content-type for http, by-ftp-filename for ftp. Unlike in the header, case matters here, so
  // "Master-Only" is ignored.
  const Site sites[] = {{"http://h/crossdomain.xml", true, "by-content-type", kMetaByContentType},
                        {"ftp://h/crossdomain.xml", true, "by-content-type", 0},
                        {"ftp://h/crossdomain.xml", true, "by-ftp-filename", kMetaByFtpFilename},
                        {"http://h/crossdomain.xml", true, "Master-Only", 0},
                        {"http://h/crossdomain.xml", false, "none", 0}};
  for (const Site& c : sites) {
    MetaPolicy pair;
    // The policy writes its result through this pointer, so the pair is declared first and
    // outlives it.
    PolicyFile policy(c.url, false, 80, c.master, &pair);
    const std::string text = std::string("<cross-domain-policy><site-control permitted-cross-domain-policies=\"") +
                             c.value + "\"/></cross-domain-policy>";
    // Parsing succeeds even where the value is ignored; such a file stays valid but leaves the
    // pair at 0.
    ASSERT_TRUE(ParseHttp(text, &policy));
    EXPECT_EQ(pair.value, c.expected) << c.url << " " << c.value;
  }
}

TEST(PolicyFileTest, SocketRepliesThatMayBePolicies) {
  struct Case {
    const char* text;
    bool looks;
  };
  // Works on a reply that may still be arriving: "<cross-dom" passes because the rest could
  // follow, while "<cross-domain-policyx>" fails because the name runs on. A byte order mark and
  // an XML declaration may come first.
  const Case cases[] = {{"<cross-domain-policy>", true},
                        {"<?xml version=\"1.0\"?><cross-domain-policy/>", true},
                        {"<cross-dom", true},
                        {"", true},
                        {"\xEF\xBB\xBF<cross-domain-policy>", true},
                        {"<html>", false},
                        {"HTTP/1.1 200 OK", false},
                        {"<cross-domain-policyx>", false}};
  for (const Case& c : cases) EXPECT_EQ(PolicyFile::LooksLikePolicy(c.text, std::strlen(c.text)), c.looks) << c.text;
}

TEST(PolicyFileTest, PolicyUrlsAndScopes) {
  StringBuffer out;
  // Scheme, host and port are kept while path and query give way to the default file name; text
  // without a host is copied unchanged.
  DefaultPolicyUrl("http://h.example:8080/a/b.xml?x", &out);
  EXPECT_STREQ(out.Data(), "http://h.example:8080/crossdomain.xml");
  DefaultPolicyUrl("http://h.example", &out);
  EXPECT_STREQ(out.Data(), "http://h.example/crossdomain.xml");
  DefaultPolicyUrl("relative/x", &out);
  EXPECT_STREQ(out.Data(), "relative/x");

  // The scope runs to the last slash of the path. The slash in "?x=/y" belongs to the query and
  // doesn't extend it.
  PolicyScopeOf("http://h/a/policy.xml?x=/y", &out);
  EXPECT_STREQ(out.Data(), "http://h/a/");
  PolicyScopeOf("http://h", &out);
  EXPECT_STREQ(out.Data(), "http://h/");
  struct Case {
    const char* target;
    bool covered;
  };
  const Case cases[] = {{"http://h/a/b.txt", true},   {"http://H/A/sub/c.txt", true}, {"http://h/c.txt", false},
                        {"http://h/a/..%2fc.txt", false}, {"http://h:80/a/b.txt", true}, {"http://h/a", true},
                        {"http://h/../a/b", false}};
  for (const Case& c : cases) EXPECT_EQ(PolicyScopeCovers("http://h/a/", c.target), c.covered) << c.target;
}

TEST(PolicyFileTest, MalformedDocumentsNeverCrash) {
  // The fixed seed repeats the same edits on each run, so a failing round can be reproduced.
  std::mt19937 random(1234);
  const std::string seed =
      "<?xml version=\"1.0\"?><cross-domain-policy><site-control permitted-cross-domain-policies=\"all\"/>"
      "<allow-access-from domain=\"*.a.b\" to-ports=\"80-90\" secure='true'/><x a='1'><y/></x>"
      "<allow-http-request-headers-from domain=\"*\" headers=\"X-*\"/><!-- c --></cross-domain-policy>";
  int valid = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = seed;
    const int edits = 1 + int(random() % 6);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the length, which allows inserting at the end, and the added 1
      // avoids a division by zero once the text has been cut to nothing.
      const size_t at = random() % (text.size() + 1);
      switch (random() % 3) {
        // The literal holds 15 characters, among them a zero byte, and its terminator is the
        // sixteenth, so index 15 is still in range and inserts another zero.
        case 0: text.insert(at, 1, "<>/\"'=!?-[]&;\0x"[random() % 16]); break;
        case 1: if (at < text.size()) text.erase(at, 1 + random() % 8); break;
        default: text.resize(at); break;
      }
    }
    MetaPolicy meta;
    PolicyFile policy("xmlsocket://h:843", true, 843, true, &meta);
    if (policy.Parse(text.data(), text.size())) ++valid;
    // Runs on refused texts too; the answer doesn't matter here, just that the call returns.
    PolicyFile::LooksLikePolicy(text.data(), text.size());
  }
  // Some edited texts must still parse, which shows the rounds reach the accepting path and not
  // just early refusals.
  EXPECT_GT(valid, 0);
}

}  // namespace
}  // namespace vxm::test
