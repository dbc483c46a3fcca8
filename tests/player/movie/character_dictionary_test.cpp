/*
 * Checks how a movie finds its characters by id, fonts by name and style, and exports by name, and
 * how long a character lives once a tag frees it. The fixture loads an empty version 6 movie into
 * movie_, and Define adds characters to it without any tags. Other tests load movies of their own
 * to cover imports, frame sizes and freeing. The rest covers tag stream measuring, the growth and
 * bounds of PtrVector, and a WeakHandle that outlives its sprite.
 */
#include <cstring>

#include "core/base/hash_table.h"
#include "core/memory/mem_alloc.h"
#include "player/movie/character.h"
#include "player/ptr_vector.h"
#include "tests/player/timeline/timeline_fixture.h"

namespace vxm::test {
namespace {

class DictionaryTest : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    MovieBuilder b(6);
    movie_ = Load(b.Build());
    ASSERT_TRUE(movie_->headerRead);
  }
  // Returns null when the id is already taken, and then leaves the existing character's kind
  // alone.
  Character* Define(uint16_t id, uint8_t kind) {
    Character* c = movie_->DefineCharacter(id);
    if (c != nullptr) c->kind = kind;
    return c;
  }
  Sprite* movie_ = nullptr;
};

TEST_F(DictionaryTest, IdsSharingABucketAreBothFound) {
  Character* a = Define(5, kCharShape);
  // The ids lie 128 apart (5, 133, 261), so they share a bucket and only comparing the whole id
  // separates them. 261 was never defined and must miss although its bucket is not empty.
  Character* b = Define(133, kCharBitmap);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(movie_->FindCharacter(5), a);
  EXPECT_EQ(movie_->FindCharacter(133), b);
  EXPECT_EQ(movie_->FindCharacter(261), nullptr);
}

TEST_F(DictionaryTest, FirstDefinitionWins) {
  Character* first = Define(7, kCharShape);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(movie_->DefineCharacter(7), nullptr);
  EXPECT_EQ(movie_->FindCharacter(7), first);
}

TEST_F(DictionaryTest, PlaceholderChainsResolveAndCyclesGiveNothing) {
  Character* shape = Define(1, kCharShape);
  Character* inner = Define(2, kCharImport);
  inner->imported = shape;
  Character* outer = Define(3, kCharImport);
  outer->imported = inner;
  // The lookup follows 3 to 2 to 1 and returns the shape, never a placeholder. Character 4 has
  // nothing imported yet and so counts as not found.
  EXPECT_EQ(movie_->FindCharacter(3), shape);
  Character* gone = Define(4, kCharImport);
  EXPECT_EQ(movie_->FindCharacter(4), nullptr);
  // Two placeholders naming each other.
  Character* x = Define(10, kCharImport);
  Character* y = Define(11, kCharImport);
  x->imported = y;
  y->imported = x;
  // Following the links blindly would go from 10 to 11 and back for ever, so the lookup has to
  // give up.
  EXPECT_EQ(movie_->FindCharacter(10), nullptr);
  (void)gone;
}

TEST_F(DictionaryTest, FontKeysUseStyleBits43Only) {
  Character* bold = Define(1, kCharFont);
  Character* boldItalic = Define(2, kCharFont);
  EXPECT_TRUE(movie_->RegisterFontName("Serif", 1, bold));
  EXPECT_TRUE(movie_->RegisterFontName("Serif", 3, boldItalic));
  EXPECT_FALSE(movie_->RegisterFontName("Serif", 1, boldItalic));  // first of a name and style wins
  EXPECT_EQ(movie_->FindFontByName("Serif", 1), bold);
  EXPECT_EQ(movie_->FindFontByName("Serif", 3), boldItalic);
  // 1 | 0x04 | 0x10 is 0x15, and its two low bits are 1, the key of bold. Style 0 below finds
  // nothing: there is no fallback to another style.
  EXPECT_EQ(movie_->FindFontByName("Serif", 1 | 0x04 | 0x10), bold);
  EXPECT_EQ(movie_->FindFontByName("Serif", 0), nullptr);
}

TEST_F(DictionaryTest, ExportsIgnoreLetterCase) {
  Character* c = Define(9, kCharSprite);
  ASSERT_TRUE(movie_->AddExport("Hero", c));
  EXPECT_EQ(movie_->Movie::FindExport("hERO"), c);
  // The character keeps the spelling it was exported with; only the comparison ignores case.
  EXPECT_STREQ(c->exportName, "Hero");
  EXPECT_EQ(movie_->Movie::FindExport("Villain"), nullptr);
}

TEST_F(DictionaryTest, ExportsOfImportedMoviesFromVersion6) {
  for (int version : {5, 6}) {
    MovieBuilder b(version);
    Sprite* importer = Load(b.Build(), 3);
    Sprite* source = Load(MovieBuilder(6).Build(), 4);
    Character* c = source->DefineCharacter(1);
    ASSERT_TRUE(source->AddExport("Ball", c));
    // The movie's address serves as both key and value. Only the importer's version varies, as the
    // source is always version 6, so it is the importer that decides whether imports are searched.
    importer->importedMovies->Insert(reinterpret_cast<uintptr_t>(source), reinterpret_cast<uintptr_t>(source));
    EXPECT_EQ(importer->Movie::FindExport("ball"), version >= 6 ? c : nullptr) << "version " << version;
    // A cycle of imported movies ends the search.
    source->importedMovies->Insert(reinterpret_cast<uintptr_t>(importer), reinterpret_cast<uintptr_t>(importer));
    EXPECT_EQ(importer->Movie::FindExport("missing"), nullptr);
    // The levels let go of both movies before these are deleted, so the player keeps no pointer to
    // them and the next round can use levels 3 and 4 again.
    player_->SetLevel(3, nullptr);
    player_->SetLevel(4, nullptr);
    delete importer;
    delete source;
  }
}

TEST_F(DictionaryTest, FrameSizeInPixels) {
  int32_t w = -1, h = -1;
  ASSERT_TRUE(movie_->GetFrameSizePixels(&w, &h));
  EXPECT_EQ(w, 550);
  EXPECT_EQ(h, 400);
  // Sizes are in twentieths of a pixel and round down: 19 / 20 gives 0, 40 / 20 gives 2.
  Sprite* narrow = Load(MovieBuilder(6).FrameRect({0, 19, 0, 40, -1}).Build(), 2);
  ASSERT_TRUE(narrow->GetFrameSizePixels(&w, &h));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 2);
  auto* empty = new (gc_) Sprite(player_);
  // This sprite never read a header, so it has no frame size to report.
  EXPECT_FALSE(empty->GetFrameSizePixels(&w, &h));
  delete empty;
}

TEST_F(DictionaryTest, FreedCharacterStaysValidWhileAnObjectShowsIt) {
  MovieBuilder b(6);
  b.tags().Tag(Shape(1)).Tag(Place(1, 1)).FrameEnd();
  b.tags().Tag(tools::EncodeCharacterFree(1)).FrameEnd();
  Sprite* s = Start(b.Build(), 1);
  DisplayObject* shape = At(s->displayObject, 1);
  ASSERT_NE(shape, nullptr);
  Character* c = shape->character;
  EXPECT_EQ(c->users, 1u);
  // Frames count from 0, so this runs the second frame, whose tag frees the character. It leaves
  // the dictionary at once, but the record waits for its one user.
  ASSERT_EQ(s->GotoFrame(1, false), 0);
  EXPECT_EQ(s->FindCharacter(1), nullptr);
  // Still readable through the object (ASan would report a freed record).
  EXPECT_EQ(shape->character->id, 1);
  EXPECT_TRUE(shape->character->freePending);
  EXPECT_EQ(shape->character->bounds.xmax, 200);
}

TEST_F(DictionaryTest, MeasureTagStream) {
  const uint8_t endOnly[] = {0, 0};
  // The result counts the bytes up to and including the end tag. A stream that stops without one,
  // or a tag longer than the data left, gives 0.
  EXPECT_EQ(Movie::MeasureTagStream(endOnly, 2, 6), 2);
  const uint8_t frameThenEnd[] = {0x40, 0x00, 0x00, 0x00};
  EXPECT_EQ(Movie::MeasureTagStream(frameThenEnd, 4, 6), 4);
  const uint8_t noEnd[] = {0x40, 0x00, 0x40, 0x00};
  EXPECT_EQ(Movie::MeasureTagStream(noEnd, 4, 6), 0);
  const uint8_t longPastData[] = {0x3F, 0x00, 0xFF, 0xFF, 0xFF, 0x7F};
  EXPECT_EQ(Movie::MeasureTagStream(longPastData, 6, 6), 0);
}

TEST(PtrVectorTest, GrowsBySevenQuartersPlusEight) {
  PtrVector v;
  v.Init();
  int dummy[200];
  std::vector<int32_t> capacities;
  // The 121st element overflows a capacity of 120 and forces the last step. Results are cut to a
  // multiple of 8: 16 * 7 / 4 + 8 = 36 gives 32, and 120 * 7 / 4 + 8 = 218 gives 216.
  for (int i = 0; i < 121; ++i) {
    ASSERT_EQ(v.Append(&dummy[i]), i);
    if (capacities.empty() || capacities.back() != v.Capacity()) capacities.push_back(v.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{16, 32, 64, 120, 216}));
  EXPECT_EQ(v.At(-1), nullptr);
  EXPECT_EQ(v.At(v.Count()), nullptr);
  EXPECT_EQ(v.At(5), &dummy[5]);
  EXPECT_EQ(v.RemoveAt(0), &dummy[0]);
  EXPECT_EQ(v.At(0), &dummy[1]);
  EXPECT_EQ(v.RemoveAt(500), nullptr);
  // Inserting at Count() appends; one further is refused with 0 and changes nothing.
  EXPECT_EQ(v.InsertAt(v.Count() + 1, &dummy[0]), 0);
  EXPECT_EQ(v.InsertAt(v.Count(), &dummy[0]), 1);
  EXPECT_EQ(v.At(v.Count() - 1), &dummy[0]);
  EXPECT_EQ(v.InsertAt(0, &dummy[199]), 1);
  EXPECT_EQ(v.At(0), &dummy[199]);
  EXPECT_EQ(v.At(1), &dummy[1]);
  v.Free();
  EXPECT_EQ(v.Count(), 0);
}

TEST(WeakHandleTest, OutlivesItsSprite) {
  auto* gc = new GarbageCollector();
  auto* player = new PlayerCore(gc);
  ASSERT_TRUE(player->InitCore());
  auto* s = new (gc) Sprite(player);
  WeakHandle* h = s->GetWeakHandle();
  EXPECT_EQ(s->GetWeakHandle(), h);
  // Needed before the delete: GetWeakHandle adds no reference for its caller, and the sprite drops
  // its own when it dies. The count of 1 left afterwards is this one.
  h->AddRef();
  delete s;
  EXPECT_EQ(h->sprite, nullptr);
  EXPECT_EQ(h->count, 1);
  h->Release();
  delete player;
  delete gc;
}

}  // namespace
}  // namespace vxm::test
