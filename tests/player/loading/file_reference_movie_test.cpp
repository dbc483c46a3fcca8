// FileReference and FileReferenceList as movies use them, played by vxm-run
// on the wall clock: the dialogs answered by the event script, uploads to
// and downloads from a loopback HTTP server this test starts, and every
// event the listener hears traced in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "net/multipart_body.h"
#include "platform/window/file_chooser.h"
#include "tests/net/test_http_server.h"
#include "tests/tools/script_movie.h"
#include "tests/tools/run_in_process.h"

namespace vxm::test {
namespace {

// Goes inside the handlers of final events, so a run ends soon after its outcome is known instead
// of playing out the 900 frames that Play allows.
const char kQuit[] = "  Push \"VXCommand:quit\", \"\"\n  OpenUrlFromStack 0\n";

// OBJECT = new vexil.net.CLASS(), and the listener l = {} added to it.
std::string NewWithListener(const std::string& object, const std::string& cls) {
  // The variable name is pushed first and waits at the bottom of the stack until WriteVariable
  // takes it together with the new object. The 0 above it is the constructor's argument count. The
  // listener is the global l, so a script has one listener, and On must come after this piece
  // because it writes its handlers onto l.
  return "Push \"" + object + "\", 0, \"vexil\"\nReadVariable\nPush \"net\"\nReadMember\nPush \"" + cls +
         "\"\nConstructMember\nWriteVariable\nPush \"l\", 0\nMakeObject\nWriteVariable\n"
         "Push \"l\"\nReadVariable\nPush 1, \"" + object + "\"\nReadVariable\nPush \"addListener\"\nCallMember\nDrop\n";
}

// l.EVENT = function (fr, a, b) { trace(EVENT + " " + a + " " + b); THEN }
std::string On(const std::string& event, const std::string& then = "") {
  // The event is traced before THEN runs, so its line precedes whatever THEN traces. Arguments the
  // event does not pass come out as "undefined", which is why an event with only fr reads "onOpen
  // undefined undefined" in the expected lists.
  return "Push \"l\"\nReadVariable\nPush \"" + event + "\"\nfunction (fr, a, b)\n  Push \"" + event +
         " \"\n  Push \"a\"\n  ReadVariable\n  Add\n  Push \" \"\n  Add\n  Push \"b\"\n  ReadVariable\n  Add\n"
         "  Trace\n" + then + "end\nWriteMember\n";
}

// trace(LABEL + " " + OBJECT.METHOD(ARGS)), the arguments as pushes in order.
std::string CallTraced(const std::string& label, const std::string& object, const std::string& method,
                       const std::vector<std::string>& args = {}) {
  // The label is pushed before the call and stays under the result until Add joins the two, and
  // the trace comes after the call returns. An event fired inside the call is therefore traced
  // ahead of the call's own line.
  std::string push = "Push \"" + label + " \"\n";
  push += "Push ";
  // Arguments go on in reverse so that the first one ends up nearest the count: a URL and "a/b"
  // are pushed as "a/b", URL, 2, object. Each entry is inserted as it stands, so string arguments
  // must arrive already quoted.
  for (auto it = args.rbegin(); it != args.rend(); ++it) push += *it + ", ";
  push += std::to_string(args.size()) + ", \"" + object + "\"\nReadVariable\nPush \"" + method +
          "\"\nCallMember\nAdd\nTrace\n";
  return push;
}

// trace(LABEL + " " + OBJECT.PROPERTY)
std::string TraceMember(const std::string& object, const std::string& property) {
  return "Push \"" + property + " \"\nPush \"" + object + "\"\nReadVariable\nPush \"" + property +
         "\"\nReadMember\nAdd\nTrace\n";
}

// Adds no escapes, so the text must not contain a double quote itself.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Folds a run of neighbouring progress lines into one bare "onProgress", since their number
// depends on how the data is split up. For example "onOpen", "onProgress 10 20", "onProgress 20
// 20", "onComplete" becomes three entries, and lastProgress gets "onProgress 20 20". When there is
// no progress line, lastProgress is left untouched.
std::vector<std::string> WithoutProgress(const std::vector<std::string>& lines, std::string* lastProgress) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (line.rfind("onProgress ", 0) == 0) {
      *lastProgress = line;
      // Only the previous entry is looked at, so progress on both sides of another event still
      // yields two entries and the interleaving stays visible.
      if (!out.empty() && out.back() == "onProgress") continue;
      out.push_back("onProgress");
    } else {
      out.push_back(line);
    }
  }
  return out;
}

// A file that cannot be opened reads as an empty string, so a missing file fails a comparison with
// non-empty contents.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FileReferenceMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start(false));
    // Cleared here and again in TearDown, so that a dialog answer left over by one test cannot
    // serve the next.
    ClearScriptedFileChoices();
    dir_ = (std::filesystem::temp_directory_path() / ("vxm-fr-" + std::to_string(std::random_device()()))).string();
    std::filesystem::create_directory(dir_);
    Policy("*");
    server_.Route("/upload", [](const TestHttpRequest&, TestHttpConnection& c) { c.Send(TestHttpServer::Answer(200, "ok")); });
    server_.Route("/drop", [](const TestHttpRequest&, TestHttpConnection&) {});  // closes without an answer
    server_.Route("/fail", [](const TestHttpRequest&, TestHttpConnection& c) { c.Send(TestHttpServer::Answer(500, "no")); });
    download_.assign(70000, 'x');
    // Steps of 7 through 26 letters visit the whole alphabet before repeating: a, h, o, v, c and
    // so on. A dropped or shifted piece therefore changes the comparison unless the shift is a
    // multiple of 26.
    for (size_t i = 0; i < download_.size(); ++i) download_[i] = char('a' + (i * 7) % 26);
    server_.Route("/files/report.pdf", [this](const TestHttpRequest&, TestHttpConnection& c) {
      c.Send(TestHttpServer::Answer(200, download_));
    });
    // Half the answer, then a wait the movie's cancel ends.
    server_.Route("/slow.bin", [this](const TestHttpRequest&, TestHttpConnection& c) {
      // The header promises all 70000 bytes but only 1000 follow, so the download has opened and
      // cannot complete while the handler waits.
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(download_.size()) + "\r\n\r\n" +
             download_.substr(0, 1000));
      // Waits about two seconds at most, and checks Stopping every 10 ms so that stopping the
      // server need not sit out the full wait.
      for (int i = 0; i < 200 && !c.Stopping(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
  }
  void TearDown() override {
    ClearScriptedFileChoices();
    server_.Stop();
    std::filesystem::remove_all(dir_);
  }
  // The server's policy file lets movies of `domain` read from it.
  void Policy(const std::string& domain) {
    // The domain is captured by value because the handler runs long after this call has returned.
    // A test may call Policy again to replace the "*" that SetUp installs.
    server_.Route("/crossdomain.xml", [domain](const TestHttpRequest&, TestHttpConnection& c) {
      c.Send(TestHttpServer::Answer(
          200, "<cross-domain-policy><allow-access-from domain=\"" + domain + "\"/></cross-domain-policy>",
          "Content-Type: text/x-cross-domain-policy\r\n"));
    });
  }
  std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(server_.port()) + path; }
  std::string MakeFile(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // path is handed out.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Plays the script with the event script; the trace lines.
  std::vector<std::string> Play(const std::string& script, const std::string& events, std::string* out = nullptr,
                                uint32_t attributes = tools::kMovieUsesNetwork, bool wallClock = true) {
    const std::string movie = tools::WriteMovie("fileref.vxm", tools::ScriptThenStopMovie(script, 8, attributes));
    const std::string eventsPath = dir_ + "/events.txt";
    // Must be written and closed before the tool runs, since the tool gets only the path. The file
    // sits in dir_ and goes away with it.
    std::ofstream(eventsPath) << events;
    std::vector<std::string> args = {"--frames", "900", "--trace", "--events", eventsPath, movie};
    // Without this flag the run uses the virtual clock.
    if (wallClock) args.insert(args.begin(), "--realtime");
    tools::RunResult r = tools::RunTool(args);
    EXPECT_EQ(r.code, 0) << r.err;
    std::remove(movie.c_str());
    if (out != nullptr) *out = r.out;
    return tools::TraceLines(r.out);
  }

  TestHttpServer server_;
  std::string dir_;
  std::string download_;
};

TEST_F(FileReferenceMovieTest, BrowseThenUploadSendsTheFileAndReportsEveryStep) {
  std::string bytes(5000, '\0');
  // The low byte of the index cycles through all 256 values, including zero and both line break
  // characters, so an upload that treats the file as text or stops at a zero would not match.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i & 0xFF);
  const std::string path = MakeFile("photo_one.jpg", bytes);
  // The handlers are in place before the three calls at the end. Those calls run in one go: upload
  // is refused while no file is chosen, the first browse is accepted, and the second is refused
  // while the first is still pending. The real upload starts inside onSelect, where the file is
  // known.
  const std::string script = NewWithListener("f", "FileReference") +
                             On("onSelect", TraceMember("fr", "name") + TraceMember("fr", "size") +
                                                TraceMember("fr", "type") + TraceMember("fr", "creator") +
                                                CallTraced("upload", "fr", "upload", {Quoted(Url("/upload"))})) +
                             On("onOpen") + On("onProgress") + On("onComplete", kQuit) + On("onHTTPError", kQuit) +
                             On("onIOError", kQuit) + On("onCancel", kQuit) +
                             CallTraced("upload before browse", "f", "upload", {Quoted(Url("/upload"))}) +
                             CallTraced("browse", "f", "browse") + CallTraced("browse again", "f", "browse");
  std::string out;
  std::string progress;
  // One dialog answer is enough because the refused second browse opens no dialog.
  const auto lines = WithoutProgress(Play(script, "dialog " + path + "\n", &out), &progress);
  EXPECT_EQ(lines, (std::vector<std::string>{"upload before browse false", "browse true", "browse again false",
                                             "onSelect undefined undefined", "name photo_one.jpg", "size 5000",
                                             "type .jpg", "creator undefined", "upload true",
                                             "onOpen undefined undefined", "onProgress",
                                             "onComplete undefined undefined"}))
      << out;
  // Progress counts the 5000 bytes of the file, not the multipart body, which is longer because of
  // its boundaries and headers.
  EXPECT_EQ(progress, "onProgress 5000 5000");
  EXPECT_NE(out.find("dialog: open"), std::string::npos) << out;
  const auto requests = server_.Requests();
  const TestHttpRequest* upload = nullptr;
  // The pointer refers into the local requests vector, which has to stay alive and unchanged while
  // upload is used.
  for (const auto& r : requests) {
    if (r.path == "/upload") upload = &r;
  }
  ASSERT_NE(upload, nullptr);
  EXPECT_EQ(server_.CountRequests("/upload"), 1);
  const std::string type = upload->Header("content-type");
  // Skips the 9 characters of "boundary=" and takes the rest of the header, so this relies on the
  // boundary being the last parameter.
  const std::string boundary = type.substr(type.find("boundary=") + 9);
  ASSERT_EQ(boundary.size(), 40u) << type;
  // The boundary differs from run to run, so the expected body is built around the one from the
  // header and compared byte for byte. Part order and the number of line breaks count too: the
  // file name, then the file data, then the Upload field, with nothing after the last boundary.
  EXPECT_EQ(upload->body,
            "--" + boundary + "\r\nContent-Disposition: form-data; name=\"Filename\"\r\n\r\nphoto_one.jpg\r\n--" +
                boundary + "\r\nContent-Disposition: form-data; name=\"Filedata\"; filename=\"photo_one.jpg\"\r\n"
                "Content-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"Upload\"\r\nSubmit Query\r\n--" + boundary);
}

TEST_F(FileReferenceMovieTest, ServerErrorsBrokenConnectionsAndTheSandboxReachTheirEvents) {
  const std::string path = MakeFile("a.txt", "hello");
  const std::string opened = "onOpen undefined undefined";
  // The first two cases fail during the exchange: the call has already returned true and onOpen
  // has fired. The last two are refused within the call, so there is no onOpen and the error line
  // stands before "upload false".
  const struct {
    std::string url;
    uint32_t attributes;
    std::vector<std::string> after;  // the lines after onSelect
  } kCases[] = {
      {Url("/fail"), tools::kMovieUsesNetwork, {"upload true", opened, "onHTTPError 500 undefined"}},
      {Url("/drop"), tools::kMovieUsesNetwork, {"upload true", opened, "onIOError undefined undefined"}},
      // A movie that may read local files reaches no network address: the
      // event fires inside the call.
      {Url("/upload"), 0, {"onSecurityError securitySandboxError undefined", "upload false"}},
      {"mailto:someone@example.com", tools::kMovieUsesNetwork, {"onIOError undefined undefined", "upload false"}},
  };
  for (const auto& c : kCases) {
    const std::string script =
        NewWithListener("f", "FileReference") + On("onSelect", CallTraced("upload", "fr", "upload", {Quoted(c.url)})) +
        On("onOpen") + On("onComplete", kQuit) + On("onHTTPError", kQuit) + On("onIOError", kQuit) +
        On("onSecurityError", kQuit) + CallTraced("browse", "f", "browse");
    std::string out;
    std::string progress;
    const auto lines = WithoutProgress(Play(script, "dialog " + path + "\n", &out, c.attributes), &progress);
    // The iterators below step two lines in, which needs at least two lines, so a shorter trace
    // stops the test here.
    ASSERT_GE(lines.size(), 2u) << out;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2),
              (std::vector<std::string>{"browse true", "onSelect undefined undefined"}));
    std::vector<std::string> after(lines.begin() + 2, lines.end());
    after.erase(std::remove(after.begin(), after.end(), "onProgress"), after.end());
    EXPECT_EQ(after, c.after) << c.url << "\n" << out;
  }
  // The route exists and would answer, so a count of zero shows that the sandboxed movie was
  // stopped before any upload request went out.
  EXPECT_EQ(server_.CountRequests("/upload"), 0);
}

TEST_F(FileReferenceMovieTest, ADownloadGoesIntoTheChosenFileUnderTheProposedName) {
  const std::string destination = dir_ + "/saved-report.pdf";
  // A proposed name with a slash is refused and uses up no dialog answer, so the single answer
  // goes to the second call. That one passes no name, and the proposal comes from the URL's last
  // path segment without the query: "/files/report.pdf?x=1" gives "report.pdf". Once the dialog is
  // answered, name holds the chosen file's name instead.
  const std::string script = NewWithListener("f", "FileReference") + On("onSelect", TraceMember("fr", "name")) +
                             On("onOpen") + On("onProgress") + On("onComplete", kQuit) + On("onIOError", kQuit) +
                             On("onCancel", kQuit) +
                             CallTraced("bad name", "f", "download", {Quoted(Url("/files/report.pdf")), "\"a/b\""}) +
                             CallTraced("download", "f", "download", {Quoted(Url("/files/report.pdf?x=1"))});
  std::string out;
  std::string progress;
  const auto lines = WithoutProgress(Play(script, "dialog " + destination + "\n", &out), &progress);
  EXPECT_EQ(lines, (std::vector<std::string>{"bad name false", "download true", "onSelect undefined undefined",
                                             "name saved-report.pdf", "onOpen undefined undefined", "onProgress",
                                             "onComplete undefined undefined"}))
      << out;
  EXPECT_EQ(progress, "onProgress 70000 70000");
  EXPECT_NE(out.find("dialog: save"), std::string::npos) << out;
  EXPECT_NE(out.find("name=report.pdf"), std::string::npos) << "the proposed name: " << out;
  // Compared inside EXPECT_TRUE so that a failure does not print two strings of 70000 bytes.
  EXPECT_TRUE(ReadFile(destination) == download_) << "the saved file holds the answer's bytes";
}

// The download is fetched only once the host's policy allows the movie to
// read from it: a host that grants nobody never sees the request. On the
// virtual clock the run waits for the policy and then for the download.
TEST_F(FileReferenceMovieTest, ADownloadWaitsForTheHostsPolicy) {
  // fetches serves twice: as the number of requests the server should see in this run, and, when
  // it is 1, as the sign that the destination file should exist.
  const struct {
    const char* policy;
    bool wallClock;
    std::string last;
    int fetches;
  } kCases[] = {
      {"other.example", true, "onSecurityError securitySandboxError undefined", 0},
      {"other.example", false, "onSecurityError securitySandboxError undefined", 0},
      {"*", false, "onComplete undefined undefined", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.policy) + (c.wallClock ? " on the wall clock" : " on the virtual clock"));
    Policy(c.policy);
    const std::string destination = dir_ + "/report.pdf";
    // The server's count carries on across the cases, so only the difference belongs to this run.
    const int before = server_.CountRequests("/files/report.pdf");
    const std::string script = NewWithListener("f", "FileReference") + On("onSelect") + On("onOpen") +
                               On("onComplete", kQuit) + On("onIOError", kQuit) + On("onSecurityError", kQuit) +
                               CallTraced("download", "f", "download", {Quoted(Url("/files/report.pdf"))});
    std::string out;
    std::string progress;
    auto lines = WithoutProgress(Play(script, "dialog " + destination + "\n", &out, tools::kMovieUsesNetwork, c.wallClock),
                                 &progress);
    lines.erase(std::remove(lines.begin(), lines.end(), "onProgress"), lines.end());
    // Dropping onOpen leaves one expected list shape for refused and granted downloads, so this
    // test makes no statement about whether onOpen fires.
    lines.erase(std::remove(lines.begin(), lines.end(), "onOpen undefined undefined"), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"download true", "onSelect undefined undefined", c.last})) << out;
    EXPECT_EQ(server_.CountRequests("/files/report.pdf") - before, c.fetches);
    EXPECT_EQ(std::filesystem::exists(destination), c.fetches == 1);
    // Removed so that the next case's existence check cannot be satisfied by this case's file.
    std::filesystem::remove(destination);
  }
}

TEST_F(FileReferenceMovieTest, CancelInTheMiddleOfADownloadEndsItWithoutAFile) {
  const std::string destination = dir_ + "/slow.bin";
  // On open: cancel, then quit a few frames later (an interval).
  const std::string cancelThenQuit = CallTraced("cancel", "fr", "cancel") +
                                     "  Push \"q\", 300\n  function ()\n" + kQuit + "  end\n  Push 2, \"setInterval\"\n"
                                     "  CallNamed\n  WriteVariable\n";
  // The quit is put off by an interval of 300 ms, and the movie plays on meanwhile, so a late
  // onComplete or onIOError after the cancel would still be traced and break the expected list.
  // Neither of those handlers quits. The interval's arguments are pushed last first: 300, the
  // function, then the count 2.
  const std::string script = NewWithListener("f", "FileReference") + On("onOpen", cancelThenQuit) +
                             On("onComplete") + On("onIOError") + On("onSelect") +
                             CallTraced("download", "f", "download", {Quoted(Url("/slow.bin"))});
  std::string out;
  std::string progress;
  const auto lines = WithoutProgress(Play(script, "dialog " + destination + "\n", &out), &progress);
  EXPECT_EQ(lines, (std::vector<std::string>{"download true", "onSelect undefined undefined",
                                             "onOpen undefined undefined", "cancel undefined"}))
      << out;
  // Checks both names because an unfinished download could leave its data under the .part name as
  // well as at the destination.
  EXPECT_FALSE(std::filesystem::exists(destination));
  EXPECT_FALSE(std::filesystem::exists(destination + ".part"));
}

TEST_F(FileReferenceMovieTest, ACancelledDialogAndAListOfSeveralFiles) {
  const std::string a = MakeFile("one.txt", "1");
  const std::string b = MakeFile("two.gif", "22");
  // Traces the list's length, then the first file's name joined directly to the second file's
  // size. With one.txt and the two-byte two.gif the second line reads "names one.txt2".
  const std::string listNames = "  Push \"count \"\n  Push \"fr\"\n  ReadVariable\n  Push \"fileList\"\n  ReadMember\n"
                                "  Push \"length\"\n  ReadMember\n  Add\n  Trace\n"
                                "  Push \"names \"\n  Push \"fr\"\n  ReadVariable\n  Push \"fileList\"\n  ReadMember\n"
                                "  Push 0\n  ReadMember\n  Push \"name\"\n  ReadMember\n  Add\n"
                                "  Push \"fr\"\n  ReadVariable\n  Push \"fileList\"\n  ReadMember\n"
                                "  Push 1\n  ReadMember\n  Push \"size\"\n  ReadMember\n  Add\n  Trace\n";
  // The first browse is cancelled; its onCancel browses again, answered with two files.
  const std::string script =
      NewWithListener("list", "FileReferenceList") +
      On("onCancel", "  Push \"still \"\n  Push \"fr\"\n  ReadVariable\n  Push \"fileList\"\n  ReadMember\n"
                                "  Push \"length\"\n  ReadMember\n  Add\n  Trace\n" +
                                    CallTraced("again", "fr", "browse")) +
      On("onSelect", listNames + kQuit) +
      CallTraced("browse", "list", "browse", {"\"not an array\""}) + CallTraced("browse", "list", "browse");
  std::string out;
  // Answers are used in order. The browse with a string argument returns false and takes none, the
  // next browse gets the cancel, and the browse made from onCancel gets the two files, separated
  // by a space.
  const auto lines = Play(script, "dialog cancel\ndialog " + a + " " + b + "\n", &out);
  // "still 0" shows that a cancelled dialog leaves an empty fileList rather than an undefined one,
  // and "again true" that browsing is allowed again from inside onCancel.
  EXPECT_EQ(lines, (std::vector<std::string>{"browse false", "browse true", "onCancel undefined undefined",
                                             "still 0", "again true",
                                             "onSelect undefined undefined", "count 2", "names one.txt2"}))
      << out;
  EXPECT_NE(out.find("dialog: open multiple"), std::string::npos) << out;
}

}  // namespace
}  // namespace vxm::test
