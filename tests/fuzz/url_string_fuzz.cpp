// fuzz-links: vxm_net
// URL texts of any shape through parsing, joining, the path conversions and
// normalisations, and the security-domain and scheme tests.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/file_url_paths.h"
#include "net/policy_file.h"
#include "net/security_domains.h"
#include "net/url_string.h"

// Resolves the first text against the second as its base, then hands the first to the path,
// domain, scheme and policy calls, with the second as the other side where two URLs are compared.
// Results go unchecked, so a run fails only by a crash or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two texts: before and after the first 0 byte.
  const std::string all(reinterpret_cast<const char*>(data), size);
  const size_t cut = all.find('\0');
  const std::string first = all.substr(0, cut);
  // With no 0 byte, cut is npos: the first text is the whole input and this fixed URL serves as
  // the second. A 0 as the last byte gives an empty second text.
  const std::string second = cut == std::string::npos ? std::string("http://h/a/b.vxm") : all.substr(cut + 1);
  vxm::UrlString base;
  base.text.SetText(second.c_str());
  base.Parse();
  vxm::UrlString url;
  url.Resolve(first.c_str(), &base, true);
  url.IsAbsolute();
  vxm::StringBuffer out;
  vxm::FileUrlToPosixPath(url, &out);
  vxm::LocalPathToFileUrl(first.c_str(), &out, true);
  vxm::LocalPathToFileUrl(first.c_str(), &out, false);
  vxm::FileUrlToPath(first.c_str(), &out, true);
  vxm::NormalizeUrlPath(first.c_str(), &out);
  vxm::RemoveDefaultPort(first.c_str(), &out);
  vxm::PathEscapesRoot(first.c_str(), true);
  vxm::PathEscapesRoot(first.c_str(), false);
  vxm::PosixPathToFileUrl(first.c_str(), &out);
  vxm::SchemeList schemes;
  vxm::StringBuffer domain(first.c_str());
  vxm::GetSecurityDomainOfUrl(schemes, &domain, false);
  vxm::SameDomainUrls(schemes, first.c_str(), second.c_str(), true);
  vxm::IsScriptLikeScheme(first.c_str());
  vxm::HasInvalidScheme(first.c_str());
  vxm::PolicyScopeOf(first.c_str(), &out);
  // Takes the scope PolicyScopeOf just left in out, so the two calls must stay together.
  vxm::PolicyScopeCovers(out.Data(), second.c_str());
  std::string host;
  int32_t port = 0;
  vxm::ParseSocketUrl(first.c_str(), &host, &port);
  return 0;
}
