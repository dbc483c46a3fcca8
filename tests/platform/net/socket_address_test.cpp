/*
 * Checks how a socket address is parsed, printed, compared and filled from raw bytes. An address
 * that fails to parse, or is given too many bytes, ends up empty: not valid, with length 0.
 */
#include "platform/net/socket_address.h"

#include <gtest/gtest.h>

namespace vxm {
namespace {

TEST(SocketAddress, ParsesDottedAddressesOnly) {
  struct Case {
    const char* text;
    bool parsed;
    const char* shown;
    bool loopback;
  };
  const Case cases[] = {
      {"10.0.0.1", true, "10.0.0.1:80", false},
      {"127.0.0.1", true, "127.0.0.1:80", true},
      {"127.1", true, "127.0.0.1:80", true},  // the classic shortened form
      {"255.255.255.255", false, "", false},  // reads as no address
      {"host.example", false, "", false},
      {"", false, "", false},
      {"1.2.3.4.5", false, "", false},
  };
  for (const Case& c : cases) {
    // Names the failing text in the output, since all cases share the same checks.
    SCOPED_TRACE(c.text);
    SocketAddress a;
    EXPECT_EQ(a.Parse(c.text, 80), c.parsed);
    EXPECT_EQ(a.IsValid(), c.parsed);
    EXPECT_EQ(a.ToText(), c.shown);
    EXPECT_EQ(a.IsLoopback(), c.loopback);
    // 16 is the size of an IPv4 sockaddr_in.
    EXPECT_EQ(a.length(), c.parsed ? 16u : 0u);
  }
}

TEST(SocketAddress, ComparesHostsAndPorts) {
  SocketAddress web, policy, other, empty, alsoEmpty;
  ASSERT_TRUE(web.Parse("10.0.0.1", 80));
  ASSERT_TRUE(policy.Parse("10.0.0.1", 843));
  ASSERT_TRUE(other.Parse("10.0.0.2", 80));
  EXPECT_TRUE(web.SameHost(policy));
  EXPECT_FALSE(web.Equals(policy));
  EXPECT_FALSE(web.SameHost(other));
  EXPECT_TRUE(web.WithPort(843).Equals(policy));
  EXPECT_EQ(web.WithPort(843).ToText(), "10.0.0.1:843");
  EXPECT_TRUE(empty.Equals(alsoEmpty));
  EXPECT_FALSE(empty.Equals(web));
  EXPECT_FALSE(web.Equals(empty));
  // Giving a port to an empty address does not make it valid.
  EXPECT_FALSE(empty.WithPort(5).IsValid());
}

TEST(SocketAddress, RawBytesLongerThanAnAddressLeaveItEmpty) {
  SocketAddress source;
  ASSERT_TRUE(source.Parse("192.168.1.9", 5000));
  SocketAddress copy;
  copy.Set(source.bytes(), 16);
  EXPECT_TRUE(copy.Equals(source));
  uint8_t longer[20] = {};
  // copy held a valid address until now, so this shows that 20 bytes, 4 too many, clear it rather
  // than leave the old value.
  copy.Set(longer, sizeof longer);
  EXPECT_FALSE(copy.IsValid());
  EXPECT_EQ(copy.length(), 0u);
}

}  // namespace
}  // namespace vxm
