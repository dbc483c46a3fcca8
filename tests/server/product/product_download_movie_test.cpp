// System.Product played by movies through vxm-run: a download from the
// maker's site (a loopback https server that serves a package signed in the
// test), answered in the settings panel, installs the program below the
// storage root and reports Download.Complete; refused packages and failed
// loads report Download.Failed with the panel's code and leave nothing;
// isRunning, isInstalled, launch and installedVersion on the result.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/file_io.h"
#include "platform/system/instance_lock.h"
#include "platform/system/storage_files.h"
#include "server/shared_objects/shared_object_paths.h"
#include "tests/net/test_http_server.h"
#include "tests/server/product/product_package.h"
#include "tests/tools/script_movie.h"
#include "tests/server/temp_user_folders.h"

namespace vxm {
namespace {

using test::Bytes;
using test::PackProgram;

// Assembly text: trace(text + value) for a value's code.
std::string TraceOf(const std::string& text, const std::string& valueCode) {
  // The value code must leave exactly one value on the stack: the text lies below it, Add joins
  // the two and Trace prints the result. The text goes between the quotes unescaped, so a double
  // quote in it would end the literal early.
  return "Push \"" + text + "\"\n" + valueCode + "Add\nTrace\n";
}
std::string Method(const std::string& name) {
  // The stack order CallMember needs is the argument count (0), the object, then the method name;
  // the call's result stays on the stack for TraceOf to join.
  return "Push 0\nPush \"p\"\nReadVariable\nPush \"" + name + "\"\nCallMember\n";
}

// p = new System.Product(name), its onStatus tracing the event and what the
// product then is; then the calls of the first frame.
std::string ProductScript(const std::string& name, const std::string& calls) {
  // The name "p" is pushed first and waits at the bottom of the stack until WriteVariable takes it
  // together with the new object. The handler is set before the calls run, so an event they cause
  // finds it in place. It prints two lines, for example "status Download.Complete 0" and
  // "installed after true". The final Stop holds the timeline on the first frame while the player
  // goes on.
  return "Push \"p\"\nPush \"" + name +
         "\"\nPush 1\nPush \"System\"\nReadVariable\nPush \"Product\"\nConstructMember\nWriteVariable\n"
         "Push \"p\"\nReadVariable\nPush \"onStatus\"\nfunction (info)\n" +
         TraceOf("status ", "Push \"info\"\nReadVariable\nPush \"code\"\nReadMember\nPush \" \"\nAdd\n"
                            "Push \"info\"\nReadVariable\nPush \"level\"\nReadMember\nAdd\n") +
         TraceOf("installed after ", Method("isInstalled")) + "end\nWriteMember\n" + calls + "Stop\n";
}

// Serve chooses what the server answers and Play runs the player as a separate process. A test can
// therefore judge a run only by the printed text, the files below the storage root and the
// requests the server saw. Storage persists between the Play calls of one test, which lets a later
// run probe what an earlier one installed.
class ProductDownloadMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folders_.path().empty());
    ASSERT_TRUE(server_.Start(true));
    // The port is known once the server has started, and BaseUrl and Play build their text from
    // it.
    port_ = std::to_string(server_.port());
    server_.Route("/bin/vexildownload.cgi", [this](const test::TestHttpRequest&, test::TestHttpConnection& c) {
      // Serve replaces the answer under the same lock, so a request cannot read a half-written
      // one.
      std::lock_guard<std::mutex> guard(lock_);
      c.Send(answer_);
    });
    // DefaultAdmin names this file as CodeSignRootCert, which is what makes packages signed by
    // chain_ acceptable to the player process.
    rootFile_ = folders_.path() + "/root.pem";
    const std::string pem = chain_.root.Pem();
    ASSERT_TRUE(ReplaceStorageFile(rootFile_.c_str(), pem.data(), pem.size()));
    SharedObjectRoots roots;
    ASSERT_TRUE(GetStorageRoots(&roots));
    // The path is the download host without its port, then the folders and the lower-case product
    // name. A script that says "Tool" also installs here.
    program_ = roots.objectRoot + "/download.vexil.invalid/bin/tool/tool";
  }
  // The route's handler uses lock_ and answer_, which are destroyed before server_ because they
  // are declared after it. The server has to stop while they still exist.
  void TearDown() override { server_.Stop(); }

  // The answer stays in force for all later requests until the next call.
  void Serve(const std::vector<uint8_t>& body, bool cutShort = false) {
    std::lock_guard<std::mutex> guard(lock_);
    const std::string bytes(body.begin(), body.end());
    // With cutShort the header announces 100 bytes more than follow: a package of 500 bytes goes
    // out as Content-Length 600. The load itself then fails (code 5), before the package's
    // signature, which is good, can matter.
    answer_ = cutShort ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bytes.size() + 100) +
                             "\r\nConnection: close\r\n\r\n" + bytes
                       : test::TestHttpServer::Answer(200, bytes);
  }
  std::string BaseUrl() const { return "https://download.vexil.invalid:" + port_ + "/bin/vexildownload.cgi"; }
  // The text ends in a newline so that a test can append further keys, as the one with
  // DisableProductDownload does.
  std::string DefaultAdmin() const {
    return "ProductDownloadBaseUrl=" + BaseUrl() + "\nCodeSignRootCert=" + rootFile_ + "\n";
  }

  // Plays the movie whose first frame runs the script; what it printed, the
  // trace lines without their prefix.
  std::string Play(const std::string& script, const std::string& events, const std::string& admin = "") {
    // A fresh number for each run keeps the movie, events, configuration and output of earlier
    // runs from being overwritten.
    const std::string base = folders_.path() + "/run" + std::to_string(++runs_);
    const std::string movie = base + ".vxm";
    tools::WriteBytes(movie, tools::FramesScriptMovie({script}));
    tools::WriteBytes(base + ".events", tools::Bytes(events.begin(), events.end()));
    // An empty argument stands for the default configuration, so an empty administrator file
    // cannot be asked for this way.
    const std::string adminText = admin.empty() ? DefaultAdmin() : admin;
    tools::WriteBytes(base + ".cfg", tools::Bytes(adminText.begin(), adminText.end()));
    // The timeout turns a hanging player into a nonzero exit status, which the check below
    // reports. The host name is mapped to the loopback address, and the server's certificate is
    // passed as a CA file so that the https connection can be made. Error output joins the traces
    // in one file and so appears in failure messages.
    const std::string command = "timeout 120 " + std::string(VXM_RUN_PATH) + " --trace --frames 30 --admin '" + base +
                                ".cfg' --ca-file '" + test::TestHttpServer::CertificateFile() +
                                "' --resolve download.vexil.invalid:" + port_ + ":127.0.0.1 --events '" + base +
                                ".events' '" + movie + "' > '" + base + ".out' 2>&1";
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and do not compile
    // in a function that returns a string.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<uint8_t> out;
    ReadStorageFile((base + ".out").c_str(), 1 << 20, &out);
    std::string text(out.begin(), out.end());
    // The prefix is seven characters long. The search resumes where it was cut out, so "trace:
    // download true" becomes "download true" and the next prefix is still found.
    for (size_t at = text.find("trace: "); at != std::string::npos; at = text.find("trace: ", at)) text.erase(at, 7);
    return text;
  }
  std::string Installed() {
    std::vector<uint8_t> bytes;
    // The marker text keeps a missing program apart from an installed one that is empty.
    if (!ReadStorageFile(program_.c_str(), 1 << 20, &bytes)) return "<none>";
    return std::string(bytes.begin(), bytes.end());
  }
  std::vector<std::string> Requests() {
    std::vector<std::string> targets;
    for (const test::TestHttpRequest& r : server_.Requests()) targets.push_back(r.target);
    return targets;
  }

  test::TempUserFolders folders_;
  test::TestHttpServer server_;
  test::SigningChain chain_;
  std::string port_, rootFile_, program_;
  std::mutex lock_;
  std::string answer_;
  int runs_ = 0;
};

// The movie asks for the download in its first frame; two frames pass before the panel is
// answered.
const char kInstallAnswer[] = "frames 2\nsettings install\n";
// The second download() comes while the first still waits for the user's answer, so "download
// true" is followed by "again false".
const std::string kDownloadCalls = TraceOf("installed before ", Method("isInstalled")) +
                                   TraceOf("download ", Method("download")) + TraceOf("again ", Method("download"));

TEST_F(ProductDownloadMovieTest, ASignedPackageIsInstalledAndReported) {
  Serve(chain_.Sign(PackProgram(Bytes("#!/bin/sh\necho tool\n"))));
  const std::string out = Play(ProductScript("Tool", kDownloadCalls), kInstallAnswer);
  // The three lines are matched as one piece, which checks their order as well as their values.
  EXPECT_NE(out.find("installed before false\ndownload true\nagain false\n"), std::string::npos) << out;
  EXPECT_NE(out.find("status Download.Complete 0\ninstalled after true\n"), std::string::npos) << out;
  EXPECT_EQ(Installed(), "#!/bin/sh\necho tool\n");
  // One load of the maker's URL with the product, the signed flag, the
  // player's capabilities and the application request.
  const std::vector<std::string> targets = Requests();
  // Two calls of download() still make one request, since the second was refused.
  ASSERT_EQ(targets.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // script said "Tool"; the request carries the lower-case name.
  EXPECT_EQ(targets[0].rfind("/bin/vexildownload.cgi?product=tool&signed=true&", 0), 0u) << targets[0];
  EXPECT_NE(targets[0].find("&PT=StandAlone"), std::string::npos) << targets[0];
  // "&what=appl" is ten characters long, so this checks that nothing follows it.
  EXPECT_EQ(targets[0].substr(targets[0].size() - 10), "&what=appl");
}

TEST_F(ProductDownloadMovieTest, RefusedPackagesAndFailedLoadsInstallNothing) {
  // This second chain carries the same certificate names as chain_, so it is the root behind the
  // signature that differs, not a name.
  test::SigningChain stranger;
  // Both validity bounds lie in the past, while the issuer is the good intermediate. That leaves
  // the date as the reason for the refusal.
  test::TestCertificate expired =
      test::MakeCertificate("Old Signer", test::CertRole::kCodeSigner, &chain_.intermediate, -7200, -60);
  // Later certificates and the links list keep plain pointers to these. Held by unique_ptr they
  // stay at their addresses while the vector grows; stored by value they would move.
  std::vector<std::unique_ptr<test::TestCertificate>> longChain;
  const test::TestCertificate* issuer = &chain_.root;
  // Each round signs a new intermediate with the previous one, giving ten links between the
  // trusted root and the signer.
  for (int i = 0; i < 10; ++i) {
    longChain.push_back(std::make_unique<test::TestCertificate>(
        test::MakeCertificate("Link", test::CertRole::kIntermediate, issuer)));
    issuer = longChain.back().get();
  }
  test::TestCertificate deepSigner = test::MakeCertificate("Deep", test::CertRole::kCodeSigner, issuer);
  std::vector<const test::TestCertificate*> links;
  for (auto& c : longChain) links.push_back(c.get());
  const std::vector<uint8_t> program = Bytes("#!/bin/sh\necho evil\n");
  // The status tells where a download ended: 5 for a load that failed, 6 for a package that did
  // not verify, 3 for one that verified but could not be unpacked within the limits.
  struct Case {
    const char* what;
    std::vector<uint8_t> body;
    bool cutShort;
    const char* status;
  };
  // The last row is correctly signed, so it passes verification: 1 MiB of a single repeated byte
  // packs to roughly a thousandth of its size, and the unpacking refuses it.
  const Case cases[] = {
      {"a wrong signature", stranger.Sign(PackProgram(program)), false, "status Download.Failed 6"},
      {"an expired certificate", test::SignContent(PackProgram(program), expired, {&chain_.intermediate}), false,
       "status Download.Failed 6"},
      {"a chain past the limit", test::SignContent(PackProgram(program), deepSigner, links), false,
       "status Download.Failed 6"},
      {"a truncated payload", chain_.Sign(PackProgram(program)), true, "status Download.Failed 5"},
      {"a size bomb", chain_.Sign(PackProgram(std::vector<uint8_t>(1 << 20, '#'))), false,
       "status Download.Failed 3"},
  };
  // The cases share one storage root, so a file left by one of them would also fail those after
  // it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Serve(c.body, c.cutShort);
    const std::string out = Play(ProductScript("tool", kDownloadCalls), kInstallAnswer);
    EXPECT_NE(out.find(std::string(c.status) + "\ninstalled after false\n"), std::string::npos) << out;
    EXPECT_EQ(Installed(), "<none>");
    std::vector<StorageEntry> entries;
    // The result is not checked because the folder may not exist at all; the list then stays
    // empty, which is equally right.
    ListStorageFolder(program_.substr(0, program_.rfind('/')).c_str(), &entries);
    // Unlike Installed(), this also notices a temporary file left under another name.
    EXPECT_TRUE(entries.empty()) << entries.size() << " files left";
  }
}

TEST_F(ProductDownloadMovieTest, TheUserOrTheAdministratorCanSayNo) {
  Serve(chain_.Sign(PackProgram(Bytes("program"))));
  // Cancelled in the panel: nothing is loaded.
  std::string out = Play(ProductScript("tool", kDownloadCalls), "frames 2\nsettings cancel\n");
  // download() returns true once the question can be put to the user; the refusal arrives later as
  // an event of level 1.
  EXPECT_NE(out.find("download true\n"), std::string::npos) << out;
  EXPECT_NE(out.find("status Download.Cancelled 1\ninstalled after false\n"), std::string::npos) << out;
  // Downloads switched off.
  out = Play(ProductScript("tool", kDownloadCalls), kInstallAnswer, DefaultAdmin() + "DisableProductDownload=1\n");
  // With downloads switched off the first call already returns false, so the install answer in the
  // events has nothing to act on.
  EXPECT_NE(out.find("download false\nagain false\n"), std::string::npos) << out;
  // A base URL off the maker's domain, or not https, is not used: the
  // built-in site (unreachable here) is asked instead, and the load fails.
  for (const std::string& base : {"https://a.test:" + port_ + "/bin/vexildownload.cgi",
                                  "http://download.vexil.invalid:" + port_ + "/bin/vexildownload.cgi"}) {
    SCOPED_TRACE(base);
    // The administrator text is given whole here, since the default one already holds a good base
    // URL.
    out = Play(ProductScript("tool", kDownloadCalls), kInstallAnswer,
               "ProductDownloadBaseUrl=" + base + "\nCodeSignRootCert=" + rootFile_ + "\n");
    EXPECT_NE(out.find("status Download.Failed 5\n"), std::string::npos) << out;
  }
  // This covers all the runs so far: the cancelled one, the one switched off and both with an
  // unusable base URL.
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(Installed(), "<none>");
  // Names that are no product names are refused at once.
  out = Play(ProductScript("Player_2", kDownloadCalls), kInstallAnswer);
  // The object is still made and isInstalled answers false; it is download() that refuses the
  // name.
  EXPECT_NE(out.find("installed before false\ndownload false\n"), std::string::npos) << out;
}

// The steps build on each other: the product installed first is then probed, held as running,
// launched and finally stripped of its version file.
TEST_F(ProductDownloadMovieTest, AnInstalledProductIsProbedAndStartedByTrustedMovies) {
  // The installed script writes this file, which is how the test learns that the program really
  // ran.
  const std::string marker = folders_.path() + "/launched";
  Serve(chain_.Sign(PackProgram(Bytes("#!/bin/sh\necho started > '" + marker + "'\n"))));
  Play(ProductScript("tool", kDownloadCalls), kInstallAnswer);
  ASSERT_NE(Installed(), "<none>");
  // The version is read from a file beside the program, and its closing newline does not show up
  // in the result.
  tools::WriteBytes(program_ + ".version", Bytes("2.0.17.3\n"));
  const std::string probes = TraceOf("running ", Method("isRunning")) + TraceOf("version ", Method("installedVersion")) +
                             TraceOf("launch ", Method("launch"));
  // A local movie that the user does not trust may not start programs.
  std::string out = Play(ProductScript("TOOL", probes), "");
  EXPECT_NE(out.find("running false\nversion 2.0.17.3\nlaunch false\n"), std::string::npos) << out;
  // While the product runs (holds its lock), under any case of its name.
  const int lock = HoldInstanceLock("CorvantaMutexGammatool");
  ASSERT_GE(lock, 0);
  out = Play(ProductScript("Tool", TraceOf("running ", Method("isRunning"))), "");
  // The lock is given back before the later runs, which would otherwise find the product running.
  close(lock);
  EXPECT_NE(out.find("running true\n"), std::string::npos) << out;
  // A trusted movie starts it, without waiting for it.
  const std::string trust = folders_.data() + "/vexil/#Security/VexilPlayerTrust";
  ASSERT_TRUE(EnsureDirectory((folders_.data() + "/vexil/#Security").c_str()));
  ASSERT_TRUE(EnsureDirectory(trust.c_str()));
  // The trust file lists the test's own folder, where Play writes its movies, so the same probes
  // that were refused above may now launch.
  tools::WriteBytes(trust + "/tests", Bytes(folders_.path() + "\n"));
  out = Play(ProductScript("tool", probes), "");
  EXPECT_NE(out.find("launch true\n"), std::string::npos) << out;
  std::vector<uint8_t> started;
  // As launch() does not wait, the marker is polled for at most 500 times 10 ms, about five
  // seconds, and the loop ends as soon as it can be read.
  for (int i = 0; i < 500 && !ReadStorageFile(marker.c_str(), 64, &started); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(std::string(started.begin(), started.end()), "started\n");
  // Without version information there is no version.
  FileDelete((program_ + ".version").c_str());
  out = Play(ProductScript("tool", TraceOf("version ", Method("installedVersion"))), "");
  // The program is still installed here, so the missing version file alone makes the result
  // undefined.
  EXPECT_NE(out.find("version undefined\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace vxm
