/*
 * Feeds small generated movie files to VxsSource and checks the messages it hands out, its tag
 * index, its seeks and its flags. Bytes come in from a local file, from a memory source that grows
 * during the test, or through OnLoaderData as a loader would deliver them. Reader passes parse
 * tags into a bounded ring and index them, and PopMessage empties the ring, so a test has to pop
 * for the reader to get on. Most tests run the passes on their own thread, which makes every step
 * repeatable; two use the real reader thread. Several run for movie versions 7 and 8, whose seeks
 * differ.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "media/sound/stream_message.h"
#include "media/video/byte_source.h"
#include "media/video/vxs_source.h"
#include "tests/platform/system/environment_scope.h"
#include "tests/platform/system/temp_folder.h"
#include "tools/lib/vxs_writer.h"

namespace vxm {
namespace {

using tools::Bytes;
using tools::VxsTag;
using tools::VxsWriter;

std::string TempPath(const std::string& name) { return test::ProcessTempFolder().File(name); }

UrlString FileUrl(const std::string& path) {
  UrlString url;
  url.kind = kUrlFile;
  url.path.SetText(path.c_str());
  return url;
}

// Nothing is fetched from this address; the tests that use it supply the bytes themselves.
UrlString HttpUrl() {
  UrlString url;
  url.kind = kUrlHttp;
  url.text.SetText("http://example.test/movie.vxs");
  return url;
}

// The marker becomes the second payload byte, which lets a test tell apart tags that have the same
// time.
VxsTag Audio(uint32_t time, uint8_t marker) {
  VxsTag tag;
  tag.type = 8;
  tag.time = time;
  tag.payload = {0x2E, marker, 1, 2, 3};
  return tag;
}

// Video at 0..360 ms every 40 ms with key frames at 0, 160 and 320, audio
// tags between them.
VxsWriter VideoFile() {
  VxsWriter w;
  for (int f = 0; f < 10; ++f) {
    const uint32_t t = uint32_t(f) * 40;
    // The frame kind, 1 for a key frame and 2 for the others, goes into the high four bits of the
    // first payload byte and the 2 after it into the low four.
    w.Add(tools::VxsVideoTag(t, f % 4 == 0 ? 1 : 2, 2, Bytes{uint8_t(f), 9, 9}));
    w.Add(Audio(t + 20, uint8_t(f)));
  }
  return w;
}

// Holds a copy of the payload, so it stays valid after the message has been disposed of.
struct Popped {
  uint8_t type;
  uint32_t time;
  Bytes payload;
};

// Empties the ring and makes room for the reader. A popped message belongs to the caller, so each
// is disposed of once copied.
std::vector<Popped> PopAll(VxsSource& source) {
  std::vector<Popped> out;
  while (StreamMessage* m = source.PopMessage()) {
    out.push_back({m->Type(), m->Timestamp(), Bytes(m->data, m->data + m->Length())});
    StreamMessage::Dispose(m);
  }
  return out;
}

// Runs reader passes until `done` holds (at most `passes`).
template <typename Done>
bool RunUntil(VxsSource& source, Done done, int passes = 2000) {
  // The condition is tested before each pass and once more after the last. It may therefore pop
  // messages itself, and no pass runs after it first holds.
  for (int i = 0; i < passes; ++i) {
    if (done()) return true;
    source.RunReaderPass();
  }
  return done();
}

// Pops everything the reader gives until the end flag shows.
std::vector<Popped> ReadToEnd(VxsSource& source) {
  std::vector<Popped> all;
  // The end flag can show while messages still wait in the ring, so the end counts only when a pop
  // has also come back empty. Popping inside the condition keeps the reader from stopping at a
  // full ring.
  RunUntil(source, [&] {
    std::vector<Popped> got = PopAll(source);
    all.insert(all.end(), got.begin(), got.end());
    return got.empty() && (source.Flags() & kVxsEnd) != 0;
  });
  return all;
}

std::string WriteFile(const std::string& name, const Bytes& bytes) {
  const std::string path = TempPath(name);
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before its path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

TEST(VxsSource, SearchIndexFindsTheLastEntryAtOrBeforeTheTarget) {
  // The fields are position, time and key mark. Times 0 and 80 occur twice, to show which of two
  // equal entries is chosen.
  const VxsIndexEntry entries[] = {{0, 0, 1}, {1, 0, 0}, {2, 40, 0}, {3, 80, 0}, {4, 80, 0}, {5, 120, 1}};
  struct Case {
    int32_t target, expected;
  } cases[] = {{-5, 0}, {0, 0}, {39, 1}, {40, 2}, {79, 2}, {80, 4}, {100, 4}, {119, 4}, {120, 5}, {500, 5}};
  // Target 80 gives entry 4, the later of the two at 80, while 0 and anything below it gives the
  // very first entry. Targets past the last time stay on entry 5.
  for (const Case& c : cases)
    EXPECT_EQ(VxsSource::SearchIndex(entries, 0, 6, c.target), c.expected) << c.target;
  EXPECT_EQ(VxsSource::SearchIndex(entries, 0, 1, 50), 0);
}

TEST(VxsSource, ReadsALocalFileAndIndexesEveryTag) {
  const VxsWriter w = VideoFile();
  const std::string path = WriteFile("video.vxs", w.bytes());
  // With false as the last argument no reader thread runs, and the test makes the passes itself.
  VxsSource source(nullptr, 8, false);
  source.Play(FileUrl(path), true);
  ASSERT_TRUE(RunUntil(source, [&] { return (source.Flags() & kVxsHeaderRead) != 0; }));
  EXPECT_EQ(source.TotalLength(), w.bytes().size());
  EXPECT_EQ(source.BytesLoaded(), w.bytes().size());
  const std::vector<Popped> all = ReadToEnd(source);
  ASSERT_EQ(all.size(), 20u);
  for (size_t i = 0; i < all.size(); ++i) {
    const int f = int(i / 2);
    if (i % 2 == 0) {
      EXPECT_EQ(all[i].type, 9);
      EXPECT_EQ(all[i].time, uint32_t(f) * 40);
      EXPECT_EQ(all[i].payload, (Bytes{uint8_t((f % 4 == 0 ? 1 : 2) << 4 | 2), uint8_t(f), 9, 9}));
    } else {
      EXPECT_EQ(all[i].type, 8);
      EXPECT_EQ(all[i].time, uint32_t(f) * 40 + 20);
    }
  }
  const std::vector<VxsIndexEntry> index = source.IndexSnapshot();
  ASSERT_EQ(index.size(), 20u);
  for (size_t i = 0; i < index.size(); ++i) {
    EXPECT_EQ(index[i].position, w.positions()[i]);
    // Video tags stand at even places and every fourth of them is a key frame, so the marks fall
    // on entries 0, 8 and 16.
    EXPECT_EQ(index[i].key, i % 8 == 0 ? 1u : 0u) << i;
  }
  // TakeFlags returns the flags asked for and clears them, as the next line confirms.
  EXPECT_EQ(source.TakeFlags(kVxsHeaderRead | kVxsEnd), kVxsHeaderRead | kVxsEnd);
  EXPECT_EQ(source.Flags() & (kVxsHeaderRead | kVxsEnd), 0u);
}

TEST(VxsSource, SeeksBetweenKeyFramesLandOnTheNextKeyFrame) {
  const std::string path = WriteFile("seek.vxs", VideoFile().bytes());
  for (int version : {7, 8}) {
    VxsSource source(nullptr, version, false);
    source.Play(FileUrl(path), true);
    // Reading to the end first fills the index, so every seek below can be answered from it.
    ReadToEnd(source);
    struct Case {
      int32_t target;
      uint32_t firstTime;
    } cases[] = {{100, 160}, {200, 320}, {160, 160}, {0, 0}, {10, 0}};
    for (const Case& c : cases) {
      source.Seek(c.target);
      ASSERT_TRUE(RunUntil(source, [&] { return (source.Flags() & kVxsSeekPending) == 0; }));
      std::vector<Popped> after;
      RunUntil(source, [&] {
        for (Popped& p : PopAll(source)) after.push_back(p);
        return !after.empty();
      });
      ASSERT_FALSE(after.empty());
      EXPECT_EQ(after[0].type, 9) << version << " " << c.target;
      EXPECT_EQ(after[0].time, c.firstTime) << version << " " << c.target;
      // Only version 8 and later announce a finished seek. Taking the flag also clears it for the
      // next case.
      EXPECT_EQ(source.TakeFlags(kVxsSeekNotify) != 0, version >= 8);
    }
    // Tags read again after the seeks back are not indexed again.
    ReadToEnd(source);
    EXPECT_EQ(source.IndexSnapshot().size(), 20u);
  }
}

TEST(VxsSource, EqualTimesAroundTheTargetFollowTheMovieVersion) {
  VxsWriter w;
  w.Add(Audio(0, 0)).Add(Audio(40, 1)).Add(Audio(80, 2)).Add(Audio(80, 3)).Add(Audio(120, 4));
  const std::string path = WriteFile("equal.vxs", w.bytes());
  for (int version : {7, 8}) {
    VxsSource source(nullptr, version, false);
    source.Play(FileUrl(path), true);
    ReadToEnd(source);
    // The target lies between 80 and 120, and two tags have the time 80.
    source.Seek(90);
    std::vector<Popped> after;
    RunUntil(source, [&] {
      for (Popped& p : PopAll(source)) after.push_back(p);
      return !after.empty();
    });
    ASSERT_FALSE(after.empty());
    // Version 7 resumes at the later of the two equal tags, marker 3; version 8 goes back to the
    // earlier one, marker 2.
    EXPECT_EQ(after[0].payload[1], version >= 8 ? 2 : 3) << version;
  }
}

TEST(VxsSource, SeeksPastTheEndReportTheLastValidTimeFromVersion8) {
  VxsWriter audioOnly;
  audioOnly.Add(Audio(0, 0)).Add(Audio(40, 1)).Add(Audio(90, 2));
  const struct {
    const char* name;
    Bytes file;
    uint32_t lastValid;
  } files[] = {{"video", VideoFile().bytes(), 320}, {"audio", audioOnly.bytes(), 90}};
  for (const auto& f : files) {
    const std::string path = WriteFile(std::string(f.name) + ".vxs", f.file);
    VxsSource source(nullptr, 8, false);
    source.Play(FileUrl(path), true);
    ReadToEnd(source);
    source.Seek(5000);
    ASSERT_TRUE(RunUntil(source, [&] { return (source.Flags() & kVxsInvalidSeek) != 0; })) << f.name;
    EXPECT_EQ(source.Flags() & kVxsSeekPending, 0u);
    EXPECT_EQ(source.LastValidTime(), f.lastValid) << f.name;
  }
}

// A download that has delivered part of the file: a memory source that the
// test appends to, as the downloading side does.
struct Download {
  Bytes file;
  MemorySource* memory = new MemorySource();
  size_t sent = 0;
  explicit Download(Bytes bytes) : file(std::move(bytes)) { memory->Open(); }
  // Takes the total to have been delivered, not the size of the next piece. It is cut to the
  // file's size, and a total already reached writes nothing.
  void Deliver(size_t upTo) {
    // The seek and the write must share one hold of the lock, or a reader moving the position in
    // between would send the bytes to the wrong place.
    std::lock_guard<std::recursive_mutex> guard(memory->lock);
    memory->Seek(0, kSourceFromEnd);
    upTo = std::min(upTo, file.size());
    if (upTo > sent) memory->Write(file.data() + sent, uint32_t(upTo - sent));
    sent = std::max(sent, upTo);
  }
};

TEST(VxsSource, ProgressiveSeeksBeyondTheDownloadedBytes) {
  const VxsWriter w = VideoFile();
  for (int version : {7, 8}) {
    VxsSource source(nullptr, version, false);
    source.Play(HttpUrl(), true);
    Download download(w.bytes());
    source.SetByteSource(download.memory);
    // Six tags are whole at this point; the seventh has begun but cannot be read yet.
    download.Deliver(w.positions()[6] + 5);  // up to inside the tag at 120 ms
    std::vector<Popped> seen;
    RunUntil(source, [&] {
      for (Popped& p : PopAll(source)) seen.push_back(p);
      return seen.size() == 6;
    });
    ASSERT_EQ(seen.size(), 6u);
    source.Seek(330);
    // Version 8 gives up at once, whereas version 7 keeps the seek pending until the bytes are
    // there.
    if (version >= 8) {
      // The file goes on, but what has arrived cannot reach the target.
      ASSERT_TRUE(RunUntil(source, [&] { return (source.Flags() & kVxsInvalidSeek) != 0; }));
      EXPECT_EQ(source.LastValidTime(), 0u);  // the last key frame indexed
      continue;
    }
    for (int i = 0; i < 50; ++i) source.RunReaderPass();
    EXPECT_NE(source.Flags() & kVxsSeekPending, 0u);  // waiting for the bytes
    download.Deliver(w.bytes().size());
    source.SetTotalLength(uint32_t(w.bytes().size()));
    std::vector<Popped> after;
    RunUntil(source, [&] {
      for (Popped& p : PopAll(source)) after.push_back(p);
      return !after.empty();
    });
    ASSERT_FALSE(after.empty());
    // The last tag at or before 330 is the video tag at 320, and that is a key frame.
    EXPECT_EQ(after[0].time, 320u);
    EXPECT_EQ(after[0].type, 9);
    // The tags skipped by the read-ahead are in the index once each.
    const std::vector<Popped> rest = ReadToEnd(source);
    const std::vector<VxsIndexEntry> index = source.IndexSnapshot();
    // Twenty entries in file order show that the tags passed over by the seek were neither missed
    // nor entered twice.
    ASSERT_EQ(index.size(), 20u);
    for (size_t i = 0; i < index.size(); ++i) EXPECT_EQ(index[i].position, w.positions()[i]) << i;
  }
}

TEST(VxsSource, BadSignatureNeverReadsTheHeader) {
  Bytes file = VideoFile().bytes();
  file[1] = 'Y';
  VxsSource source(nullptr, 8, false);
  source.Play(HttpUrl(), true);
  Download download(file);
  source.SetByteSource(download.memory);
  download.Deliver(file.size());
  for (int i = 0; i < 100; ++i) source.RunReaderPass();
  // A wrong signature raises no flag at all, neither an end nor a missing file; the source just
  // goes on waiting.
  EXPECT_EQ(source.Flags() & (kVxsHeaderRead | kVxsEnd | kVxsNotFound), 0u);
  EXPECT_EQ(source.PopMessage(), nullptr);
  // It kept trying: with the signature mended the header is read.
  {
    std::lock_guard<std::recursive_mutex> guard(download.memory->lock);
    // Puts the right letter over the one byte that was changed, at offset 1.
    download.memory->Seek(1, kSourceFromStart);
    download.memory->Write("X", 1);
  }
  EXPECT_TRUE(RunUntil(source, [&] { return (source.Flags() & kVxsHeaderRead) != 0; }));
}

TEST(VxsSource, MissingFileRaisesNotFound) {
  VxsSource source(nullptr, 8, false);
  source.Play(FileUrl(TempPath("absent.vxs")), true);
  EXPECT_TRUE(RunUntil(source, [&] { return (source.Flags() & kVxsNotFound) != 0; }));
  EXPECT_EQ(source.Flags() & kVxsHeaderRead, 0u);
}

TEST(VxsSource, RingHoldsAtMostThirtyOneMessages) {
  VxsWriter w;
  for (int i = 0; i < 40; ++i) w.Add(Audio(uint32_t(i) * 10, uint8_t(i)));
  // An empty video tag is never a key frame.
  w.Add(VxsTag{9, 400, 0, {}});
  const std::string path = WriteFile("ring.vxs", w.bytes());
  VxsSource source(nullptr, 8, false);
  source.Play(FileUrl(path), true);
  // Nothing is popped during these passes, so the reader stops when the ring is full and the index
  // stops with it.
  for (int i = 0; i < 200; ++i) source.RunReaderPass();
  EXPECT_EQ(source.IndexSnapshot().size(), 31u);
  EXPECT_EQ(PopAll(source).size(), 31u);
  const std::vector<Popped> rest = ReadToEnd(source);
  // The file has 40 audio tags and one video tag: 41 - 31 = 10 are left once the ring has been
  // emptied.
  EXPECT_EQ(rest.size(), 10u);
  const std::vector<VxsIndexEntry> index = source.IndexSnapshot();
  ASSERT_EQ(index.size(), 41u);
  // The empty video tag is the last one, and without a payload byte it has no frame kind to read.
  EXPECT_EQ(index[40].key, 0u);
}

// The real reader thread: a download that grows while the window thread
// pops, then destruction while the reader is busy.
TEST(VxsSource, ReaderThreadFollowsAGrowingDownload) {
  const VxsWriter w = VideoFile();
  // Without the third argument the source starts its own reader thread, so the test makes no
  // passes here.
  VxsSource source(nullptr, 8);
  source.Play(HttpUrl(), false);
  EXPECT_FALSE(source.DiskCache());
  Download download(w.bytes());
  source.SetByteSource(download.memory);
  std::vector<Popped> seen;
  // The limit turns a stuck reader into a failed assertion instead of a test that never ends.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  size_t step = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    // Pieces of 37 bytes do not line up with the tags, so the reader keeps meeting tags that are
    // only partly there.
    download.Deliver(step += 37);
    if (download.sent == w.bytes().size()) source.SetTotalLength(uint32_t(w.bytes().size()));
    for (Popped& p : PopAll(source)) seen.push_back(p);
    // Both conditions are needed, as the last message may be popped before the reader has reported
    // the end.
    if (seen.size() == 20 && (source.Flags() & kVxsEnd)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(seen.size(), 20u);
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].time, uint32_t(i / 2) * 40 + (i % 2) * 20);
}

TEST(VxsSource, DestroyingWhileTheReaderIsBusyIsSafe) {
  VxsWriter w;
  for (int i = 0; i < 300; ++i) w.Add(Audio(uint32_t(i), uint8_t(i)));
  const std::string path = WriteFile("busy.vxs", w.bytes());
  for (int round = 0; round < 20; ++round) {
    VxsSource source(nullptr, 8);
    source.Play(FileUrl(path), true);
    // Odd rounds also leave a seek for the reader to deal with while the source is being
    // destroyed.
    if (round % 2) source.Seek(round * 10);
    // Waits from 0 to 5.7 ms move the destruction to a different point of the reader's work in
    // each round.
    std::this_thread::sleep_for(std::chrono::microseconds(round * 300));
    StreamMessage::Dispose(source.PopMessage());
  }
}


// The files this process holds open that live (or lived) in a folder.
std::vector<std::string> OpenFilesIn(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    // The error code overload is used because an entry may be gone by the time its link is read,
    // and that must not throw.
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    // Linux keeps the old path at the start of the link of a deleted file and adds a mark after
    // it, so comparing the beginning finds such files too. The added slash keeps out folders whose
    // names merely begin alike.
    if (!error && target.rfind(folder + "/", 0) == 0) out.push_back(fd.path().string());
  }
  return out;
}

// The temporary folder of the process, pointed at a fresh folder of the
// test for as long as it lives.
class TempFolderScope {
 public:
  TempFolderScope() : folder_(MadeFolder(TempPath("tmp"))), variable_("TMPDIR", folder_.c_str()) {}
  ~TempFolderScope() { std::filesystem::remove_all(folder_); }
  const std::string& folder() const { return folder_; }
  bool Empty() const { return std::filesystem::is_empty(folder_); }

 private:
  static std::string MadeFolder(const std::string& path) {
    std::filesystem::create_directories(path);
    return path;
  }
  // Must stay declared before variable_, which is built from its text; members are constructed in
  // the order of their declaration.
  std::string folder_;
  test::EnvironmentScope variable_;
};

// Loaded bytes reach the reader through the store the first block opens:
// a private temporary file whose name is gone at once (and which closes
// with the source), or memory when the play asked for it.
TEST(VxsSource, LoadedBytesGoToAPrivateTemporaryFileOrToMemory) {
  const VxsWriter w = VideoFile();
  const Bytes& file = w.bytes();
  // The same load runs once for each kind of store, and both must give the same twenty messages.
  for (bool diskCache : {true, false}) {
    SCOPED_TRACE(diskCache ? "disk cache" : "memory");
    // Lives outside the block that holds the source, so the folder can still be checked after the
    // source is gone.
    TempFolderScope temp;
    {
      VxsSource source(nullptr, 8, false);
      source.Play(HttpUrl(), diskCache);
      size_t sent = 0;
      // The first two calls bring 5 and 100 bytes and the third whatever is left, so tags are
      // split between calls.
      for (size_t step : {size_t(5), size_t(100), file.size()}) {
        const size_t n = std::min(step, file.size() - sent);
        EXPECT_EQ(source.OnLoaderData(file.data() + sent, int32_t(n), int64_t(file.size())), VxsLoadResult::kStored);
        sent += n;
        EXPECT_EQ(source.BytesLoaded(), sent);
      }
      EXPECT_EQ(source.TotalLength(), file.size());
      const std::vector<std::string> held = OpenFilesIn(temp.folder());
      // In both cases the folder shows no name, even while the disk cache has its file open.
      EXPECT_TRUE(temp.Empty());
      if (diskCache) {
        ASSERT_EQ(held.size(), 1u);
        struct stat info {};
        // The descriptor's path leads to the open file itself, so this works although the name has
        // been removed.
        ASSERT_EQ(stat(held[0].c_str(), &info), 0);
        // Only the owner may read and write the file.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_size, off_t(file.size()));
      } else {
        EXPECT_TRUE(held.empty());
      }
      // A call without bytes ends the load. Since bytes came before it, the result is kEnded and
      // not kNotFound.
      EXPECT_EQ(source.OnLoaderData(nullptr, 0, -1), VxsLoadResult::kEnded);
      const std::vector<Popped> all = ReadToEnd(source);
      ASSERT_EQ(all.size(), 20u);
      EXPECT_EQ(all[19].time, 380u);
    }
    // The source has been destroyed by now, and the space of an unnamed file is freed once its
    // last descriptor is closed.
    EXPECT_TRUE(OpenFilesIn(temp.folder()).empty());
    EXPECT_TRUE(temp.Empty());
  }
}

TEST(VxsSource, ALoadWithoutBytesIsNotFoundAndItsEndGivesTheLength) {
  VxsSource source(nullptr, 8, false);
  source.Play(HttpUrl(), true);
  // The same closing call with nothing received before it counts as a missing file, and the length
  // stays unknown.
  EXPECT_EQ(source.OnLoaderData(nullptr, 0, -1), VxsLoadResult::kNotFound);
  EXPECT_EQ(source.TotalLength(), kVxsUnknownLength);
  // Without an announced total the length is known at the end; a total
  // announced too high gives way to what came.
  const VxsWriter w = VideoFile();
  const Bytes& file = w.bytes();
  // -1 stands for a total that was not announced; the other case claims three times the real size.
  for (int64_t announced : {int64_t(-1), int64_t(file.size()) * 3}) {
    VxsSource other(nullptr, 8, false);
    other.Play(HttpUrl(), false);
    ASSERT_EQ(other.OnLoaderData(file.data(), int32_t(file.size()), announced), VxsLoadResult::kStored);
    EXPECT_EQ(other.TotalLength(), announced < 0 ? kVxsUnknownLength : uint32_t(announced));
    // A count of -1 ends the load just as 0 does. From here on the length is what really arrived,
    // even though this call repeats the wrong total.
    EXPECT_EQ(other.OnLoaderData(nullptr, -1, announced), VxsLoadResult::kEnded);
    EXPECT_EQ(other.TotalLength(), file.size());
    EXPECT_EQ(ReadToEnd(other).size(), 20u);
  }
}

// A whole file whose tag claims more bytes than follow it ends there: the
// tags before it play and the end is reported once.
TEST(VxsSource, ATagRunningPastTheEndOfAWholeFileEndsIt) {
  const VxsWriter w = VideoFile();
  Bytes file = w.bytes();
  const uint32_t at = w.positions()[7];
  // These three bytes are the tag's 24-bit payload size, which becomes 16777215, far more than the
  // file holds.
  file[at + 1] = file[at + 2] = file[at + 3] = 0xFF;
  VxsSource source(nullptr, 8, false);
  source.Play(HttpUrl(), false);
  ASSERT_EQ(source.OnLoaderData(file.data(), int32_t(file.size()), int64_t(file.size())), VxsLoadResult::kStored);
  const std::vector<Popped> all = ReadToEnd(source);
  // Tags 0 to 6 come before the damaged one; it and everything after it is lost.
  EXPECT_EQ(all.size(), 7u);
  EXPECT_EQ(source.TakeFlags(kVxsEnd), uint32_t{kVxsEnd});
  for (int i = 0; i < 20; ++i) source.RunReaderPass();
  // Taking the flag cleared it, and twenty more passes at the same spot must not raise it again.
  EXPECT_EQ(source.Flags() & kVxsEnd, 0u);
  EXPECT_EQ(source.PopMessage(), nullptr);
  // Before the file is whole the same tag only waits.
  VxsSource early(nullptr, 8, false);
  early.Play(HttpUrl(), false);
  // Ends shortly after the start of the oversized tag while announcing the full size, so the load
  // still counts as running.
  ASSERT_EQ(early.OnLoaderData(file.data(), int32_t(at + 20), int64_t(file.size())), VxsLoadResult::kStored);
  // Popping before each pass keeps the ring from filling, so the reader stops at the oversized tag
  // and not for want of room.
  for (int i = 0; i < 50; ++i) StreamMessage::Dispose(early.PopMessage()), early.RunReaderPass();
  EXPECT_EQ(early.Flags() & kVxsEnd, 0u);
}

}  // namespace
}  // namespace vxm
