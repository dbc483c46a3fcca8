// Component packages for the product tests: "Quib", the program's size and
// its zlib stream, signed with certificates the test makes.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/system/test_code_signing.h"

namespace vxm::test {

// The unsigned package of a program; declaredSize replaces the true size
// when it is not -1.
inline std::vector<uint8_t> PackProgram(const std::vector<uint8_t>& program, int64_t declaredSize = -1) {
  uLongf packedSize = compressBound(uLong(program.size()));
  std::vector<uint8_t> packed(packedSize);
  compress2(packed.data(), &packedSize, program.data(), uLong(program.size()), 9);
  packed.resize(packedSize);
  const uint32_t size = declaredSize >= 0 ? uint32_t(declaredSize) : uint32_t(program.size());
  std::vector<uint8_t> out(8 + packed.size());
  const uint8_t header[8] = {'Q', 'u', 'i', 'b', uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16),
                             uint8_t(size >> 24)};
  std::memcpy(out.data(), header, 8);
  if (!packed.empty()) std::memcpy(out.data() + 8, packed.data(), packed.size());
  return out;
}

inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A root, one intermediate and a code signer below it.
struct SigningChain {
  TestCertificate root = MakeCertificate("Product Root", CertRole::kRoot, nullptr);
  TestCertificate intermediate = MakeCertificate("Product CA", CertRole::kIntermediate, &root);
  TestCertificate signer = MakeCertificate("Product Signer", CertRole::kCodeSigner, &intermediate);
  std::vector<uint8_t> Sign(const std::vector<uint8_t>& package) const {
    return SignContent(package, signer, {&intermediate});
  }
};

}  // namespace vxm::test
