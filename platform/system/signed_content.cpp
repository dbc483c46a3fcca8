/*
 * Checks a CMS signed message against a single root certificate and hands out the content only
 * after every check has passed. VerifySignedComponent reads the root, parses the message, verifies
 * the signature with the signer's certificate from the message, builds that certificate's chain to
 * the root, and last checks its key usage. Its exits all go through Finish, which sets the log
 * line and clears OpenSSL's error queue. Owned OpenSSL objects sit in unique_ptr aliases, so early
 * returns release them.
 */
#include "platform/system/signed_content.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace vxm {
namespace {

template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, CMS_ContentInfo_free>>;

// Frees the stack and also drops one reference to each certificate in it, which matches
// CMS_get1_certs, whose caller owns both.
void FreeCertList(STACK_OF(X509)* list) { sk_X509_pop_free(list, X509_free); }
using CertListPtr = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), FreeCertList>>;

constexpr char kVerified[] = "VerifyMessage : Message Verified!\n";
constexpr char kBadRoot[] = "VerifyMessage : CertCreateCertificateContext() failed.\n";
constexpr char kBadSignature[] = "VerifyMessage : CryptVerifyMessageSignature() failed.\n";
constexpr char kBadChain[] = "VerifyMessage : CertVerifySubjectCertificateContext() failed.\n";
constexpr char kBadRootMatch[] = "VerifyMessage : Second CertVerifySubjectCertificateContext() failed.\n";
constexpr char kTooLong[] = "VerifyMessage : Certificate chain is too long.\n";

// Tries DER first, then PEM on the same bytes; null when neither parses. The 1 MiB cap also keeps
// the casts to long and int in range.
X509Ptr ReadCertificate(const uint8_t* bytes, size_t length) {
  if (bytes == nullptr || length == 0 || length > (1u << 20)) return nullptr;
  const unsigned char* p = bytes;
  X509Ptr der(d2i_X509(nullptr, &p, long(length)));
  if (der != nullptr) return der;
  BioPtr bio(BIO_new_mem_buf(bytes, int(length)));
  return X509Ptr(bio != nullptr ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// The signer is meant for code signing: an extended key usage that names it,
// and a key usage (when present) that allows signatures.
bool IsCodeSigner(X509* signer) {
  const uint32_t flags = X509_get_extension_flags(signer);
  if (!(flags & EXFLAG_XKUSAGE) || !(X509_get_extended_key_usage(signer) & XKU_CODE_SIGN)) return false;
  return !(flags & EXFLAG_KUSAGE) || (X509_get_key_usage(signer) & KU_DIGITAL_SIGNATURE);
}

// Reading a PEM root leaves errors from the DER attempt even when all goes well; clearing the
// queue keeps later OpenSSL calls on this thread from reporting them.
SignedContentStatus Finish(SignedContentStatus status, const char* line, std::string* log) {
  if (log != nullptr) *log = line;
  ERR_clear_error();
  return status;
}

}  // namespace

SignedContentStatus VerifySignedComponent(const uint8_t* message, size_t length, const uint8_t* root,
                                        size_t rootLength, std::vector<uint8_t>* content, std::string* log) {
  // Emptied first, so any failure leaves no content behind. An empty vector alone does not mean
  // failure, since a verified message may be empty; the status decides.
  content->clear();
  X509Ptr rootCert = ReadCertificate(root, rootLength);
  if (rootCert == nullptr) return Finish(kSignedContentBadRoot, kBadRoot, log);
  if (message == nullptr || length == 0 || length > size_t(INT32_MAX)) {
    return Finish(kSignedContentBadSignature, kBadSignature, log);
  }
  const unsigned char* p = message;
  CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, long(length)));
  // The later steps judge one certificate, so a message with several signers is refused rather
  // than partly checked.
  if (cms == nullptr || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed ||
      sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms.get())) != 1) {
    return Finish(kSignedContentBadSignature, kBadSignature, log);
  }
  // The signature first (the signer is taken from the message); its chain next.
  BioPtr out(BIO_new(BIO_s_mem()));
  if (out == nullptr ||
      CMS_verify(cms.get(), nullptr, nullptr, nullptr, out.get(), CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
    return Finish(kSignedContentBadSignature, kBadSignature, log);
  }
  STACK_OF(X509)* signers = CMS_get0_signers(cms.get());
  X509* signer = signers != nullptr && sk_X509_num(signers) == 1 ? sk_X509_value(signers, 0) : nullptr;
  // The stack belongs to the caller but its certificates belong to cms, so only the stack is freed
  // and signer stays valid while cms lives.
  sk_X509_free(signers);
  if (signer == nullptr) return Finish(kSignedContentBadSignature, kBadSignature, log);

  StorePtr store(X509_STORE_new());
  StoreCtxPtr ctx(X509_STORE_CTX_new());
  CertListPtr untrusted(CMS_get1_certs(cms.get()));
  if (store == nullptr || ctx == nullptr || X509_STORE_add_cert(store.get(), rootCert.get()) != 1 ||
      X509_STORE_CTX_init(ctx.get(), store.get(), signer, untrusted.get()) != 1) {
    return Finish(kSignedContentBadChain, kBadChain, log);
  }
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_X509_STRICT);
  // Without partial chains the chain has to end at a self-signed certificate in the store.
  X509_VERIFY_PARAM_clear_flags(param, X509_V_FLAG_PARTIAL_CHAIN);
  // The depth counts neither the signer nor the root: with 8, a chain of ten certificates in all
  // can pass and one of eleven cannot.
  X509_VERIFY_PARAM_set_depth(param, kMaxSignedChainIntermediates);
  // The chain check accepts any purpose; IsCodeSigner judges the signer's use afterwards.
  X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_ANY);
  if (X509_verify_cert(ctx.get()) != 1) {
    const int error = X509_STORE_CTX_get_error(ctx.get());
    if (error == X509_V_ERR_CERT_CHAIN_TOO_LONG) return Finish(kSignedContentChainTooLong, kTooLong, log);
    // These errors mean that the chain did not reach the given root. The status is the same as for
    // other chain failures; only the log line differs.
    const bool atRoot = error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ||
                        error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT || error == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN ||
                        error == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT;
    return Finish(kSignedContentBadChain, atRoot ? kBadRootMatch : kBadChain, log);
  }
  if (!IsCodeSigner(signer)) return Finish(kSignedContentBadChain, kBadChain, log);
  const char* data = nullptr;
  const long size = BIO_get_mem_data(out.get(), &data);
  if (size > 0 && data != nullptr) content->assign(data, data + size);
  return Finish(kSignedContentVerified, kVerified, log);
}

}  // namespace vxm
