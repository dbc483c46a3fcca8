// Whether a local-connection message is delivered: the domain and handler
// asked of the receiver, the answer by sandbox types, and the defaults
// when the receiver has no handler.
#include "server/local_connection/local_connection_delivery.h"

#include <gtest/gtest.h>

namespace vxm {
namespace {

using D = LocalDelivery;

// Checks the delivery decision as plain functions on hand-built records, with no player and no
// shared block. AskLocalDelivery forms the question from a sender and a receiver; a handler's yes
// or no then goes to AnsweredLocalDelivery, while DefaultLocalDelivery settles the question when
// no handler exists. Two builders fill the records, so a table row names just what it varies. The
// sender builder sets hasContext for layout 3 alone, and leaves exactDomains true by default even
// for layout 1, which carries no flags.
LocalConnectionSender Sender(int layout, const std::string& domain, int type = 0, bool exact = true,
                             bool https = false) {
  LocalConnectionSender s;
  s.layout = layout;
  s.domain = domain;
  s.sandboxType = type;
  s.hasContext = layout == 3;
  s.exactDomains = exact;
  s.https = https;
  s.method = "m";
  return s;
}

// The exact domain and the superdomain are passed separately and not derived from each other, so a
// row must keep the pair consistent itself. The default version 8 is the first at which a local
// http sender counts as insecure to an https receiver.
LocalConnectionReceiver Receiver(int type, const std::string& exact, const std::string& super, bool ownExact = true,
                                 bool https = false, int version = 8) {
  LocalConnectionReceiver r;
  r.hasOwnContext = true;
  r.ownExact = ownExact;
  r.sandboxType = type;
  r.exactDomain = exact;
  r.superDomain = super;
  r.https = https;
  r.version = version;
  return r;
}

TEST(LocalConnectionDeliveryTest, TheDomainAskedAndTheHandlerNamed) {
  struct Case {
    LocalConnectionSender sender;
    LocalConnectionReceiver receiver;
    std::string domain;
    // True for the layout 3 rows, whose senders are all exact. The layout 1 row expects false
    // although its record says exact.
    bool useAsIs;
    std::string handler;
  };
  const Case cases[] = {
      // An exact sender is taken as it says.
      {Sender(3, "www.a.example.com"), Receiver(0, "b.com", "b.com", false), "www.a.example.com", true,
       "allowDomain"},
      // Neither side exact: the sender's domain is cut to its superdomain.
      {Sender(2, "www.a.example.com", 0, false), Receiver(0, "b.com", "b.com", false), "a.example.com", false,
       "allowDomain"},
      // ... but never a local sender's.
      {Sender(2, "localhost", 0, false), Receiver(0, "b.com", "b.com", false), "localhost", false, "allowDomain"},
      // Version 1 carries no flags: the receiver's exactness decides.
      {Sender(1, "www.a.example.com"), Receiver(0, "b.com", "b.com", false), "www.a.example.com", false,
       "allowDomain"},
      // An https receiver asks allowInsecureDomain about an http sender.
      {Sender(3, "a.com"), Receiver(0, "b.com", "b.com", true, true), "a.com", true, "allowInsecureDomain"},
      {Sender(3, "a.com", 0, true, true), Receiver(0, "b.com", "b.com", true, true), "a.com", true, "allowDomain"},
      // A local http sender bothers an https receiver only from version 8.
      {Sender(3, "localhost", 1), Receiver(0, "b.com", "b.com", true, true, 7), "localhost", true, "allowDomain"},
      {Sender(3, "localhost", 1), Receiver(0, "b.com", "b.com", true, true, 8), "localhost", true,
       "allowInsecureDomain"},
  };
  for (const Case& c : cases) {
    const LocalDeliveryQuestion q = AskLocalDelivery(c.sender, c.receiver);
    // Several rows share a sender domain: the last two are both "localhost" and differ only in
    // receiver version, 7 against 8, so the expected handler tells them apart.
    EXPECT_EQ(q.domain, c.domain) << c.sender.domain;
    EXPECT_EQ(q.useAsIs, c.useAsIs) << c.sender.domain;
    EXPECT_EQ(q.handler, c.handler) << c.sender.domain;
  }
}

// Rows are the sender's type, columns the receiver's. The table is symmetric: a pair refused one
// way is refused the other way too, as 1 to 2 and 2 to 1 both give kDrop. Type 3 delivers in both
// directions.
TEST(LocalConnectionDeliveryTest, AnAllowingHandlerStillMeetsTheSandboxTable) {
  const D expected[4][4] = {
      {D::kDeliver, D::kDropAndWarn, D::kDeliver, D::kDeliver},
      {D::kDropAndWarn, D::kDeliver, D::kDrop, D::kDeliver},
      {D::kDeliver, D::kDrop, D::kDeliver, D::kDeliver},
      {D::kDeliver, D::kDeliver, D::kDeliver, D::kDeliver},
  };
  for (int s = 0; s < 4; ++s) {
    for (int r = 0; r < 4; ++r) {
      EXPECT_EQ(AnsweredLocalDelivery(true, Sender(3, "a.com", s), r), expected[s][r]) << s << " " << r;
      // A no is a plain drop for every pair, even 0 to 1, where a yes gives kDropAndWarn: the
      // warning belongs to the sandbox refusal.
      EXPECT_EQ(AnsweredLocalDelivery(false, Sender(3, "a.com", s), r), D::kDrop);
    }
    // Older layouts carry no types: a yes delivers.
    EXPECT_EQ(AnsweredLocalDelivery(true, Sender(2, "a.com", s), 1), D::kDeliver);
  }
  // A type no player knows counts as remote.
  EXPECT_EQ(AnsweredLocalDelivery(true, Sender(3, "a.com", 9), 1), D::kDropAndWarn);
  // A type below the range is remote as well, so -4 to 2 reads row 0, column 2.
  EXPECT_EQ(AnsweredLocalDelivery(true, Sender(3, "a.com", -4), 2), D::kDeliver);
}

TEST(LocalConnectionDeliveryTest, WithoutAHandlerSameDomainOrSameLocalTypeIsDelivered) {
  struct Case {
    const char* what;
    LocalConnectionSender sender;
    LocalConnectionReceiver receiver;
    D outcome;
  };
  const Case cases[] = {
      {"remote, same domain", Sender(3, "a.com"), Receiver(0, "a.com", "a.com"), D::kDeliver},
      {"remote, same domain in another case", Sender(3, "A.COM"), Receiver(0, "a.com", "a.com"), D::kDeliver},
      {"remote, other domain", Sender(3, "b.com"), Receiver(0, "a.com", "a.com"), D::kDrop},
      {"remote, superdomains meet", Sender(2, "www.a.example.com", 0, false),
       Receiver(0, "x.a.example.com", "a.example.com", false), D::kDeliver},
      {"local with file to the same", Sender(3, "localhost", 1), Receiver(1, "localhost", "localhost"), D::kDeliver},
      {"local with network to local with file", Sender(3, "localhost", 2), Receiver(1, "localhost", "localhost"),
       D::kDrop},
      {"trusted to remote", Sender(3, "localhost", 3), Receiver(0, "a.com", "a.com"), D::kDeliver},
      {"remote to local", Sender(3, "a.com", 0), Receiver(2, "localhost", "localhost"), D::kDrop},
      {"old local sender", Sender(2, "localhost", 0), Receiver(0, "a.com", "a.com"), D::kDeliver},
      {"old remote sender to a local receiver", Sender(2, "a.com", 0), Receiver(1, "localhost", "localhost"),
       D::kDrop},
      {"version 1 taken as it stands", Sender(1, "a.com"), Receiver(0, "a.com", "a.com"), D::kDrop},
      {"version 1 to a receiver of superdomains", Sender(1, "a.com"), Receiver(0, "a.com", "a.com", false),
       D::kDeliver},
      {"http to an https receiver", Sender(3, "a.com"), Receiver(0, "a.com", "a.com", true, true), D::kDrop},
  };
  for (const Case& c : cases) {
    const LocalDeliveryQuestion q = AskLocalDelivery(c.sender, c.receiver);
    EXPECT_EQ(DefaultLocalDelivery(c.sender, c.receiver, q), c.outcome) << c.what;
  }
}

}  // namespace
}  // namespace vxm
