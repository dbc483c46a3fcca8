// Where shared objects are stored: the roots, the domain folder, the path
// below it, refused names and paths, escaping, splitting and the long-path
// scheme.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "player/security/security_registry.h"
#include "platform/system/file_io.h"
#include "platform/system/storage_files.h"
#include "server/shared_objects/shared_object_paths.h"
#include "tests/platform/system/environment_scope.h"
#include "tests/server/temp_user_folders.h"

namespace vxm {
namespace {

// An object file with no pairs whose second record names the relative path.
std::vector<uint8_t> LongPathFile(const std::string& relative) {
  std::vector<uint8_t> b = {0x00, 0xBF, 0, 0, 0, 0x10, 'R', 'V', 'S', 'O', 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const uint32_t n = uint32_t(relative.size());
  // The record's length counts the two-byte text length and the text, but not the six bytes of tag
  // and length before them. For "zz", n is 2 and body is 4, so the tail is 00 FF 00 00 00 04 00 02
  // and the two letters follow. Numbers are written high byte first. The text length has 16 bits,
  // so relative must stay below 65536 bytes.
  const uint32_t body = 2 + n;
  const uint8_t tail[] = {0x00, 0xFF, uint8_t(body >> 24), uint8_t(body >> 16), uint8_t(body >> 8), uint8_t(body),
                          uint8_t(n >> 8), uint8_t(n)};
  for (uint8_t t : tail) b.push_back(t);
  for (char c : relative) b.push_back(uint8_t(c));
  return b;
}

// Gives each test a temporary user folder with storage roots already made in it. Relative leaves
// its full result in paths_, so a test can call it and then look at the other paths of the same
// request. Contexts point to their domains with plain pointers; the fixture owns both until the
// test ends.
class SharedObjectPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works with an empty
    // folder path or unfilled roots.
    ASSERT_FALSE(folders_.path().empty());
    ASSERT_TRUE(GetStorageRoots(&roots_));
  }

  // A context of a movie at url in the sandbox.
  SecurityContextRecord* Context(const std::string& url, int32_t sandbox, bool system = false) {
    // Domain and context are allocated one by one because the raw pointers handed out must survive
    // growth of the vectors. A test may hold several contexts at once.
    domains_.push_back(std::make_unique<SecurityDomain>());
    SecurityDomain* d = domains_.back().get();
    d->sandboxType = sandbox;
    d->system = system;
    contexts_.push_back(std::make_unique<SecurityContextRecord>());
    SecurityContextRecord* c = contexts_.back().get();
    // The text has to be in place before Parse, which takes no argument and works on what the url
    // already holds.
    c->url.text.SetText(url.c_str());
    c->url.Parse();
    c->exactRecord = d;
    c->version = 8;
    // The flag goes on the context as well as on its domain, so the two never disagree about
    // whether the movie is a system one.
    c->system = system;
    return c;
  }

  // The relative path below the object root, or "<refused>".
  std::string Relative(SecurityContextRecord* context, const char* name, const char* localPath = nullptr,
                       bool secure = false, bool lookup = false) {
    SharedObjectPathRequest request;
    request.context = context;
    request.name = name;
    request.localPath = localPath;
    request.secure = secure;
    request.lookup = lookup;
    if (!BuildSharedObjectPaths(roots_, request, "vexil.invalid", &paths_)) return "<refused>";
    // The slash is part of the comparison, so a sibling folder whose name merely starts like the
    // object root does not pass. The same size plus one then cuts root and slash off the returned
    // text.
    EXPECT_EQ(paths_.filePath.compare(0, roots_.objectRoot.size() + 1, roots_.objectRoot + "/"), 0);
    return paths_.filePath.substr(roots_.objectRoot.size() + 1);
  }

  test::TempUserFolders folders_;
  SharedObjectRoots roots_;
  // Overwritten by the next request; copy a field first when two requests are to be compared.
  SharedObjectPaths paths_;
  std::vector<std::unique_ptr<SecurityDomain>> domains_;
  std::vector<std::unique_ptr<SecurityContextRecord>> contexts_;
};

TEST_F(SharedObjectPathsTest, RootsAreMadeOnceAndFoundAgain) {
  EXPECT_EQ(roots_.productFolder, folders_.data() + "/vexil");
  const std::string prefix = roots_.productFolder + "/#SharedObjects/";
  ASSERT_EQ(roots_.objectRoot.compare(0, prefix.size(), prefix), 0);
  const std::string random = roots_.objectRoot.substr(prefix.size());
  ASSERT_EQ(random.size(), 8u);
  for (char c : random) EXPECT_NE(std::strchr("ABCDEFGHJKLMNPQRSTUVWXYZ23456789", c), nullptr) << random;
  // SetUp made the first call. This second one, into an empty record, has to find the random
  // folder on disk rather than draw a new name, or stored objects would be lost between runs.
  SharedObjectRoots again;
  ASSERT_TRUE(GetStorageRoots(&again));
  EXPECT_EQ(again.objectRoot, roots_.objectRoot);
}

TEST_F(SharedObjectPathsTest, RootFailsWithoutAUserFolder) {
  // Both variables have to go, since the usual data folder falls back to one below HOME when
  // XDG_DATA_HOME is not set. The scopes are named objects so that they last until the end of the
  // test.
  const test::EnvironmentScope data("XDG_DATA_HOME", nullptr), home("HOME", nullptr);
  SharedObjectRoots none;
  EXPECT_FALSE(GetStorageRoots(&none));
  EXPECT_TRUE(none.objectRoot.empty());
}

TEST_F(SharedObjectPathsTest, DomainFolderAndPathFollowTheMovie) {
  struct Case {
    std::string url;
    int32_t sandbox;
    const char* name;
    const char* localPath;
    bool secure;
    std::string expected;
  };
  // A path is built from domain folder, movie path, name and extension. Folders within a name get
  // a leading '#', so "a/b" becomes "#a/b.sol", while a leading slash and the URL's query are
  // dropped. A local path takes the place of the movie path: "/dir" turns dir/m.vxm into dir. It
  // must match whole folders, so "/di" is refused, but case is ignored and the request's spelling
  // is kept. File URLs lose their first folder and live under "localhost", which is why a web host
  // of that name becomes "#localhost".
  const Case cases[] = {
      {"http://example.com/dir/m.vxm", kSandboxRemote, "a/b", nullptr, false, "example.com/dir/m.vxm/#a/b.sol"},
      {"http://example.com/dir/m.vxm?x=1", kSandboxRemote, "/a", nullptr, false, "example.com/dir/m.vxm/a.sol"},
      {"https://example.com/dir/m.vxm", kSandboxRemote, "s", nullptr, true, "example.com/dir/m.vxm/s.ssl"},
      {"http://example.com/dir/m.vxm", kSandboxRemote, "n", "/dir", false, "example.com/dir/n.sol"},
      {"http://example.com/dir/m.vxm", kSandboxRemote, "n", "/", false, "example.com/n.sol"},
      {"http://example.com/Dir/m.vxm", kSandboxRemote, "n", "/dir", false, "example.com/dir/n.sol"},
      {"http://localhost/m.vxm", kSandboxRemote, "n", nullptr, false, "#localhost/m.vxm/n.sol"},
      {"file:///home/u/x/m.vxm", kSandboxLocalWithFile, "n", nullptr, false, "localhost/u/x/m.vxm/n.sol"},
      {"file:///home/u/x/m.vxm", kSandboxLocalWithNetwork, "n", nullptr, false, "#localWithNet/u/x/m.vxm/n.sol"},
      {"file:///home/u/x/m.vxm", kSandboxLocalWithFile, "n", "u/x", false, "localhost/u/x/n.sol"},
      {"file:///C:/x/m.vxm", kSandboxLocalWithFile, "n", nullptr, false, "localhost/x/m.vxm/n.sol"},
      // Refused: names with forbidden characters, doubled or climbing parts.
      {"http://example.com/m.vxm", kSandboxRemote, "a b", nullptr, false, "<refused>"},
      {"http://example.com/m.vxm", kSandboxRemote, "a:b", nullptr, false, "<refused>"},
      {"http://example.com/m.vxm", kSandboxRemote, "a//b", nullptr, false, "<refused>"},
      {"http://example.com/m.vxm", kSandboxRemote, "../b", nullptr, false, "<refused>"},
      {"http://example.com/m.vxm", kSandboxRemote, "a/../../b", nullptr, false, "<refused>"},
      {"http://example.com/m.vxm", kSandboxRemote, "a\\b", nullptr, false, "<refused>"},
      {"http://example.com/m.vxm", kSandboxRemote, "a#b", nullptr, false, "<refused>"},
      {"http://example.com/m.vxm", kSandboxRemote, "a\tb", nullptr, false, "<refused>"},
      {"http://example.com/m.vxm", kSandboxRemote, "", nullptr, false, "<refused>"},
      // Refused: a local path that does not lead to the movie.
      {"http://example.com/dir/m.vxm", kSandboxRemote, "n", "/other", false, "<refused>"},
      {"http://example.com/dir/m.vxm", kSandboxRemote, "n", "/di", false, "<refused>"},
      {"file:///home/u/x/m.vxm", kSandboxLocalWithFile, "n", "/elsewhere", false, "<refused>"},
      // Refused: a movie path that climbs out of the domain folder.
      {"http://example.com/%2e%2e/%2E%2e/m.vxm", kSandboxRemote, "n", nullptr, false, "<refused>"},
      {"http://example.com/..%2f..%5cm.vxm", kSandboxRemote, "n", nullptr, false, "<refused>"},
      {"file:///home/u/../../../m.vxm", kSandboxLocalWithFile, "n", nullptr, false, "<refused>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Relative(Context(c.url, c.sandbox), c.name, c.localPath, c.secure), c.expected)
        << c.url << " " << c.name;
  }
}

TEST_F(SharedObjectPathsTest, IdentityNamesDomainNameAndPath) {
  // Fatal on refusal, because the lines below read the paths this request filled in.
  ASSERT_NE(Relative(Context("http://example.com/dir/m.vxm", kSandboxRemote), "/a/b"), "<refused>");
  // The identity puts the name before the movie path, the reverse of the order on disk.
  EXPECT_EQ(paths_.identityPath, "/example.com/#a/b/dir/m.vxm");
  EXPECT_EQ(paths_.domainFolder, roots_.objectRoot + "/example.com");
  EXPECT_EQ(paths_.productDomainFolder, roots_.productFolder + "/example.com");
  EXPECT_EQ(paths_.productPath, roots_.productFolder + "/example.com/dir/m.vxm/#a/b.sol");
  // The two agree here because the name has no high bytes; a name that has them keeps them raw in
  // legacyPath.
  EXPECT_EQ(paths_.legacyPath, paths_.productPath);
  // Two paths of one domain are two objects; two domains too.
  const std::string first = paths_.identityPath;
  Relative(Context("http://example.com/other.vxm", kSandboxRemote), "/a/b");
  EXPECT_NE(paths_.identityPath, first);
  Relative(Context("http://example.org/dir/m.vxm", kSandboxRemote), "/a/b");
  EXPECT_NE(paths_.identityPath, first);
}

TEST_F(SharedObjectPathsTest, ReservedSettingsAreaIsTheSettingsSitesAlone) {
  const std::string url = "http://vexil.invalid/support/vexilplayer/sys/m.vxm";
  // The same URL is asked for twice and just the system flag differs, so the flag alone decides.
  // The host matters too: it equals the settings site that Relative passes in.
  EXPECT_EQ(Relative(Context(url, kSandboxRemote), "settings"), "<refused>");
  EXPECT_EQ(Relative(Context(url, kSandboxRemote, true), "settings"),
            "vexil.invalid/support/vexilplayer/sys/m.vxm/settings.sol");
  // Other domains may use the same path in their own folder.
  EXPECT_EQ(Relative(Context("http://example.com/support/vexilplayer/sys/m.vxm", kSandboxRemote), "s"),
            "example.com/support/vexilplayer/sys/m.vxm/s.sol");
}

TEST_F(SharedObjectPathsTest, HighBytesAreEscapedAndLongComponentsSplit) {
  // The byte's two hex digits are written with '#' between them: E9 gives "E#9". Names may not
  // hold a '#' of their own, so a plain name cannot spell an escaped one.
  EXPECT_EQ(EscapeHighBytes("a\xE9z"), "aE#9z");
  EXPECT_EQ(Relative(Context("http://example.com/m.vxm", kSandboxRemote), "\xE9t\xE9"), "example.com/m.vxm/E#9tE#9.sol");
  EXPECT_EQ(paths_.legacyPath, roots_.productFolder + "/example.com/m.vxm/\xE9t\xE9.sol");
  // 600 characters: 91 + '#', 254 + '#', 255 (no piece above a file name's limit).
  const std::string split = SplitLongComponents("d/" + std::string(600, 'x') + "/e");
  // Pieces are filled from the end: the last takes 255, the one before it 254 and its '#', and the
  // first gets the remaining 600 - 255 - 254 = 91. The trailing '#' marks a piece that continues
  // in the next folder.
  EXPECT_EQ(split, "d/" + std::string(91, 'x') + "#/" + std::string(254, 'x') + "#/" + std::string(255, 'x') + "/e");
  EXPECT_EQ(SplitLongComponents(std::string(255, 'y')), std::string(255, 'y'));
  // One character over the limit is enough to split, leaving a first piece of a single character.
  EXPECT_EQ(SplitLongComponents(std::string(256, 'y')), "y#/" + std::string(255, 'y'));
}

TEST_F(SharedObjectPathsTest, LongPathsGoToNumberedFilesOfTheirHashFolder) {
  // Each folder stays under 255 characters, so splitting leaves them whole. It is the total that
  // makes this path long: 11 for the domain, 308 for this part and 6 for "/n.sol", 325 in all.
  const std::string folderPath = "/" + std::string(200, 'p') + "/" + std::string(100, 'q') + "/m.vxm";
  SecurityContextRecord* movie = Context("http://example.com" + folderPath, kSandboxRemote);
  // Without lookup the plain path stays.
  EXPECT_EQ(Relative(movie, "n"), "example.com/" + SplitLongComponents(folderPath.substr(1)) + "/n.sol");
  EXPECT_TRUE(paths_.longRelativePath.empty());
  const std::string relative = "example.com" + folderPath + "/n.sol";
  // The hash is taken over the whole relative path, domain and file name included, so two objects
  // of one movie normally get different folders.
  const std::string hash = LongPathFolderName(relative);
  ASSERT_EQ(hash.size(), 18u);
  EXPECT_EQ(Relative(movie, "n", nullptr, false, true), "example.com/" + hash + "/00000001.sol");
  EXPECT_EQ(paths_.longRelativePath, relative);
  // Empty means that no stored file was found: filePath is then just the name to use for a new
  // one.
  EXPECT_TRUE(paths_.existingFilePath.empty());
  // A file there that names another path (same hash) keeps its number; the
  // next object takes the next one.
  const std::string folder = roots_.objectRoot + "/example.com/" + hash;
  ASSERT_TRUE(EnsureDirectory(folder.c_str()));
  // Stands for a different path with the same hash. The path recorded inside the file decides
  // whose it is, not the file's name.
  const std::vector<uint8_t> other = LongPathFile("zz");
  ASSERT_TRUE(ReplaceStorageFile((folder + "/00000001.sol").c_str(), other.data(), other.size()));
  EXPECT_EQ(Relative(movie, "n", nullptr, false, true), "example.com/" + hash + "/00000002.sol");
  // A file that names this path is found again, whatever its number.
  const std::vector<uint8_t> mine = LongPathFile(relative);
  // The number is hexadecimal and leaves a gap after 00000001. Stopping at the first free number,
  // 00000002, would miss this file and start a second one for the same object.
  ASSERT_TRUE(ReplaceStorageFile((folder + "/0000000A.sol").c_str(), mine.data(), mine.size()));
  EXPECT_EQ(Relative(movie, "n", nullptr, false, true), "example.com/" + hash + "/0000000A.sol");
  EXPECT_EQ(paths_.existingFilePath, folder + "/0000000A.sol");
}

TEST(SharedObjectNamesTest, RtmpUrlIsTheLastOfAChain) {
  EXPECT_EQ(ExtractRtmpUrl("rtmp://a/app"), "rtmp://a/app");
  // The chain is split at '?': the later rtmpt address wins over the rtmp one, and its own query
  // "?q=1" is cut off. A URL without such an address comes back unchanged.
  EXPECT_EQ(ExtractRtmpUrl("http://x/?rtmp://a/app?rtmpt://b/app2?q=1"), "rtmpt://b/app2");
  EXPECT_EQ(ExtractRtmpUrl("http://x/y"), "http://x/y");
  EXPECT_TRUE(IsHttpsUrl("HTTPS://a"));
  EXPECT_FALSE(IsHttpsUrl("http://a"));
}

}  // namespace
}  // namespace vxm

namespace vxm {
namespace {

TEST_F(SharedObjectPathsTest, RemoteObjectsStayInTheirDomainFolder) {
  SecurityContextRecord* movie = Context("http://example.com/dir/m.vxm", kSandboxRemote);
  auto remote = [&](const char* uri, const char* name, const char* localPath, bool secure) {
    SharedObjectPathRequest request;
    request.context = movie;
    request.remoteUri = uri;
    request.name = name;
    request.localPath = localPath;
    request.secure = secure;
    // The explicit std::string is needed because both returns of the lambda must have the same
    // type.
    if (!BuildSharedObjectPaths(roots_, request, "vexil.invalid", &paths_)) return std::string("<refused>");
    return paths_.filePath.substr(roots_.objectRoot.size() + 1);
  };
  EXPECT_EQ(remote("rtmp://server.test/app/room", "so", nullptr, false), "example.com/dir/m.vxm/app/room/so.sor");
  // Movie path and server host are both absent here, so movies of one domain that use the same
  // name and application path share an identity, although their files lie in different folders.
  EXPECT_EQ(paths_.identityPath, "/example.com/so/app/room");
  // The local path replaces the movie path as it does for local objects, then the application path
  // follows. Remote objects end in .sor, or .ssr when secure.
  EXPECT_EQ(remote("rtmp://server.test/app", "so", "/dir", true), "example.com/dir/app/so.ssr");
  EXPECT_EQ(remote("http://server.test/app", "so", nullptr, false), "<refused>");
  EXPECT_EQ(remote("rtmp://server.test/", "so", nullptr, false), "<refused>");
  EXPECT_EQ(remote("rtmp://server.test/a//b", "so", nullptr, false), "<refused>");
  EXPECT_EQ(remote("rtmp://server.test/app", "../so", nullptr, false), "<refused>");
  // Whatever a server URI or an object name holds, the file stays below
  // the movie's domain folder and no component climbs.
  const char* const hostile[][2] = {
      {"rtmp://server.test/../../../../x", "so"},
      {"rtmp://server.test/a/../../../../../x", "so"},
      {"rtmp://server.test/%2e%2e/%2e%2e/%2e%2e/%2e%2e/x", "so"},
      {"rtmp://server.test/a%2f..%2f..%2f..%2f..%2fx", "so"},
      {"rtmp://server.test/a%5c..%5c..%5c..%5c..%5cx", "so"},
      {"rtmp://server.test/..\\..\\..\\..\\x", "so"},
      {"rtmp://server.test/app", "a/../../../../x"},
      {"rtmp://server.test/app", "%2e%2e/%2e%2e/%2e%2e/%2e%2e/x"},
      {"rtmp://server.test/app", "/../../x"},
  };
  for (const auto& h : hostile) {
    SCOPED_TRACE(std::string(h[0]) + " " + h[1]);
    const std::string relative = remote(h[0], h[1], nullptr, false);
    // Refusing is as good an answer as a contained path; the loop checks just the paths that were
    // accepted.
    if (relative == "<refused>") continue;
    EXPECT_EQ(paths_.filePath.compare(0, paths_.domainFolder.size() + 1, paths_.domainFolder + "/"), 0);
    // With a slash at both ends, one search for "/../" also finds a climbing part at the start or
    // the end of the path.
    const std::string text = "/" + relative + "/";
    EXPECT_EQ(text.find("/../"), std::string::npos);
    EXPECT_EQ(text.find('\\'), std::string::npos);
  }
}

}  // namespace
}  // namespace vxm
