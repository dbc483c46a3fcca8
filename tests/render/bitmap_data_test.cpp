// The BitmapData record: sizes, fills, premultiplied pixel access, copies,
// counting and the change notification of its users.
#include <gtest/gtest.h>

#include "render/bitmapdata/bitmap_data.h"
#include "render/pixels/pixel_surface.h"
#include "tests/render/bitmap_data_fixture.h"

namespace vxm {
namespace {

using bdtest::NotificationLog;
using bdtest::OwnedBitmap;
using bdtest::Rect;

// The sides arrive as 64-bit values so that a huge script number is judged before it can be
// narrowed. The last case shows why: (1 << 32) + 5 cut to 32 bits would be 5, an ordinary height.
TEST(BitmapDataTest, SidesOutsideTheLimitsGiveNoSurface) {
  struct Case {
    int64_t w, h;
    bool valid;
  } cases[] = {{1, 1, true},        {2880, 1, true},     {1, 2880, true},  {2881, 1, false}, {1, 2881, false},
               {0, 10, false},      {10, 0, false},      {-5, 10, false},  {10, -1, false},
               {int64_t(1) << 40, 1, false}, {1, (int64_t(1) << 32) + 5, false}};
  for (const Case& c : cases) {
    OwnedBitmap b(c.w, c.h);
    EXPECT_EQ(b->IsValid(), c.valid) << c.w << " x " << c.h;
    // A refused size also reads back as width 0, so loops over the bitmap's sides simply do
    // nothing.
    EXPECT_EQ(b->width(), c.valid ? c.w : 0);
  }
  // The largest square the limits allow. Its fill has alpha 0, yet the opaque bitmap reads back
  // 0xFF123456 from its last pixel.
  OwnedBitmap big(2880, 2880, false, 0x123456);
  ASSERT_TRUE(big->IsValid());
  EXPECT_EQ(big->GetPixel(2879, 2879), 0xFF123456u);
}

TEST(BitmapDataTest, FillsArePremultipliedOrOpaque) {
  OwnedBitmap half(4, 4, true, 0x80FF0000u);
  EXPECT_EQ(half.Word(3, 3), 0x80800000u);
  const uint32_t back = half->GetPixel(3, 3);
  EXPECT_EQ(back >> 24, 0x80u);
  // Red 0xFF is stored as 0x80 under alpha 0x80, and dividing it back may lose one level, so 0xFE
  // is accepted too.
  EXPECT_GE((back >> 16) & 255, 0xFEu);
  EXPECT_EQ(back & 0xFFFF, 0u);
  // Alpha 0 premultiplies every channel to 0, so the magenta can't be read back.
  OwnedBitmap clear(4, 4, true, 0x00FF00FFu);
  EXPECT_EQ(clear.Word(0, 0), 0u);
  EXPECT_EQ(clear->GetPixel(0, 0), 0u);
  OwnedBitmap opaque(4, 4, false, 0x00336699u);
  EXPECT_EQ(opaque.Word(1, 2), 0xFF336699u);
  EXPECT_EQ(opaque->GetPixel(1, 2), 0xFF336699u);
  EXPECT_FALSE(opaque->transparent());
}

TEST(BitmapDataTest, RowsAreStoredBottomUpWithANegativeStride) {
  OwnedBitmap b(3, 5);
  ASSERT_TRUE(b->surface()->bottomUp);
  // The stride counts 32-bit words, not bytes, and is negative because each lower row lies at a
  // lower address.
  EXPECT_EQ(b->stride(), -ptrdiff_t(b->surface()->rowBytes / 4));
  b->SetPixel32(2, 0, 0xFF010203u);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(PixelAddress(*b->surface(), 2, 0))[0], 0xFF010203u);
}

TEST(BitmapDataTest, SinglePixelsRoundTripAndStayInside) {
  OwnedBitmap b(10, 10, true, 0);
  b->SetPixel32(1, 1, 0x80FF0000u);
  // Straight 0x80FF0000 is stored with red scaled by its alpha, 0xFF to 0x80.
  EXPECT_EQ(b.Word(1, 1), 0x80800000u);
  // setPixel keeps the pixel's alpha: 0 stays 0, 0x80 premultiplies.
  b->SetPixel(2, 2, 0xFF00FF00u);
  EXPECT_EQ(b.Word(2, 2), 0u);
  b->SetPixel(1, 1, 0x000000FFu);
  // The 0x80 already in the pixel is kept and the new blue 0xFF is scaled by it, giving 0x80 in
  // the blue byte.
  EXPECT_EQ(b.Word(1, 1), 0x80000080u);
  const std::vector<uint32_t> before = b.Words();
  // 1 << 33 becomes 0 in 32 bits, so narrowing x before the range check would hit pixel (0, 0).
  for (auto [x, y] : {std::pair<int64_t, int64_t>{-1, 0}, {10, 0}, {0, 10}, {0, -1}, {int64_t(1) << 33, 0}}) {
    b->SetPixel32(x, y, 0xFFFFFFFFu);
    b->SetPixel(x, y, 0xFFFFFFu);
    EXPECT_EQ(b->GetPixel(x, y), 0u);
  }
  EXPECT_EQ(b.Words(), before);
  // Opaque data ignores the alpha of setPixel32.
  OwnedBitmap o(2, 2, false, 0);
  o->SetPixel32(0, 0, 0x12345678u);
  EXPECT_EQ(o->GetPixel(0, 0), 0xFF345678u);
}

TEST(BitmapDataTest, CloneCopiesPixelsAndFormat) {
  OwnedBitmap b(7, 3, false, 0xFF00FF00u);
  b->SetPixel32(6, 2, 0xFFABCDEFu);
  // Clone hands back a new record whose reference this OwnedBitmap takes over and releases.
  OwnedBitmap copy(BitmapData::Clone(nullptr, *b.get()));
  ASSERT_TRUE(copy->IsValid());
  EXPECT_FALSE(copy->transparent());
  EXPECT_EQ(copy.Words(), b.Words());
  // Writing to the copy and reading the original shows that the two don't share pixels.
  copy->SetPixel32(0, 0, 0xFF000000u);
  EXPECT_EQ(b->GetPixel(0, 0), 0xFF00FF00u);
  // Cloning a record whose pixels are gone still gives a record, only without a surface.
  b->FreePixels();
  OwnedBitmap none(BitmapData::Clone(nullptr, *b.get()));
  EXPECT_FALSE(none->IsValid());
}

TEST(BitmapDataTest, UsersAreToldOfChangesAndSourcesKeepDirtyRectangles) {
  NotificationLog log;
  OwnedBitmap b(10, 10);
  int viewerA = 0, viewerB = 0;
  BitmapDataSource a(b.get(), &viewerA), second(b.get(), &viewerB);
  // One reference is held by the OwnedBitmap and one by each of the two sources.
  EXPECT_EQ(b->referenceCount(), 3);
  EXPECT_EQ(b->userCount(), 2);
  b->SetPixel32(0, 5, 0xFF000000u);
  ASSERT_EQ(log.seen.size(), 2u);
  EXPECT_EQ(log.seen[0].second, Rect(0, 5, 1, 1));
  // A source grows the change by one pixel and clips it to the bitmap.
  a.AddDirtyRect(log.seen[0].second);
  // The pixel at (0, 5) grows to x -1..2 and y 4..7. Clipping cuts x to 0..2, which leaves a 2 x 3
  // rectangle.
  EXPECT_EQ(a.dirty, Rect(0, 4, 2, 3));
  a.AddDirtyRect(Rect(9, 9, 1, 1));
  // The corner pixel grows to 8..11 and is clipped to 8..10 both ways; the union with the first
  // area spans x 0..10 and y 4..10.
  EXPECT_EQ(a.dirty, Rect(0, 4, 10, 6));
  EXPECT_FALSE(b->clean());
  second.Release();
  EXPECT_EQ(b->userCount(), 1);
  b->SetPixel32(1, 1, 0);
  EXPECT_EQ(log.seen.size(), 3u);
  EXPECT_EQ(log.seen.back().first, &viewerA);
  // Pixel writes outside tell nobody.
  b->SetPixel32(20, 1, 0);
  EXPECT_EQ(log.seen.size(), 3u);
}

TEST(BitmapDataTest, DisposeKeepsUsersAndTheLastReleaseFreesOnce) {
  auto* data = new BitmapData(nullptr, 8, 8, true, 0);
  int viewer = 0;
  auto* source = new BitmapDataSource(data, &viewer);
  data->FreePixels();
  EXPECT_FALSE(data->IsValid());
  EXPECT_EQ(data->userCount(), 1);
  EXPECT_EQ(data->GetPixel(0, 0), 0u);
  data->SetPixel32(0, 0, 1);  // nothing to write into
  source->AddDirtyRect(Rect(0, 0, 2, 2));
  EXPECT_TRUE(source->dirty.IsEmpty() || source->dirty.Width() == 0);
  // The order matters: the source still holds the record after this call, so data may be read on
  // the next line but not after the source is deleted.
  data->Release(nullptr);  // the script object's reference
  EXPECT_EQ(data->referenceCount(), 1);
  delete source;           // the last one: the record goes (ASan sees a double free)
}

TEST(BitmapDataTest, MovingASourceToAnotherUserKeepsOneReference) {
  OwnedBitmap b(2, 2);
  int first = 0, next = 0;
  {
    BitmapDataSource s(b.get(), &first);
    s.SetUser(&next);
    // Two references, the owner's and the source's: changing the user must neither add one nor
    // drop one.
    EXPECT_EQ(b->referenceCount(), 2);
    EXPECT_TRUE(b->HasUser(&next));
    EXPECT_FALSE(b->HasUser(&first));
  }
  EXPECT_EQ(b->referenceCount(), 1);
  EXPECT_EQ(b->userCount(), 0);
}

}  // namespace
}  // namespace vxm
