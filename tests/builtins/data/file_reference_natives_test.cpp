// FileReference and FileReferenceList natives in one player: the
// administrator's switches, the type lists browse takes, one dialog at a
// time, the read-only properties of the chosen file, the download's
// proposed and chosen names, and the events the frame service fires.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "builtins/data/file_reference.h"
#include "platform/system/file_io.h"
#include "player/player_globals.h"
#include "tests/builtins/language/natives_fixture.h"

namespace vxm::test {
namespace {

// Replaces the system's file dialogs by a list of prepared answers and a record of what was asked,
// so that the natives can run without a user. Scripts create the objects and call browse, download
// or upload, which return at once. The dialog itself comes up in Service(), which stands for one
// frame's work, and the events fire from there into the script variable log. A test therefore sets
// its answers, runs a script, calls Service() and then reads the requests and the variables.
class DialogPlayer : public Player {
 public:
  explicit DialogPlayer(PlayerGlobals* g) : Player(g) {}
  // Records the request first, so that a cancelled dialog is counted too. Answers are used up from
  // the front, one for each dialog. Having no answer left and an answer without paths both mean
  // that the user cancelled, and both return false.
  bool ShowFileDialog(const FileDialogRequest& request, std::vector<std::string>* paths) override {
    requests.push_back(request);
    if (answers.empty()) return false;
    *paths = answers.front();
    answers.erase(answers.begin());
    return !paths->empty();
  }
  std::vector<FileDialogRequest> requests;
  std::vector<std::vector<std::string>> answers;
};

class FileReferenceNativesTest : public NativesTest {
 protected:
  // The base SetUp makes an ordinary player, which is deleted and replaced by one with scripted
  // dialogs. player_ owns the object and dialogs_ is a second, typed pointer to it, so both have
  // to be set whenever the player is replaced. The random part of the folder name keeps test runs
  // at the same time out of each other's files.
  void SetUp() override {
    NativesTest::SetUp();
    delete player_;
    player_ = dialogs_ = new DialogPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    UseMovieVersion(8);
    dir_ = (std::filesystem::temp_directory_path() / ("vxm-frn-" + std::to_string(std::random_device()()))).string();
    std::filesystem::create_directory(dir_);
  }
  void TearDown() override {
    NativesTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  std::string MakeFile(const std::string& name, size_t size) {
    const std::string path = dir_ + "/" + name;
    // The stream is a temporary that closes at the end of the statement, so the file has its full
    // size before the path is handed to a test.
    std::ofstream(path, std::ios::binary) << std::string(size, 'z');
    return path;
  }
  // f = new vexil.net.FileReference() (or the list class) with a listener
  // that appends "event;" to the variable log.
  static std::string New(const char* object, const char* cls) {
    std::string s = std::string("Push \"log\", \"\"\nWriteVariable\nPush \"") + object +
                    "\", 0, \"vexil\"\nReadVariable\nPush \"net\"\nReadMember\nPush \"" + cls +
                    "\"\nConstructMember\nWriteVariable\nPush \"l\", 0\nMakeObject\nWriteVariable\n"
                    "Push \"l\"\nReadVariable\nPush 1, \"" + object +
                    "\"\nReadVariable\nPush \"addListener\"\nCallMember\nDrop\n";
    // Each handler writes its name and second argument. The first argument, fr, is not logged. An
    // event that passes nothing more shows as "onSelect undefined;".
    for (const char* event : {"onSelect", "onCancel", "onIOError", "onSecurityError", "onOpen"}) {
      s += std::string("Push \"l\"\nReadVariable\nPush \"") + event + "\"\nfunction (fr, a)\n  Push \"log\"\n"
           "  Push \"log\"\n  ReadVariable\n  Push \"" + event + " \"\n  Add\n  Push \"a\"\n  ReadVariable\n  Add\n"
           "  Push \";\"\n  Add\n  WriteVariable\nend\nWriteMember\n";
    }
    return s;
  }
  // out = object.method(args), the arguments as pushes in order.
  static std::string Call(const char* out, const char* object, const char* method,
                          const std::vector<std::string>& args = {}) {
    std::string push = std::string("Push \"") + out + "\"";
    for (auto it = args.rbegin(); it != args.rend(); ++it) push += ", " + *it;
    return push + ", " + std::to_string(args.size()) + ", \"" + object + "\"\nReadVariable\nPush \"" + method +
           "\"\nCallMember\nWriteVariable\n";
  }
  // The text for out = object.property. Placed between two calls in one script, it shows the value
  // at that very moment.
  static std::string Get(const char* out, const char* object, const char* property) {
    return std::string("Push \"") + out + "\", \"" + object + "\"\nReadVariable\nPush \"" + property +
           "\"\nReadMember\nWriteVariable\n";
  }
  // One frame's service of the dialogs and transfers (none before a movie used them).
  void Service() {
    if (p().fileJobs != nullptr) p().fileJobs->Service();
  }

  DialogPlayer* dialogs_ = nullptr;
  std::string dir_;
};

TEST_F(FileReferenceNativesTest, TheAdministratorsSwitchesTurnTheClassesOff) {
  // The table shows three rules. Switching off local reading turns all three calls off. The upload
  // switch governs browse on both classes, and the download switch governs download. The object
  // gets a record when at least one of uploading and downloading is left: with upload off and
  // download on it still has one.
  const struct {
    int32_t localRead, upload, download;
    const char* browse;
    const char* download_;
    const char* listBrowse;
    const char* record;  // whether the object got its record
  } kCases[] = {
      {0, 0, 0, "true", "true", "true", "yes"},
      {1, 0, 0, "false", "false", "false", "no"},
      {0, 1, 1, "false", "false", "false", "no"},
      {0, 1, 0, "false", "true", "false", "yes"},
      {0, 0, 1, "true", "false", "true", "yes"},
  };
  for (const auto& c : kCases) {
    // Each row needs a fresh player, and the restart brings an ordinary one, so the dialog player
    // is put in again just as in SetUp. The switches are set before the row's first script creates
    // an object.
    RestartPlayer();
    delete player_;
    player_ = dialogs_ = new DialogPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    UseMovieVersion(8);
    globals_.settings.localFileReadDisable = c.localRead;
    globals_.settings.fileUploadDisable = c.upload;
    globals_.settings.fileDownloadDisable = c.download;
    // Each dialog is cancelled and its job ended before the next call.
    ASSERT_TRUE(Run(New("f", "FileReference") + Call("b", "f", "browse")));
    // No answers are prepared, so the dialog counts as cancelled. Without this step the first
    // browse would still be pending, and the download after it would be refused for that reason
    // and not because of the switches.
    Service();
    ASSERT_TRUE(Run(Call("d", "f", "download", {"\"http://a.test/x.txt\""})));
    Service();
    ASSERT_TRUE(Run(New("list", "FileReferenceList") + Call("lb", "list", "browse")));
    Service();
    EXPECT_EQ(Variable("b"), c.browse) << c.localRead << c.upload << c.download;
    EXPECT_EQ(Variable("d"), c.download_) << c.localRead << c.upload << c.download;
    EXPECT_EQ(Variable("lb"), c.listBrowse) << c.localRead << c.upload << c.download;
    // The record is looked up by the script object stored in f. The null check comes first because
    // the job list may not have been created when the classes are off.
    const bool hasRecord = p().fileJobs != nullptr &&
                           static_cast<FileJobList*>(p().fileJobs)->Find(Own(root()->scriptObject, "f")->value.Object()) != nullptr;
    EXPECT_EQ(hasRecord, std::string(c.record) == "yes") << c.localRead << c.upload << c.download;
  }
  // The settings belong to globals_, which outlives each player made in the loop, so they are put
  // back to their defaults.
  globals_.settings.Reset();
}

TEST_F(FileReferenceNativesTest, BrowseTakesOnlyWellFormedTypeLists) {
  // A list needs at least one entry, and each entry must be an object with a description that is
  // not empty and an extension. macType may be left out, but then in all entries: the third row,
  // where just the second entry has one, is refused. An empty macType is refused too.
  const struct {
    const char* list;
    const char* result;
  } kCases[] = {
      {"[{description: \"Images\", extension: \"*.jpg;*.gif\"}]", "true"},
      {"[{description: \"Images\", extension: \"*.jpg\", macType: \"JPEG\"}, {description: \"Text\", extension: \"*.txt\", macType: \"TEXT\"}]", "true"},
      {"[{description: \"Images\", extension: \"*.jpg;*.gif\"}, {description: \"Text\", extension: \"*.txt\", macType: \"TEXT\"}]", "false"},
      {"[]", "false"},
      {"[\"*.jpg\"]", "false"},
      {"[{description: \"\", extension: \"*.jpg\"}]", "false"},
      {"[{description: \"Images\"}]", "false"},
      {"[{description: \"Images\", extension: \"*.jpg\", macType: \"\"}]", "false"},
  };
  // Each list as an array literal built in script.
  auto ListScript = [](const std::string& literal) {
    // Tiny literal reader for the cases above: arrays of objects of string members or strings.
    std::string s;
    std::vector<std::string> elements;
    // Starts behind the opening bracket. Each round consumes one element, and commas and spaces
    // between elements are skipped one character at a time.
    size_t at = 1;
    while (at < literal.size() && literal[at] != ']') {
      if (literal[at] == '{') {
        const size_t end = literal.find('}', at);
        const std::string body = literal.substr(at + 1, end - at - 1);
        std::vector<std::pair<std::string, std::string>> members;
        size_t m = 0;
        while (m < body.size()) {
          const size_t colon = body.find(':', m);
          if (colon == std::string::npos) break;
          std::string key = body.substr(m, colon - m);
          // From the second member on the text before the colon still begins with the separator,
          // such as ", extension"; the erase leaves the bare name.
          key.erase(0, key.find_first_not_of(" ,"));
          const size_t q1 = body.find('"', colon);
          const size_t q2 = body.find('"', q1 + 1);
          members.emplace_back(key, body.substr(q1 + 1, q2 - q1 - 1));
          // Goes on behind the closing quote, so a colon inside a value would not be taken for the
          // next member's.
          m = q2 + 1;
        }
        std::string push;
        // The members, like the elements below, are pushed in reverse, because MakeObject and
        // MakeArray take the first one from the top of the stack.
        for (auto it = members.rbegin(); it != members.rend(); ++it) push += "Push \"" + it->first + "\", \"" + it->second + "\"\n";
        elements.push_back(push + "Push " + std::to_string(members.size()) + "\nMakeObject\n");
        at = end + 1;
      } else if (literal[at] == '"') {
        const size_t end = literal.find('"', at + 1);
        elements.push_back("Push \"" + literal.substr(at + 1, end - at - 1) + "\"\n");
        at = end + 1;
      } else {
        ++at;
      }
    }
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) s += *it;
    return s + "Push " + std::to_string(elements.size()) + "\nMakeArray\n";
  };
  for (const auto& c : kCases) {
    dialogs_->requests.clear();
    // "r" is pushed before the list and stays under it until WriteVariable. The list is the single
    // argument, which the 1 counts.
    ASSERT_TRUE(Run(New("f", "FileReference") + "Push \"r\"\n" + ListScript(c.list) +
                    "Push 1, \"f\"\nReadVariable\nPush \"browse\"\nCallMember\nWriteVariable\n"));
    EXPECT_EQ(Variable("r"), c.result) << c.list;
    EXPECT_TRUE(dialogs_->requests.empty()) << "the dialog shows once the script has returned";
    Service();  // shows the dialog, which is cancelled
    // A refused list must not lead to a dialog later on either, so Service runs for those cases as
    // well and the count has to stay 0.
    EXPECT_EQ(dialogs_->requests.size(), std::string(c.result) == "true" ? 1u : 0u) << c.list;
  }
  // The filters reach the dialog in order.
  dialogs_->requests.clear();
  // Uses the second row, whose two entries both carry a macType, so that order and all three
  // fields can be checked in the request.
  ASSERT_TRUE(Run(New("f", "FileReference") + "Push \"r\"\n" + ListScript(kCases[1].list) +
                  "Push 1, \"f\"\nReadVariable\nPush \"browse\"\nCallMember\nWriteVariable\n"));
  Service();
  ASSERT_EQ(dialogs_->requests.size(), 1u);
  const auto& types = dialogs_->requests[0].types;
  ASSERT_EQ(types.size(), 2u);
  EXPECT_EQ(types[0].description, "Images");
  EXPECT_EQ(types[0].extensions, "*.jpg");
  EXPECT_EQ(types[1].macType, "TEXT");
  EXPECT_EQ(dialogs_->requests[0].mode, kFileDialogBrowse);
  EXPECT_FALSE(dialogs_->requests[0].multiple);
}

TEST_F(FileReferenceNativesTest, OneDialogAtATimeAndTheChosenFilesProperties) {
  const std::string path = MakeFile("data.bin", 1234);
  const std::string plain = MakeFile("README", 5);
  // Two answers for two dialogs: the first browse that gets through takes data.bin, the one
  // started after onSelect takes README.
  dialogs_->answers = {{path}, {plain}};
  // All of this is one script, so no dialog has been shown in between. The second browse is
  // refused because the first is waiting, and the upload because f has no file yet; this kind of
  // refusal fires no event, as the empty log shows.
  ASSERT_TRUE(Run(New("f", "FileReference") + Get("before", "f", "name") + Get("beforeSize", "f", "size") +
                  Call("first", "f", "browse") + Call("second", "f", "browse") + Call("up", "f", "upload", {"\"http://a.test/\""})));
  EXPECT_EQ(Variable("before"), "undefined");
  EXPECT_EQ(Variable("beforeSize"), "undefined");
  EXPECT_EQ(Variable("first"), "true");
  EXPECT_EQ(Variable("second"), "false") << "one dialog at a time";
  EXPECT_EQ(Variable("up"), "false") << "nothing chosen yet";
  EXPECT_EQ(Variable("log"), "");
  Service();
  EXPECT_EQ(Variable("log"), "onSelect undefined;");
  // The properties are read before the third browse in the same script, so they describe data.bin.
  // The write to name runs without an error and has no effect.
  ASSERT_TRUE(Run(Get("name", "f", "name") + Get("type", "f", "type") + Get("size", "f", "size") +
                  Get("creator", "f", "creator") +
                  "Push \"f\"\nReadVariable\nPush \"name\", \"x\"\nWriteMember\n" + Get("written", "f", "name") +
                  "Push \"mtime\", 0, \"f\"\nReadVariable\nPush \"modificationDate\"\nReadMember\nPush \"getTime\"\n"
                  "CallMember\nWriteVariable\n" +
                  "Push \"ctype\", \"f\"\nReadVariable\nPush \"creationDate\"\nReadMember\nTypeName\nWriteVariable\n" +
                  Call("third", "f", "browse")));
  EXPECT_EQ(Variable("name"), "data.bin");
  EXPECT_EQ(Variable("type"), ".bin");
  EXPECT_EQ(Variable("size"), "1234");
  EXPECT_EQ(Variable("creator"), "undefined");
  EXPECT_EQ(Variable("written"), "data.bin") << "the properties cannot be written";
  // The script's date is compared with the time that the file layer reports for the same path,
  // with its fraction cut off.
  EXPECT_EQ(Variable("mtime"), std::to_string(int64_t(FileGetModificationTime(path.c_str()))));
  double created = 0;
  // Not every system can tell when a file was created. The test asks the same function and expects
  // undefined where that one fails.
  EXPECT_EQ(Variable("ctype"), FileGetCreationTime(path.c_str(), &created) ? "object" : "undefined");
  EXPECT_EQ(Variable("third"), "true") << "after onSelect a new browse may start";
  Service();
  ASSERT_TRUE(Run(Get("name", "f", "name") + Get("type", "f", "type")));
  EXPECT_EQ(Variable("name"), "README");
  EXPECT_EQ(Variable("type"), "") << "a name without a dot has the empty type";
  // The file is deleted after it was chosen. Its size is asked from the disk when the property is
  // read, so it falls from 5 to 0 without a new dialog.
  std::filesystem::remove(plain);
  ASSERT_TRUE(Run(Get("size", "f", "size")));
  EXPECT_EQ(Variable("size"), "0") << "a file that is gone has size 0";
}

TEST_F(FileReferenceNativesTest, DownloadProposesANameAndKeepsTheSaveInsideTheChosenFolder) {
  // The proposed name is the last part of the address's path without the query, unless a second
  // argument gives one. A given name with a slash, a backslash or a percent sign is refused, and
  // so is an address that leaves no name, such as one ending in a slash. A null proposal means
  // that no dialog may appear.
  const struct {
    std::vector<std::string> args;
    const char* result;
    const char* proposed;
  } kCases[] = {
      {{"\"http://a.test/dir/report.pdf?x=1\""}, "true", "report.pdf"},
      {{"\"http://a.test/dir/report.pdf\"", "\"Annual report.pdf\""}, "true", "Annual report.pdf"},
      {{"\"http://a.test/dir/report.pdf\"", "\"a/b\""}, "false", nullptr},
      {{"\"http://a.test/dir/report.pdf\"", "\"..\\\\up\""}, "false", nullptr},
      {{"\"http://a.test/dir/report.pdf\"", "\"100%\""}, "false", nullptr},
      {{"\"http://a.test/dir/\""}, "false", nullptr},
      {{"\"\""}, "false", nullptr},
  };
  for (const auto& c : kCases) {
    dialogs_->requests.clear();
    ASSERT_TRUE(Run(New("f", "FileReference") + Call("r", "f", "download", c.args)));
    EXPECT_EQ(Variable("r"), c.result) << c.args[0];
    Service();
    ASSERT_EQ(dialogs_->requests.size(), c.proposed != nullptr ? 1u : 0u) << c.args[0];
    if (c.proposed != nullptr) {
      EXPECT_EQ(dialogs_->requests[0].mode, kFileDialogSave);
      // The proposal is passed on as the bare name, with no folder in front of it.
      EXPECT_EQ(dialogs_->requests[0].startPath, c.proposed);
    }
  }
  // A save answer that names a folder, not a file, cancels.
  for (const std::string& answer : {dir_ + "/..", dir_ + "/.", dir_ + "/"}) {
    dialogs_->answers = {{answer}};
    ASSERT_TRUE(Run(New("f", "FileReference") + Call("r", "f", "download", {"\"http://a.test/x.txt\""})));
    EXPECT_EQ(Variable("r"), "true");
    Service();
    EXPECT_EQ(Variable("log"), "onCancel undefined;") << answer;
  }
}

TEST_F(FileReferenceNativesTest, UploadRefusesUnusableAddressesWithAnEvent) {
  const std::string path = MakeFile("a.txt", 3);
  for (const char* url : {"\"\"", "\"ftp://a.test/in\"", "\"file:///tmp/x\""}) {
    // A file is chosen first, so that the refusal comes from the address and not from a missing
    // choice. The script with the upload then empties log to drop the onSelect of that browse.
    dialogs_->answers = {{path}};
    ASSERT_TRUE(Run(New("f", "FileReference") + Call("b", "f", "browse")));
    Service();
    ASSERT_TRUE(Run("Push \"log\", \"\"\nWriteVariable\n" + Call("r", "f", "upload", {url})));
    EXPECT_EQ(Variable("r"), "false") << url;
    // No Service runs after the upload, so onIOError fires during the call itself, before it
    // returns false.
    EXPECT_EQ(Variable("log"), "onIOError undefined;") << url;
  }
}

TEST_F(FileReferenceNativesTest, AListBrowseStartsWithAnEmptyListAndFillsItInOrder) {
  const std::string a = MakeFile("a.txt", 1);
  const std::string b = MakeFile("b.png", 2);
  // The first answer is an empty list, which cancels; the second holds two files.
  dialogs_->answers = {{}, {a, b}};
  // The length is read in the same script as browse, before any dialog: fileList is already an
  // array then, with length 0, and not undefined.
  ASSERT_TRUE(Run(New("list", "FileReferenceList") + Call("r", "list", "browse") +
                  "Push \"n\", \"list\"\nReadVariable\nPush \"fileList\"\nReadMember\nPush \"length\"\nReadMember\nWriteVariable\n"));
  EXPECT_EQ(Variable("r"), "true");
  EXPECT_EQ(Variable("n"), "0");
  Service();
  ASSERT_FALSE(dialogs_->requests.empty());
  EXPECT_TRUE(dialogs_->requests[0].multiple);
  EXPECT_EQ(Variable("log"), "onCancel undefined;");
  ASSERT_TRUE(Run("Push \"log\", \"\"\nWriteVariable\n" + Call("r", "list", "browse")));
  Service();
  // Index 1 has to be b.png with its 2 bytes, which shows that the files keep the order of the
  // dialog's answer and that each entry has the properties of a file reference of its own.
  ASSERT_TRUE(Run("Push \"n\", \"list\"\nReadVariable\nPush \"fileList\"\nReadMember\nPush \"length\"\nReadMember\nWriteVariable\n"
                  "Push \"second\", \"list\"\nReadVariable\nPush \"fileList\"\nReadMember\nPush 1\nReadMember\nPush \"name\"\n"
                  "ReadMember\nWriteVariable\n"
                  "Push \"size\", \"list\"\nReadVariable\nPush \"fileList\"\nReadMember\nPush 1\nReadMember\nPush \"size\"\n"
                  "ReadMember\nWriteVariable\n"));
  EXPECT_EQ(Variable("log"), "onSelect undefined;");
  EXPECT_EQ(Variable("n"), "2");
  EXPECT_EQ(Variable("second"), "b.png");
  EXPECT_EQ(Variable("size"), "2");
}

}  // namespace
}  // namespace vxm::test
