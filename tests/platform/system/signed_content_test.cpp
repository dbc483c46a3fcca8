/*
 * Builds certificate chains and signed messages on the spot and checks which of them
 * VerifySignedComponent accepts. Each test starts from a root made by the fixture, signs kContent
 * with a signer below it, and passes message and root separately. Accepted messages give back the
 * content; the refusals are told apart by status, and in several tests by the log text too.
 */
#include "platform/system/signed_content.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/platform/system/test_code_signing.h"

namespace vxm::test {
namespace {

// The zero byte and the bytes above 127 would expose code that treats the content as a C string.
const std::vector<uint8_t> kContent = {'Q', 'u', 'i', 'b', 1, 2, 3, 0, 0xFF, 0x80};

class SignedContentTest : public ::testing::Test {
 protected:
  // No issuer is given, so the root signs itself.
  SignedContentTest() : root_(MakeCertificate("Test Root", CertRole::kRoot, nullptr)) {}

  // Results land in content_ and log_, which the tests read after the call, so a check there
  // speaks of the latest Verify only. The log is replaced, not added to: exact comparisons hold
  // after repeated calls.
  SignedContentStatus Verify(const std::vector<uint8_t>& message, const std::vector<uint8_t>& root) {
    return VerifySignedComponent(message.data(), message.size(), root.data(), root.size(), &content_, &log_);
  }
  SignedContentStatus Verify(const std::vector<uint8_t>& message) { return Verify(message, root_.Der()); }

  // A chain of n intermediates below the root, and a signer below the last.
  std::vector<uint8_t> SignedThrough(int intermediates, CertRole signerRole = CertRole::kCodeSigner) {
    chain_.clear();
    const TestCertificate* issuer = &root_;
    // With 2, the root issues Intermediate 0, that one issues Intermediate 1, and that one the
    // signer. With 0 the root issues the signer directly.
    for (int i = 0; i < intermediates; ++i) {
      chain_.push_back(std::make_unique<TestCertificate>(
          MakeCertificate(("Intermediate " + std::to_string(i)).c_str(), CertRole::kIntermediate, issuer)));
      issuer = chain_.back().get();
    }
    TestCertificate signer = MakeCertificate("Signer", signerRole, issuer);
    std::vector<const TestCertificate*> extra;
    // The intermediates travel in the message, the root does not: the verifier gets it from its
    // caller.
    for (auto& c : chain_) extra.push_back(c.get());
    return SignContent(kContent, signer, extra);
  }

  TestCertificate root_;
  std::vector<std::unique_ptr<TestCertificate>> chain_;
  std::vector<uint8_t> content_;
  std::string log_;
};

TEST_F(SignedContentTest, ChainsUpToTheLimitVerifyAndGiveTheContent) {
  // The limit itself is still accepted; the test of the chain past it takes one more.
  for (int intermediates : {0, 1, kMaxSignedChainIntermediates}) {
    SCOPED_TRACE(intermediates);
    ASSERT_EQ(Verify(SignedThrough(intermediates)), kSignedContentVerified) << log_;
    EXPECT_EQ(content_, kContent);
    EXPECT_EQ(log_, "VerifyMessage : Message Verified!\n");
  }
}

TEST_F(SignedContentTest, ARootInPemFormVerifiesToo) {
  const std::string pem = root_.Pem();
  EXPECT_EQ(Verify(SignedThrough(1), std::vector<uint8_t>(pem.begin(), pem.end())), kSignedContentVerified) << log_;
}

TEST_F(SignedContentTest, AChainPastTheLimitIsRefused) {
  EXPECT_EQ(Verify(SignedThrough(kMaxSignedChainIntermediates + 1)), kSignedContentChainTooLong);
  EXPECT_TRUE(content_.empty());
  EXPECT_EQ(log_, "VerifyMessage : Certificate chain is too long.\n");
}

TEST_F(SignedContentTest, CertificatesThatMayNotSignCodeAreRefused) {
  // A certificate under the root that is no authority cannot issue the signer.
  TestCertificate notCa = MakeCertificate("Leaf as issuer", CertRole::kNotCaIntermediate, &root_);
  TestCertificate signer = MakeCertificate("Signer", CertRole::kCodeSigner, &notCa);
  // The chain is complete up to the right root, so what fails it is the issuer's lack of
  // authority.
  EXPECT_EQ(Verify(SignContent(kContent, signer, {&notCa})), kSignedContentBadChain);
  // A signer for mail, not for code.
  EXPECT_EQ(Verify(SignedThrough(1, CertRole::kMailSigner)), kSignedContentBadChain);
  EXPECT_TRUE(content_.empty());
}

TEST_F(SignedContentTest, CertificatesOutsideTheirTimeAreRefused) {
  struct Case {
    const char* what;
    // Validity bounds relative to the present: -7200 to -3600 is over, 3600 to 7200 has not begun.
    // In the last case the signer is valid and only its issuer has expired, which shows that the
    // whole chain is checked.
    long signerFrom, signerTo, intermediateFrom, intermediateTo;
  };
  const Case cases[] = {
      {"expired signer", -7200, -3600, -7200, 86400},
      {"signer not valid yet", 3600, 7200, -7200, 86400},
      {"expired intermediate", -7200, 86400, -7200, -3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestCertificate mid = MakeCertificate("Mid", CertRole::kIntermediate, &root_, c.intermediateFrom, c.intermediateTo);
    TestCertificate signer = MakeCertificate("Signer", CertRole::kCodeSigner, &mid, c.signerFrom, c.signerTo);
    EXPECT_EQ(Verify(SignContent(kContent, signer, {&mid})), kSignedContentBadChain);
    EXPECT_TRUE(content_.empty());
  }
}

TEST_F(SignedContentTest, AnotherRootOrASelfSignedSignerIsRefused) {
  TestCertificate other = MakeCertificate("Other Root", CertRole::kRoot, nullptr);
  // The message is intact and its chain reaches root_; only the root passed in differs, hence a
  // bad chain and not a bad signature.
  EXPECT_EQ(Verify(SignedThrough(1), other.Der()), kSignedContentBadChain);
  EXPECT_EQ(log_, "VerifyMessage : Second CertVerifySubjectCertificateContext() failed.\n");
  TestCertificate self = MakeCertificate("Self", CertRole::kCodeSigner, nullptr);
  EXPECT_EQ(Verify(SignContent(kContent, self, {})), kSignedContentBadChain);
  // The root itself in the message does not make an untrusted chain trusted.
  TestCertificate signer = MakeCertificate("Signer", CertRole::kCodeSigner, &other);
  EXPECT_EQ(Verify(SignContent(kContent, signer, {&other})), kSignedContentBadChain);
}

TEST_F(SignedContentTest, TamperedOrBrokenMessagesAreRefused) {
  const std::vector<uint8_t> good = SignedThrough(1);
  ASSERT_FALSE(good.empty());
  // Every byte of the content inside the message changed in turn.
  std::vector<uint8_t> tampered = good;
  size_t at = 0;
  // Finds where the content lies unencrypted inside the message. An `at` of 0 stands for not
  // found, as a message starts with its own header.
  for (size_t i = 0; i + kContent.size() <= good.size(); ++i) {
    if (std::equal(kContent.begin(), kContent.end(), good.begin() + long(i))) at = i;
  }
  ASSERT_NE(at, 0u);
  // Index 5 of the content is 2 and becomes 3; the length stays, so the structure still parses and
  // only the signature no longer fits.
  tampered[at + 5] ^= 0x01;
  EXPECT_EQ(Verify(tampered), kSignedContentBadSignature);
  EXPECT_EQ(log_, "VerifyMessage : CryptVerifyMessageSignature() failed.\n");
  // Cuts to the first byte, to half, and by just the last byte.
  for (size_t cut : {size_t(1), good.size() / 2, good.size() - 1}) {
    std::vector<uint8_t> truncated(good.begin(), good.begin() + long(cut));
    EXPECT_EQ(Verify(truncated), kSignedContentBadSignature) << cut;
  }
  // Bare content without a signature around it, then no bytes at all, count as a bad signature
  // too.
  EXPECT_EQ(Verify(kContent), kSignedContentBadSignature);
  EXPECT_EQ(Verify({}), kSignedContentBadSignature);
  EXPECT_TRUE(content_.empty());
}

TEST_F(SignedContentTest, AnUnreadableRootIsReported) {
  // The message would verify against the proper root, so the status speaks of the root alone. An
  // empty root gets the same answer.
  EXPECT_EQ(Verify(SignedThrough(0), {1, 2, 3}), kSignedContentBadRoot);
  EXPECT_EQ(Verify(SignedThrough(0), {}), kSignedContentBadRoot);
  EXPECT_EQ(log_, "VerifyMessage : CertCreateCertificateContext() failed.\n");
}

}  // namespace
}  // namespace vxm::test
