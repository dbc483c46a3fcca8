// Signed packages: a CMS (PKCS #7) signed message whose signer chains to one
// trusted root certificate. Only the root is trusted; the message's own
// certificates may serve as intermediates (each must be a certification
// authority), the signer must be meant for code signing, every certificate
// must be valid now, and at most kMaxSignedChainIntermediates stand between
// the signer and the root.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vxm {

constexpr int kMaxSignedChainIntermediates = 8;

enum SignedContentStatus : int {
  kSignedContentVerified = 0,
  kSignedContentBadRoot,       // the root certificate cannot be read
  kSignedContentBadSignature,  // not a signed message, or the signature does not match
  kSignedContentBadChain,      // a certificate fails its issuer, its time, its use or the root
  kSignedContentChainTooLong,
};

// Verifies the DER message against the root (DER or PEM); on success the
// signed content is in *content. *log gets one line that says why.
SignedContentStatus VerifySignedComponent(const uint8_t* message, size_t length, const uint8_t* root,
                                        size_t rootLength, std::vector<uint8_t>* content, std::string* log);

}  // namespace vxm
