// Keys, certificates and signed packages made in the test, with OpenSSL: a
// root, intermediates and a code-signing certificate with chosen validity,
// and CMS signed messages that carry the chain.
#pragma once

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vxm::test {

// Owns one key and one certificate. It can be moved but not copied, so each pointer is freed by
// one object.
struct TestCertificate {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  TestCertificate() = default;
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;
  // The source is left with null pointers, which the OpenSSL free functions in its destructor
  // accept.
  TestCertificate(TestCertificate&& o) noexcept : key(o.key), cert(o.cert) { o.key = nullptr; o.cert = nullptr; }
  ~TestCertificate() {
    EVP_PKEY_free(key);
    X509_free(cert);
  }
  // With a null out pointer i2d_X509 allocates the buffer itself, hence OPENSSL_free. A failed
  // encoding gives n <= 0 and an empty vector.
  std::vector<uint8_t> Der() const {
    unsigned char* out = nullptr;
    const int n = i2d_X509(cert, &out);
    std::vector<uint8_t> bytes(out, out + (n > 0 ? n : 0));
    OPENSSL_free(out);
    return bytes;
  }
  std::string Pem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    // data points into the BIO's own memory, so the text is copied before BIO_free.
    const long n = BIO_get_mem_data(bio, &data);
    std::string text(data, size_t(n));
    BIO_free(bio);
    return text;
  }
};

// Selects the extensions in MakeCertificate. Root and intermediate get the same ones and differ
// only in who signs them; the two signers differ only in extended key usage. kNotCaIntermediate is
// marked CA:FALSE, for chains in which an issuer is not allowed to issue.
enum class CertRole { kRoot, kIntermediate, kCodeSigner, kMailSigner, kNotCaIntermediate };

// Builds the extension from OpenSSL's configuration text. The context says which certificates
// "hash" and "keyid" read: the subject's key for the first, the issuer's identifier for the
// second. If value does not parse, ext is null and nothing is added.
inline void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  // The position -1 appends. The certificate takes a copy, so ext is still freed here.
  if (ext != nullptr) X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate of role, issued by issuer (self-signed when null), valid
// from now + notBefore to now + notAfter seconds.
inline TestCertificate MakeCertificate(const char* commonName, CertRole role, const TestCertificate* issuer,
                                       long notBefore = -3600, long notAfter = 86400) {
  // One counter for the whole program, so certificates of the same issuer get different serials;
  // CMS can name a signer by issuer and serial.
  static long serial = 1;
  TestCertificate made;
  made.key = EVP_EC_gen("P-256");
  made.cert = X509_new();
  // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(made.cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(made.cert), serial++);
  // Both offsets are relative to now and may be negative: -7200 and -3600 make a certificate that
  // expired an hour ago.
  X509_gmtime_adj(X509_getm_notBefore(made.cert), notBefore);
  X509_gmtime_adj(X509_getm_notAfter(made.cert), notAfter);
  X509_set_pubkey(made.cert, made.key);
  X509_NAME* name = X509_get_subject_name(made.cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509* issuerCert = issuer != nullptr ? issuer->cert : made.cert;
  // Copies the name, so a self-signed certificate needs its subject filled in first.
  X509_set_issuer_name(made.cert, X509_get_subject_name(issuerCert));
  // Hashes the public key, which must therefore be set already. Certificates issued later copy
  // this identifier from their issuer.
  AddExtension(made.cert, issuerCert, NID_subject_key_identifier, "hash");
  if (issuer != nullptr) AddExtension(made.cert, issuerCert, NID_authority_key_identifier, "keyid:always");
  switch (role) {
    case CertRole::kRoot:
    case CertRole::kIntermediate:
      AddExtension(made.cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
      AddExtension(made.cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
      break;
    case CertRole::kNotCaIntermediate:
      AddExtension(made.cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
      break;
    case CertRole::kCodeSigner:
      AddExtension(made.cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
      AddExtension(made.cert, issuerCert, NID_key_usage, "critical,digitalSignature");
      AddExtension(made.cert, issuerCert, NID_ext_key_usage, "codeSigning");
      break;
    case CertRole::kMailSigner:
      AddExtension(made.cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
      AddExtension(made.cert, issuerCert, NID_key_usage, "critical,digitalSignature");
      AddExtension(made.cert, issuerCert, NID_ext_key_usage, "emailProtection");
      break;
  }
  // Signing comes last because the signature covers the names, dates, key and extensions set
  // above.
  X509_sign(made.cert, issuer != nullptr ? issuer->key : made.key, EVP_sha256());
  return made;
}

// The DER CMS signed message of content by signer, carrying the chain.
inline std::vector<uint8_t> SignContent(const std::vector<uint8_t>& content, const TestCertificate& signer,
                                        const std::vector<const TestCertificate*>& chain) {
  STACK_OF(X509)* extra = sk_X509_new_null();
  // The stack only borrows the certificates: sk_X509_free below frees the stack and leaves them to
  // their owners.
  for (const TestCertificate* c : chain) sk_X509_push(extra, c->cert);
  BIO* in = BIO_new_mem_buf(content.data(), int(content.size()));
  // CMS_BINARY keeps the content bytes free of line-ending translation, and without CMS_DETACHED
  // the content is embedded. The signer's own certificate is added by this call, so chain needs
  // only the others. On failure the function returns an empty vector.
  CMS_ContentInfo* cms = CMS_sign(signer.cert, signer.key, extra, in, CMS_BINARY);
  std::vector<uint8_t> out;
  if (cms != nullptr) {
    unsigned char* der = nullptr;
    const int n = i2d_CMS_ContentInfo(cms, &der);
    if (n > 0) out.assign(der, der + n);
    OPENSSL_free(der);
  }
  CMS_ContentInfo_free(cms);
  BIO_free(in);
  sk_X509_free(extra);
  return out;
}

}  // namespace vxm::test
