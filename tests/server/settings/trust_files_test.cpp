// Local trust files: their encodings, comments and paths, the author file,
// matching, and the gate of the user location.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/file_io.h"
#include "server/settings/trust_files.h"
#include "tests/tools/script_movie.h"
#include "tests/server/temp_user_folders.h"

namespace vxm {
namespace {

std::vector<std::string> Parse(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> list;
  ParseTrustFile(bytes.data(), bytes.size(), &list);
  return list;
}
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
// Writes the byte order mark, then two bytes a character. The high byte is fixed at 0, so the text
// must be ASCII: 'a' becomes 00 61 in big-endian order and 61 00 in little-endian.
std::vector<uint8_t> Utf16(const std::string& ascii, bool bigEndian) {
  std::vector<uint8_t> out = bigEndian ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
  for (char c : ascii) {
    if (bigEndian) out.push_back(0);
    out.push_back(uint8_t(c));
    if (!bigEndian) out.push_back(0);
  }
  return out;
}

TEST(TrustFilesTest, EntriesInEveryEncodingGiveTheSamePaths) {
  const std::string text = "/home/u/Movies\r\n\n# /not/this\n  file:///srv/a%20b/m.vxm  \n/x/./y/../z/\nC:\\Movies\n";
  const std::vector<std::string> expected = {"/x/z", "/srv/a b/m.vxm", "/home/u/Movies"};
  EXPECT_EQ(Parse(Bytes(text)), expected);
  std::vector<uint8_t> withMark = {0xEF, 0xBB, 0xBF};
  for (uint8_t b : Bytes(text)) withMark.push_back(b);
  EXPECT_EQ(Parse(withMark), expected);
  EXPECT_EQ(Parse(Utf16(text, false)), expected);
  EXPECT_EQ(Parse(Utf16(text, true)), expected);
}

TEST(TrustFilesTest, AnEntryTrustsItselfAndWhatLiesBelow) {
  std::vector<std::string> list;
  // The length is counted by hand, 8 + 14 = 22 bytes without the closing zero, and has to change
  // with the text.
  ParseTrustFile(reinterpret_cast<const uint8_t*>("/Movies\n/one/file.vxm\n"), 22, &list);
  struct Case {
    const char* path;
    bool trusted;
  };
  // Matching goes by whole path parts: /Movies2 only shares letters with /Movies, and /one lies
  // above an entry, not below it.
  const Case cases[] = {
      {"/Movies", true},        {"/Movies/a.vxm", true},  {"/Movies/sub/b.vxm", true},
      {"/Movies2/c.vxm", false}, {"/movies/a.vxm", false},  // no case folding on this system
      {"/one/file.vxm", true},   {"/one/file.vxmx", false}, {"/one", false},
  };
  for (const Case& c : cases) {
    std::string path;
    ASSERT_TRUE(NormalizeTrustPath(c.path, &path));
    EXPECT_EQ(MatchTrustList(path, list), c.trusted) << c.path;
  }
  // A path that climbs out of the trusted folder is not below it.
  std::string climbing;
  // Normalising must come before matching: the raw text starts with /Movies/, and only resolving
  // the .. shows that it leads elsewhere.
  ASSERT_TRUE(NormalizeTrustPath("/Movies/../etc/x.vxm", &climbing));
  EXPECT_EQ(climbing, "/etc/x.vxm");
  EXPECT_FALSE(MatchTrustList(climbing, list));
}

TEST(TrustFilesTest, AuthorFileSetsThePrompt) {
  struct Case {
    const char* text;
    bool author;
  };
  // Letter case and spaces around the = do not matter, and the last line needs no newline, but the
  // name must start its line: a leading space or # leaves the prompt unset.
  const Case cases[] = {
      {"LocalSecurityPrompt = author\n", true},
      {"localsecurityprompt=Author", true},
      {"# LocalSecurityPrompt=Author\n", false},
      {" LocalSecurityPrompt=Author", false},
      {"LocalSecurityPrompt=User\n", false},
      {"LocalSecurityPrompt\n", false},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    EXPECT_EQ(ParseAuthorFile(reinterpret_cast<const uint8_t*>(text.data()), text.size()), c.author) << c.text;
  }
}

TEST(TrustFilesTest, LocationsReadTheirTrustFolders) {
  test::TempUserFolders folders;
  const std::string system = folders.path() + "/etc/Corvant/Vexil/";
  ASSERT_TRUE(EnsureDirectory((system + "VexilPlayerTrust/sub").c_str()));
  tools::WriteBytes(system + "VexilPlayerTrust/admin.cfg", Bytes("/srv/movies\n"));
  // Files in a subfolder do not count, so /ignored must be missing from lists.system. A file needs
  // no .cfg ending, as mine shows below.
  tools::WriteBytes(system + "VexilPlayerTrust/sub/ignored.cfg", Bytes("/ignored\n"));
  const std::string user = UserTrustLocation();
  // Asserted because the test writes files there next, and a location outside the temporary
  // folders must stop it first.
  ASSERT_EQ(user, folders.data() + "/vexil/#Security/");
  ASSERT_TRUE(EnsureDirectory((user + "VexilPlayerTrust").c_str()));
  tools::WriteBytes(user + "VexilPlayerTrust/mine", Bytes("/home/u/games/one.vxm\n"));
  tools::WriteBytes(user + "VexilAuthor.cfg", Bytes("LocalSecurityPrompt=Author\n"));
  const TrustLists lists = LoadTrustLocations(system);
  EXPECT_EQ(lists.system, std::vector<std::string>{"/srv/movies"});
  EXPECT_EQ(lists.user, std::vector<std::string>{"/home/u/games/one.vxm"});
  EXPECT_TRUE(lists.authorPrompt);
}

}  // namespace
}  // namespace vxm
