// fuzz-links: vxm_net
// Policy documents of any shape: the parser, the socket-reply test and the
// decisions over whatever entries it kept, for HTTP, HTTPS and socket files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/policy_file.h"

// Parses the input as a policy file under four kinds of source URL, each with a fresh MetaPolicy,
// and asks for access and header decisions when parsing succeeds. The same bytes then go through
// the helpers for the meta-policy header, port ranges and header patterns. No decision or parsed
// result is compared with an expected one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  static const struct {
    const char* url;
    bool socket;
    int32_t port;
  } kinds[] = {{"http://h.example/crossdomain.xml", false, 80},
               {"https://h.example/crossdomain.xml", false, 443},
               {"xmlsocket://h.example:843", true, 843},
               {"xmlsocket://h.example:5000", true, 5000}};
  for (const auto& kind : kinds) {
    vxm::MetaPolicy meta;
    vxm::PolicyFile policy(kind.url, kind.socket, kind.port, true, &meta);
    if (policy.Parse(text, size)) {
      const std::vector<std::string> headers = {"X-Foo", "SOAPAction"};
      policy.Allows(vxm::kPolicyAccess, "a.example", true, nullptr, kind.socket ? 8080 : -1);
      policy.Allows(vxm::kPolicyHeaders, "x.a.example", false, &headers, -1);
    }
  }
  vxm::PolicyFile::LooksLikePolicy(text, size);
  // The input has no terminating zero of its own; the copy supplies the one that c_str needs.
  const std::string copy(text, size);
  vxm::MetaPolicy pair;
  bool none = false;
  vxm::ApplyMetaPolicyHeader(copy.c_str(), &pair, &none);
  std::vector<vxm::PortRange> ranges;
  vxm::ParsePortRanges(copy, 1024, &ranges);
  std::vector<std::string> patterns;
  vxm::ParseHeaderPatterns(copy, &patterns);
  return 0;
}
