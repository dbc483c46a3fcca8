/*
 * Checks that a movie can use characters that another movie exports, with a player that serves the
 * library from memory. A test fills in the library bytes first and then loads an importing movie,
 * whose import tag asks the player for the URL and gets a level number back. The importer finds
 * its characters through the movie on that level. While the library's bytes are missing, the
 * importer's frame stops and has to be tried again after they arrive.
 */
#include <cstring>
#include <string>

#include "core/memory/mem_alloc.h"

#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "tests/player/timeline/timeline_fixture.h"

namespace vxm::test {
namespace {

using tools::EncodeExports;
using tools::EncodeFrameActions;
using tools::EncodeImports;
using tools::EncodeImports2;

// Loads import libraries from a table of prepared files into level 5.
class LibraryPlayer : public PlayerCore {
 public:
  using PlayerCore::PlayerCore;
  // Answers with the level that holds the library, or -1 when no library is set or the URL
  // differs. The request is counted before that check, so refused ones count too.
  int LoadImportLibrary(const char* url, Sprite*) override {
    ++loads;
    if (library.empty() || url != libraryUrl) return -1;
    auto* s = new (collector()) Sprite(this);
    // URL, exportsOnly and level are all set before the first byte is pushed, because that push
    // may already deliver the whole movie.
    s->url = StrDupText(url);
    s->exportsOnly = true;
    SetLevel(5, s);
    // Without this push the level exists but its movie has no bytes, which gives a test an import
    // that has to wait.
    if (completeAtOnce) s->PushMovieBytes(library.data(), library.size());
    return 5;
  }
  static char* StrDupText(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemAlloc(n));
    std::memcpy(copy, text, n);
    return copy;
  }
  Bytes library;
  std::string libraryUrl = "lib.vxm";
  bool completeAtOnce = true;
  int loads = 0;
};

class ImportTest : public TimelineTest {
 protected:
  void SetUp() override {
    // The player is created here so that it is a LibraryPlayer. Both player_ and lib_ point to
    // that one object; lib_ gives access to the library settings.
    gc_ = new GarbageCollector();
    lib_ = new LibraryPlayer(gc_);
    player_ = lib_;
    ASSERT_TRUE(player_->InitCore());
  }
  // A library of the version exporting shape 1 as "Box" with init actions for sprite 2.
  Bytes Library(int version) {
    MovieBuilder b(version);
    b.tags().Tag(Shape(1)).Tag(tools::EncodeSprite(2, tools::TagStream().FrameEnd()));
    b.tags().Tag(EncodeExports({{1, "Box"}, {2, "Clip"}}));
    b.tags().Tag(tools::EncodeInitActions(2, {0x96, 0x42, 0x00})).FrameEnd();
    return b.Build();
  }
  LibraryPlayer* lib_ = nullptr;
};

TEST_F(ImportTest, PlaceholdersResolveToTheSourcesExports) {
  lib_->library = Library(7);
  MovieBuilder b(7);
  // Id 10 asks for "box" although the export is "Box", id 3 clashes with the shape defined just
  // before, and id 11 has no match in the library. The results are the source's own character, the
  // local shape and null.
  b.tags().Tag(Shape(3)).Tag(EncodeImports("lib.vxm", {{10, "box"}, {3, "Box"}, {11, "Missing"}}));
  b.tags().Tag(Place(10, 1)).FrameEnd();
  Sprite* s = Start(b.Build());
  Sprite* source = player_->level(5);
  ASSERT_NE(source, nullptr);
  Character* box = source->FindCharacter(1);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(s->FindCharacter(10), box);
  EXPECT_EQ(s->FindCharacter(3)->movie, s);  // an id already defined is not imported
  EXPECT_EQ(s->FindCharacter(11), nullptr);
  EXPECT_EQ(s->FindExport("BOX")->kind, kCharImport);
  EXPECT_EQ(At(s->displayObject, 1)->character, box);
  EXPECT_EQ(s->importSource, -1);
  // The source's init actions were queued once.
  EXPECT_EQ(QueueLength(kQueueInitialize), 1);
}

TEST_F(ImportTest, Version5ImporterGetsNothingFromAVersion6Source) {
  lib_->library = Library(6);
  MovieBuilder b(5);
  b.tags().Tag(EncodeImports("lib.vxm", {{10, "Box"}})).Tag(Place(10, 1)).FrameEnd();
  Sprite* s = Start(b.Build());
  // The import yields nothing but still ends: depth 1 stays empty and importSource is back at -1,
  // so the movie is not left waiting.
  EXPECT_EQ(s->FindCharacter(10), nullptr);
  EXPECT_TRUE(Depths(s->displayObject).empty());
  EXPECT_EQ(s->importSource, -1);
}

TEST_F(ImportTest, TwoImportsOfOneSourceQueueInitActionsOnce) {
  lib_->library = Library(7);
  MovieBuilder b(7);
  b.tags().Tag(EncodeImports("lib.vxm", {{10, "Box"}})).Tag(EncodeImports("lib.vxm", {{12, "Clip"}})).FrameEnd();
  Sprite* s = Start(b.Build());
  EXPECT_NE(s->FindCharacter(10), nullptr);
  EXPECT_NE(s->FindCharacter(12), nullptr);
  // The second tag uses the library that is already on its level, so the player is asked once and
  // sprite 2's init actions are not queued again.
  EXPECT_EQ(lib_->loads, 1);
  EXPECT_EQ(QueueLength(kQueueInitialize), 1);
}

TEST_F(ImportTest, Import1IgnoredFromVersion8AndImport2WithoutLoadWaitsForNothing) {
  lib_->library = Library(8);
  MovieBuilder b(8);
  // The last argument 0 makes the second tag ask for no load. No movie with that URL is present,
  // so id 12 stays unresolved and the frame still completes.
  b.tags().Tag(EncodeImports("lib.vxm", {{10, "Box"}})).Tag(EncodeImports2("lib.vxm", {{12, "Box"}}, 0)).FrameEnd();
  Sprite* s = Start(b.Build());
  EXPECT_EQ(lib_->loads, 0);
  EXPECT_EQ(s->FindCharacter(10), nullptr);
  EXPECT_EQ(s->FindCharacter(12), nullptr);
  EXPECT_EQ(s->currentFrame, 0);
}

TEST_F(ImportTest, WaitingImportHoldsQueuedActions) {
  lib_->library = Library(7);
  lib_->completeAtOnce = false;
  MovieBuilder b(7);
  // The action tag stands before the import in the same frame, so it has already been passed when
  // the import stops the frame.
  b.tags().Tag(EncodeFrameActions({0x96, 0x01, 0x00})).Tag(EncodeImports("lib.vxm", {{10, "Box"}}));
  b.tags().Tag(Place(10, 1)).FrameEnd();
  Sprite* s = Load(b.Build());
  EXPECT_EQ(s->GotoFrame(0, false), kTagWait);
  EXPECT_EQ(QueueLength(kQueueFrame), 0);  // held back while the import waits
  EXPECT_EQ(s->currentFrame, -1);
  Sprite* source = player_->level(5);
  ASSERT_NE(source, nullptr);
  source->PushMovieBytes(lib_->library.data(), lib_->library.size());
  // The retry completes the frame. A queue length of 1 rather than 2 shows that the stopped
  // attempt left no second copy of the actions.
  EXPECT_EQ(s->GotoFrame(0, false), 0);
  EXPECT_EQ(QueueLength(kQueueFrame), 1);
  EXPECT_NE(At(s->displayObject, 1), nullptr);
}

TEST_F(ImportTest, ImportCycleEndsWithoutCharacters) {
  // This movie imports from a library that imports from it again.
  MovieBuilder libBuilder(7);
  libBuilder.tags().Tag(EncodeImports("main.vxm", {{20, "X"}})).FrameEnd();
  lib_->library = libBuilder.Build();
  MovieBuilder b(7);
  b.tags().Tag(EncodeImports("lib.vxm", {{10, "Box"}})).FrameEnd();
  Sprite* s = Load(b.Build());
  // With this URL set, the library's import of main.vxm can match a movie that is already loaded;
  // LoadImportLibrary itself answers -1 for that name.
  s->url = LibraryPlayer::StrDupText("main.vxm");
  // A fixed number of rounds lets both movies retry their imports without the test looping for as
  // long as they wait on each other.
  for (int i = 0; i < 3; ++i) s->GotoFrame(0, false);
  ASSERT_NE(player_->level(5), nullptr);
  for (int i = 0; i < 3; ++i) player_->level(5)->GotoFrame(0, false);
  EXPECT_EQ(s->FindCharacter(10), nullptr);
  EXPECT_EQ(player_->level(5)->FindCharacter(20), nullptr);
}

}  // namespace
}  // namespace vxm::test
