// Tokenizes arbitrary bytes as narrow text under the rules the first byte
// picks, then the same bytes as UTF-16 units, to the end or the first code.
// fuzz-links: vxm_net
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/xml_tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t switches = data[0];
  vxm::XmlTokenizerRules rules{5 + (switches & 3), (switches & 4) != 0, (switches & 8) != 0, (switches & 16) != 0};
  std::vector<char> narrow(data + 1, data + size);
  vxm::XmlTokenizer tokenizer(narrow.data(), narrow.size(), rules);
  vxm::XmlToken token;
  while (tokenizer.NextToken(&token) == vxm::kXmlTokenRead) {
    (void)token.FindAttribute("id");
    int32_t i;
    (void)token.GetIntAttribute("size", &i);
  }
  std::vector<uint16_t> wide((size - 1) / 2);
  for (size_t k = 0; k < wide.size(); ++k) wide[k] = uint16_t(data[1 + 2 * k] | (data[2 + 2 * k] << 8));
  vxm::XmlTokenizerW tokenizerW(wide.data(), wide.size(), rules);
  vxm::XmlTokenW tokenW;
  while (tokenizerW.NextToken(&tokenW) == vxm::kXmlTokenRead) {
  }
  return 0;
}
