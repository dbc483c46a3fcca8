/*
 * Checks filter lists and cache requests, from encoded bytes up to placed objects. The reader
 * tests write filter records with a ByteWriter, parse them through ReadList into a FilterList, and
 * compare the fields, the links and the position where reading stopped. That position matters
 * because the records carry no length, so one misread size would shift everything after it.
 * Further tests cover comparing and copying lists, and the last plays a small movie and inspects
 * the cache state its placement tags leave on the display objects.
 */
#include <cstring>

#include "player/display/display_list.h"
#include "player/movie/movie_reader.h"
#include "render/display/cached_bitmap.h"
#include "render/filters/filter_list.h"
#include "render/filters/filter_records.h"
#include "tests/player/timeline/timeline_fixture.h"
#include "tools/lib/movie_bytes.h"

namespace vxm::test {
namespace {

using tools::ByteWriter;

// Copies the bit pattern, because the record stores floats as raw 32-bit words; a plain conversion
// would turn 2.0 into the integer 2.
uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// Reads a filter-list record given as bytes; also returns where it stopped.
struct ReadResult {
  int32_t end;
  bool error;
};
// The error flag is fetched after ReadFromTag, since it reports on that read. Tests pass a new,
// empty list, so the count afterwards comes from these bytes alone.
ReadResult ReadList(const Bytes& bytes, FilterList* list) {
  MovieReader r;
  r.SetBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), 0, 8, static_cast<int32_t>(bytes.size()));
  int32_t end = list->ReadFromTag(r);
  return {end, r.error()};
}

// Builds a 10-byte record: type 1, two 16.16 blur sizes and a byte with the pass count in its
// upper five bits. A size of 0x20000 reads back as 2.0, and 2 passes are written as 16.
Bytes Blur(uint32_t blurX, uint32_t blurY, int passes) {
  ByteWriter w;
  w.U8(1);
  w.U32(blurX);
  w.U32(blurY);
  w.U8(static_cast<uint32_t>(passes) << 3);
  return w.Take();
}

TEST(FilterListRead, EveryRecordTypeIsReadToItsEnd) {
  ByteWriter w;
  w.U8(7);
  // Drop shadow: colour, blurs, angle -1.5, distance 4, strength 1.0, inner + 3 passes.
  w.U8(0);
  w.Append(Bytes{0x10, 0x20, 0x30, 0x40});
  w.U32(0x40000);
  w.U32(0x28000);
  // Angles are signed 16.16 values: -0x18000 / 0x10000 = -1.5.
  w.U32(static_cast<uint32_t>(-0x18000));
  w.U32(0x40000);
  w.U16(256);
  w.U8(0x80 | 3);
  w.Append(Blur(0x10000, 0x20000, 2));
  // Glow: no angle or distance; knockout + 31 passes.
  w.U8(2);
  w.Append(Bytes{1, 2, 3, 4});
  w.U32(0x10000);
  w.U32(0x10000);
  w.U16(512);
  w.U8(0x40 | 31);
  // Bevel: two colours, onTop and 15 passes.
  w.U8(3);
  w.Append(Bytes{0xFF, 0, 0, 0xFF});
  w.Append(Bytes{0, 0, 0xFF, 0x80});
  for (int i = 0; i < 4; ++i) w.U32(0x10000);
  w.U16(128);
  // The onTop flag takes bit 4 here, which leaves four bits for the passes and a maximum of 15.
  // The glow record above has five bits and reaches 31.
  w.U8(0x10 | 15);
  // Gradient bevel with 20 stops: 16 are kept, all are consumed.
  w.U8(7);
  w.U8(20);
  // The four surplus stops still occupy 16 colour bytes and 4 ratio bytes. Unless the reader
  // passes over them, the blur sizes and all later records are read from the wrong place.
  for (int i = 0; i < 20; ++i) w.Append(Bytes{uint8_t(i), 0, 0, 0xFF});
  for (int i = 0; i < 20; ++i) w.U8(static_cast<uint32_t>(i * 10));
  for (int i = 0; i < 4; ++i) w.U32(0x10000);
  w.U16(256);
  w.U8(0x20 | 1);
  // Convolution 2 x 1.
  w.U8(5);
  w.U8(2);
  w.U8(1);
  w.U32(FloatBits(2.0f));
  w.U32(FloatBits(0.5f));
  w.U32(FloatBits(1.0f));
  w.U32(FloatBits(-1.0f));
  w.Append(Bytes{0xAA, 0xBB, 0xCC, 0xDD});
  w.U8(0x02);
  // Colour matrix.
  w.U8(6);
  for (int i = 0; i < 20; ++i) w.U32(FloatBits(static_cast<float>(i)));
  w.U8(0x99);  // first byte after the list
  Bytes bytes = w.Take();

  FilterList list;
  ReadResult r = ReadList(bytes, &list);
  EXPECT_FALSE(r.error);
  // Reading must stop exactly at the trailing byte, which shows that the last record was neither
  // cut short nor overrun.
  EXPECT_EQ(r.end, static_cast<int32_t>(bytes.size()) - 1);
  ASSERT_EQ(list.count, 7);
  std::vector<int32_t> types;
  for (BitmapFilter* f = list.head; f != nullptr; f = f->next) types.push_back(f->GetType());
  EXPECT_EQ(types, (std::vector<int32_t>{0, 1, 2, 3, 7, 5, 6}));
  // The walk above follows the forward links; this checks the back link at the tail.
  EXPECT_EQ(list.tail->prev->next, list.tail);

  // The casts from here on rely on the type order just compared. Types 0, 2 and 3 all use
  // ShadowFilter, with fields a record lacks left at zero, as with the glow's distance.
  auto* shadow = static_cast<ShadowFilter*>(list.head);
  // Colour bytes arrive as red, green, blue, alpha and are packed with alpha on top, so 10 20 30
  // 40 becomes 0x40102030.
  EXPECT_EQ(shadow->color, 0x40102030u);
  EXPECT_DOUBLE_EQ(shadow->shadow.blurX, 4.0);
  EXPECT_DOUBLE_EQ(shadow->shadow.blurY, 2.5);
  EXPECT_DOUBLE_EQ(shadow->shadow.angle, -1.5);
  EXPECT_DOUBLE_EQ(shadow->shadow.distance, 4.0);
  // Strength keeps its raw 8.8 form, so 1.0 stays 256, while the sizes and angle are converted to
  // doubles.
  EXPECT_EQ(shadow->shadow.strength, 256);
  EXPECT_TRUE(shadow->shadow.inner);
  EXPECT_EQ(shadow->shadow.passes, 3);
  EXPECT_STREQ(shadow->GetClassName(), "vexil.filters.DropShadowFilter");

  auto* blur = static_cast<BlurFilter*>(shadow->next);
  EXPECT_DOUBLE_EQ(blur->blurY, 2.0);
  EXPECT_EQ(blur->passes, 2);
  auto* glow = static_cast<ShadowFilter*>(blur->next);
  EXPECT_TRUE(glow->shadow.knockout);
  EXPECT_EQ(glow->shadow.passes, 31);
  EXPECT_DOUBLE_EQ(glow->shadow.distance, 0.0);
  auto* bevel = static_cast<ShadowFilter*>(glow->next);
  EXPECT_EQ(bevel->color, 0xFFFF0000u);
  EXPECT_EQ(bevel->shadowColor, 0x800000FFu);
  EXPECT_TRUE(bevel->shadow.onTop);
  EXPECT_EQ(bevel->shadow.passes, 15);
  auto* gradient = static_cast<GradientFilter*>(bevel->next);
  EXPECT_STREQ(gradient->GetClassName(), "vexil.filters.GradientBevelFilter");
  EXPECT_EQ(gradient->stopCount, 16);
  // Gradient stops are not repacked like the single colours: bytes 0F 00 00 FF are kept as a
  // little-endian word.
  EXPECT_EQ(gradient->colors[15], 0xFF00000Fu);  // movie colour word: red in the low byte
  EXPECT_EQ(gradient->ratios[15], 150);
  EXPECT_TRUE(gradient->shadow.compositeSource);
  auto* convolution = static_cast<ConvolutionFilter*>(gradient->next);
  EXPECT_EQ(convolution->matrixX, 2);
  EXPECT_FLOAT_EQ(convolution->divisor, 2.0f);
  EXPECT_FLOAT_EQ(convolution->matrix[1], -1.0f);
  EXPECT_EQ(convolution->color, 0xDDAABBCCu);
  EXPECT_TRUE(convolution->clamp);
  EXPECT_FALSE(convolution->preserveAlpha);
  auto* matrix = static_cast<ColorMatrixFilter*>(convolution->next);
  EXPECT_FLOAT_EQ(matrix->matrix[19], 19.0f);
}

TEST(FilterListRead, CountsAndUnknownTypes) {
  struct Case {
    const char* what;
    Bytes bytes;
    int32_t count;
    int32_t end;
  };
  Bytes twoBlurs = {2};
  for (const Bytes& b : {Blur(1, 1, 1), Blur(2, 2, 2)}) twoBlurs.insert(twoBlurs.end(), b.begin(), b.end());
  // The list announces two entries, the first of unknown type 9. That entry uses up one of the two
  // without adding a filter, and no body is skipped for it, so the blur follows at once: 1 + 1 +
  // 10 = 12 bytes.
  Bytes unknownFirst = {2, 9};
  Bytes blur = Blur(0x10000, 0x10000, 1);
  unknownFirst.insert(unknownFirst.end(), blur.begin(), blur.end());
  const Case cases[] = {
      {"empty list reads one byte", {0, 0xEE}, 0, 1},
      {"two blurs", twoBlurs, 2, 21},
      {"type 9 counts and the next byte is a type", unknownFirst, 1, 12},
  };
  for (const Case& c : cases) {
    FilterList list;
    ReadResult r = ReadList(c.bytes, &list);
    EXPECT_EQ(list.count, c.count) << c.what;
    EXPECT_EQ(r.end, c.end) << c.what;
  }
}

TEST(FilterListRead, MatrixValuesPastTheLimitReadAsZeroAndFlag) {
  ByteWriter w;
  w.U8(1);
  w.U8(6);
  // Three of the twenty values are present. The filter is still added, holding those three and
  // then zeros, so a count of 1 does not mean the read succeeded; the error flag tells that.
  for (int i = 0; i < 3; ++i) w.U32(FloatBits(7.0f));
  FilterList list;
  ReadResult r = ReadList(w.Take(), &list);
  EXPECT_TRUE(r.error);
  ASSERT_EQ(list.count, 1);
  auto* matrix = static_cast<ColorMatrixFilter*>(list.head);
  EXPECT_FLOAT_EQ(matrix->matrix[2], 7.0f);
  EXPECT_FLOAT_EQ(matrix->matrix[3], 0.0f);
}

TEST(FilterListOps, EqualsAndAssign) {
  FilterList a, b, empty, otherEmpty;
  Bytes ab = {2};
  for (const Bytes& x : {Blur(1, 1, 1), Blur(2, 2, 2)}) ab.insert(ab.end(), x.begin(), x.end());
  Bytes ba = {2};
  for (const Bytes& x : {Blur(2, 2, 2), Blur(1, 1, 1)}) ba.insert(ba.end(), x.begin(), x.end());
  ReadList(ab, &a);
  ReadList(ba, &b);
  EXPECT_TRUE(a.Equals(a));
  EXPECT_FALSE(a.Equals(b));  // same filters, other order
  EXPECT_TRUE(empty.Equals(otherEmpty));
  EXPECT_FALSE(a.Equals(empty));

  BitmapFilter* head = a.head;
  // Assigning a list to itself must keep its nodes, since clearing the target first would destroy
  // the source.
  a.Assign(a);
  EXPECT_EQ(a.head, head);
  EXPECT_EQ(a.count, 2);
  b.Assign(a);
  EXPECT_TRUE(b.Equals(a));
  EXPECT_NE(b.head, a.head);
  EXPECT_NE(b.tail, a.tail);
  // Changing a filter in the copy and finding the lists unequal shows that the filters were
  // duplicated, not shared.
  static_cast<BlurFilter*>(b.head)->passes = 5;
  EXPECT_FALSE(b.Equals(a));
  b.Clear();
  EXPECT_EQ(b.count, 0);
  EXPECT_EQ(b.head, nullptr);
}

class CachePlacementTest : public TimelineTest {
 protected:
  // An empty optional leaves its field out of the tag, which differs from a present zero: without
  // a cache byte the tag says nothing about caching, while 0 switches it off. A move names no
  // character because it changes the object already at that depth.
  static tools::EncodedTag Place3(uint16_t depth, std::optional<Bytes> filters, std::optional<uint8_t> cache,
                                  bool move = false) {
    tools::Placement p;
    p.code = 70;
    p.move = move;
    p.depth = depth;
    if (!move) p.characterId = 1;
    p.filterList = filters;
    p.bitmapCache = cache;
    return tools::EncodePlacement(p);
  }
  // Gives null for an object without cache state. Withdrawing a request does not remove that
  // state, so the frame 2 checks can still read it.
  static const CachedBitmap* CacheOf(const DisplayObject* o) { return o->extras().cacheSurface; }
};

TEST_F(CachePlacementTest, PlacementsRequestCachesAndFilters) {
  Bytes oneBlur = {1};
  Bytes blur = Blur(0x40000, 0x40000, 1);
  oneBlur.insert(oneBlur.end(), blur.begin(), blur.end());
  MovieBuilder b(8);
  b.tags().Tag(Shape(1));
  b.tags().Tag(Place(1, 1));
  b.tags().Tag(Place3(2, std::nullopt, 1));
  b.tags().Tag(Place3(3, oneBlur, 1));
  b.tags().FrameEnd();
  b.tags().Tag(Place3(2, std::nullopt, 0, true));
  b.tags().Tag(Place3(3, Bytes{0}, std::nullopt, true));
  b.tags().FrameEnd();
  Sprite* m = Start(b.Build());
  // Stopping holds the movie on its first frame, so these checks see the state before the moves
  // are applied.
  m->StopPlaying();
  DisplayObject* root = m->displayObject;
  ASSERT_NE(root, nullptr);

  EXPECT_EQ(CacheOf(At(root, 1)), nullptr);
  EXPECT_FALSE(At(root, 1)->IsCacheRequested());
  EXPECT_TRUE(list().cachedSurfacesExist);

  const CachedBitmap* cached = CacheOf(At(root, 2));
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->requestedFlags, uint32_t{kCacheAsBitmap});
  EXPECT_TRUE(At(root, 2)->IsCacheRequested());
  // Placement records the request but does not by itself make the cache active.
  EXPECT_FALSE(At(root, 2)->IsCacheActive());

  const CachedBitmap* filtered = CacheOf(At(root, 3));
  ASSERT_NE(filtered, nullptr);
  EXPECT_EQ(filtered->requestedFlags, uint32_t{kCacheFilters});  // replaces the cache request
  EXPECT_EQ(filtered->filters.count, 1);
  EXPECT_EQ(filtered->filters.head->GetType(), kFilterBlur);
  EXPECT_NE(filtered->stateFlags & kCacheFiltersChanged, 0u);

  // Frame 2 moves: the cache byte 0 clears the request; an empty list clears the filters.
  EXPECT_EQ(m->GotoFrame(1, false), 0);
  EXPECT_EQ(CacheOf(At(root, 2))->requestedFlags, 0u);
  EXPECT_FALSE(At(root, 2)->IsCacheRequested());
  EXPECT_EQ(CacheOf(At(root, 3))->filters.count, 0);
  // Emptying the filter list leaves the filter request set, unlike cache byte 0 at depth 2, which
  // brings the flags to zero.
  EXPECT_EQ(CacheOf(At(root, 3))->requestedFlags, uint32_t{kCacheFilters});
}

}  // namespace
}  // namespace vxm::test
