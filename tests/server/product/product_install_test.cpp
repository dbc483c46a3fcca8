// Installing a downloaded component: the signed package is verified against
// the configured root, unpacked within its declared size and renamed over the
// installed program; every refused package leaves the old program as it was.
#include "server/product/product_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/system/storage_files.h"
#include "player/player_globals.h"
#include "server/settings/admin_config.h"
#include "tests/server/product/product_package.h"
#include "tests/server/temp_user_folders.h"

namespace vxm {
namespace {

using test::Bytes;
using test::PackProgram;

// The tests call InstallComponent directly, without a player process or a server. What varies is
// the package, the target path and the administrator settings held in globals_.
class ProductInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folders_.path().empty());
    // The storage root is a subfolder, which leaves room beside it for files that must stay
    // untouched by an install.
    root_ = folders_.path() + "/store";
    ASSERT_EQ(mkdir(root_.c_str(), 0700), 0);
    program_ = root_ + "/download.vexil.invalid/bin/tool/tool";
    rootFile_ = folders_.path() + "/root.pem";
    logFile_ = folders_.path() + "/sign.log";
    const std::string pem = chain_.root.Pem();
    ASSERT_TRUE(ReplaceStorageFile(rootFile_.c_str(), pem.data(), pem.size()));
    Configure("CodeSignRootCert=" + rootFile_ + "\nCodeSignLogFile=" + logFile_ + "\n");
  }
  void TearDown() override { globals_.settings.Reset(); }  // frees the texts read
  void Configure(const std::string& text) {
    // Without the reset, keys from an earlier call would stay set: Configure("") could then not
    // bring back the built-in root.
    globals_.settings.Reset();
    AdminConfig::Apply(text.data(), text.size(), &globals_);
  }
  // An empty path stands for the usual program_; the tests of foreign targets pass their own.
  int Install(const std::vector<uint8_t>& package, const std::string& path = "") {
    return InstallComponent(&globals_, path.empty() ? program_ : path, root_, package.data(), package.size());
  }
  std::string Read(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadStorageFile(path.c_str(), 1 << 24, &bytes)) return "<none>";
    return std::string(bytes.begin(), bytes.end());
  }
  // The names in the program's folder.
  std::vector<std::string> FolderNames() {
    std::vector<StorageEntry> entries;
    // The result is ignored, as a folder that does not exist simply yields no names.
    ListStorageFolder((root_ + "/download.vexil.invalid/bin/tool").c_str(), &entries);
    std::vector<std::string> names;
    for (const StorageEntry& e : entries) names.push_back(e.name);
    return names;
  }

  test::TempUserFolders folders_;
  test::SigningChain chain_;
  PlayerGlobals globals_;
  std::string root_, program_, rootFile_, logFile_;
};

TEST_F(ProductInstallTest, AVerifiedProgramIsInstalledAndReplacedWhole) {
  // The store starts out empty, so this first install also has to create the folders down to the
  // program.
  ASSERT_EQ(Install(chain_.Sign(PackProgram(Bytes("#!/bin/sh\necho one\n")))), kProductInstalled);
  EXPECT_EQ(Read(program_), "#!/bin/sh\necho one\n");
  struct stat info;
  ASSERT_EQ(stat(program_.c_str(), &info), 0);
  // The mask strips the file type bits and leaves the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "the owner may run it, nobody else may touch it";
  EXPECT_EQ(Read(logFile_), "VerifyMessage : Message Verified!\n");

  // A newer program replaces the installed one by a rename: a process that
  // runs the old file keeps it.
  ASSERT_EQ(stat(program_.c_str(), &info), 0);
  // The new file exists beside the old one until the rename, so their inode numbers must differ.
  // Writing into the old file would keep the number.
  const ino_t old = info.st_ino;
  ASSERT_EQ(Install(chain_.Sign(PackProgram(Bytes("#!/bin/sh\necho two\n")))), kProductInstalled);
  EXPECT_EQ(Read(program_), "#!/bin/sh\necho two\n");
  ASSERT_EQ(stat(program_.c_str(), &info), 0);
  EXPECT_NE(info.st_ino, old);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"tool"}) << "no temporary file stays behind";
}

TEST_F(ProductInstallTest, RefusedPackagesLeaveTheInstalledProgramAsItWas) {
  // This program is the baseline: after each refusal below it must still read "working".
  ASSERT_EQ(Install(chain_.Sign(PackProgram(Bytes("working")))), kProductInstalled);
  test::SigningChain stranger;
  std::vector<uint8_t> zeros(1 << 20, 0);
  std::vector<uint8_t> cutStream = PackProgram(Bytes("a program cut short of its stream"));
  // A zlib stream ends in a four-byte checksum, so cutting six bytes removes it and two bytes of
  // compressed data. The cut is made before signing, so the signature is good and the unpacking
  // has to notice.
  cutStream.resize(cutStream.size() - 6);
  std::vector<uint8_t> tampered = chain_.Sign(PackProgram(Bytes("evil")));
  // One bit is flipped after signing, half way through the signed bytes.
  tampered[tampered.size() / 2] ^= 0x20;
  test::TestCertificate expired =
      test::MakeCertificate("Old Signer", test::CertRole::kCodeSigner, &chain_.intermediate, -7200, -60);
  // The expected status shows which stage refused. kProductBadPackage stands for a failed
  // signature or header check, kProductNotWritten for a verified package whose data does not
  // unpack as declared.
  struct Case {
    const char* what;
    std::vector<uint8_t> package;
    int status;
  };
  // The declared size has to match exactly: ten bytes of data are refused when the header says 4
  // and also when it says 12.
  const Case cases[] = {
      {"signed under another root", stranger.Sign(PackProgram(Bytes("evil"))), kProductBadPackage},
      {"an expired signer", test::SignContent(PackProgram(Bytes("evil")), expired, {&chain_.intermediate}),
       kProductBadPackage},
      {"tampered", tampered, kProductBadPackage},
      {"not signed", PackProgram(Bytes("evil")), kProductBadPackage},
      {"no package signature", chain_.Sign(Bytes("Quix\x04\0\0\0....")), kProductBadPackage},
      {"shorter than its header", chain_.Sign(Bytes("Quib")), kProductBadPackage},
      {"a size bomb (ten times its length or more)", chain_.Sign(PackProgram(zeros)), kProductNotWritten},
      {"a declared size below the data", chain_.Sign(PackProgram(Bytes("0123456789"), 4)), kProductNotWritten},
      {"a declared size above the data", chain_.Sign(PackProgram(Bytes("0123456789"), 12)), kProductNotWritten},
      {"a cut zlib stream", chain_.Sign(cutStream), kProductNotWritten},
      {"nothing", {}, kProductBadPackage},
  };
  // All cases meet the same installation, so the name check also catches temporary files that any
  // of them leaves behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Install(c.package), c.status);
    EXPECT_EQ(Read(program_), "working");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"tool"});
  }
}

TEST_F(ProductInstallTest, TheRootIsTheBuiltInOneUnlessTheAdministratorNamesAFile) {
  // One package serves the whole test, so a different result for it comes from the configuration
  // alone.
  const std::vector<uint8_t> package = chain_.Sign(PackProgram(Bytes("program")));
  // The maker's own root did not sign the test's certificates.
  Configure("");
  EXPECT_EQ(Install(package), kProductBadPackage);
  EXPECT_EQ(Read(program_), "<none>");
  // A named file that cannot be read fails the check, and says so.
  Configure("CodeSignRootCert=" + folders_.path() + "/missing.pem\nCodeSignLogFile=" + logFile_ + "\n");
  // An unreadable root file refuses the package; there is no fallback to the built-in root.
  EXPECT_EQ(Install(package), kProductBadPackage);
  // The log holds a single line although two checks have run, because the first configuration
  // named no log file.
  EXPECT_EQ(Read(logFile_),
            "VerifyMessage : Unable to read external root certificate specified in QVS.CFG by CodeSignRootCert.\n");
  EXPECT_EQ(Read(program_), "<none>");
  // The log collects one line a check.
  Configure("CodeSignRootCert=" + rootFile_ + "\nCodeSignLogFile=" + logFile_ + "\n");
  // The temporary chain signs with a root of its own, so the configured root refuses its package.
  EXPECT_EQ(Install(test::SigningChain().Sign(PackProgram(Bytes("x")))), kProductBadPackage);
  // A refusal leaves nothing behind that would hinder the next good package.
  EXPECT_EQ(Install(package), kProductInstalled);
  // The file is appended to across configurations: the unreadable root, the foreign signer and the
  // success appear in the order of the checks.
  EXPECT_EQ(Read(logFile_),
            "VerifyMessage : Unable to read external root certificate specified in QVS.CFG by CodeSignRootCert.\n"
            "VerifyMessage : Second CertVerifySubjectCertificateContext() failed.\n"
            "VerifyMessage : Message Verified!\n");
}

TEST_F(ProductInstallTest, NothingIsWrittenOutsideTheStorageRoot) {
  const std::vector<uint8_t> package = chain_.Sign(PackProgram(Bytes("program")));
  const std::string outside = folders_.path() + "/outside";
  ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
  // The package itself is good, so kProductNotWritten shows that the target path was refused and
  // not the signature.
  EXPECT_EQ(Install(package, outside + "/tool"), kProductNotWritten);
  // This path begins with the root's own text but resolves to the sibling folder, so comparing the
  // beginning of the path would not be enough.
  EXPECT_EQ(Install(package, root_ + "/../outside/tool"), kProductNotWritten);
  // A link inside the root that leads out of it is not followed.
  ASSERT_EQ(mkdir((root_ + "/download.vexil.invalid").c_str(), 0700), 0);
  // Through this link program_ would end up as tool/tool inside the outside folder, although its
  // text stays below the root.
  ASSERT_EQ(symlink(outside.c_str(), (root_ + "/download.vexil.invalid/bin").c_str()), 0);
  EXPECT_EQ(Install(package), kProductNotWritten);
  std::vector<StorageEntry> entries;
  // The listing must succeed, since otherwise an unreadable folder would pass for an empty one. It
  // covers all three attempts above.
  ASSERT_TRUE(ListStorageFolder(outside.c_str(), &entries));
  EXPECT_TRUE(entries.empty());
}

}  // namespace
}  // namespace vxm
