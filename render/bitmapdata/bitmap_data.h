// BitmapData: the 32-bit pixel surface behind a script bitmap, counted by
// its holders, with the display objects that show it registered as users
// so that every change redraws them. Pixels are 0xAARRGGBB, premultiplied
// in format 8 (transparent), alpha always 0xFF in format 7 (opaque).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/geometry.h"
#include "render/pixels/bitmap_surface.h"

namespace vxm {

class PixelSurface;
struct PerlinOptions;

// Sides of a script bitmap lie in 1..kBitmapDataMaxSide.
constexpr int kBitmapDataMaxSide = 2880;

// How a change of pixels reaches one user (a display object of the player
// above); installed by the player, nothing happens without it.
using BitmapUserNotifier = void (*)(void* user, const SRect& changed);
void SetBitmapUserNotifier(BitmapUserNotifier notifier);

class BitmapData {
 public:
  static void* operator new(size_t size) noexcept;  // MemAlloc; null when out of memory
  static void operator delete(void* pointer);

  // A width x height bitmap filled with fill (ARGB, stored as a pixel of
  // this bitmap stores it); without surface when a side lies outside
  // 1..2880 or memory ran out.
  BitmapData(void* owner, int64_t width, int64_t height, bool transparent, uint32_t fill);
  // A copy of source's pixels in its format; without surface when the
  // source has none.
  static BitmapData* Clone(void* owner, const BitmapData& source);
  // A bitmap without surface, to be given one with AdoptSurface.
  explicit BitmapData(void* owner);

  // Frees everything of a record nobody else holds (a failed construction).
  void Dispose();
  bool IsValid() const;
  // dispose: the pixels go; the users, the count and the record stay.
  void FreePixels();

  // Takes one reference and registers a non-null user.
  void AddUser(void* user);
  // Unregisters a non-null user and drops one reference; the last one frees
  // the record (this pointer is then gone).
  void Release(void* user);
  int32_t referenceCount() const { return references_; }
  int userCount() const { return userCount_; }
  bool HasUser(void* user) const;

  // Clears the clean flag and tells every user that rect changed.
  void NotifyUsers(const SRect& rect);
  void NotifyAll();

  // Unpremultiplied ARGB at (x, y); 0 outside or without pixels.
  uint32_t GetPixel(int64_t x, int64_t y) const;
  // Stores one pixel (premultiplied for transparent data) and notifies.
  void SetPixel32(int64_t x, int64_t y, uint32_t argb);
  // Stores the colour with the pixel's own alpha and notifies.
  void SetPixel(int64_t x, int64_t y, uint32_t rgb);

  // The stored word of an ARGB value: premultiplied for format 8, alpha
  // forced to 0xFF for format 7.
  uint32_t StoredWord(uint32_t argb) const;
  // The ARGB value of a stored word.
  uint32_t UnstoredValue(uint32_t word) const;

  int width() const;
  int height() const;
  bool transparent() const { return format_ == 8; }
  int format() const { return format_; }
  PixelSurface* surface() const { return surface_; }
  SRect Bounds() const;  // {0, width, 0, height}, empty without pixels
  uint32_t* Row(int y) const { return firstRow_ + static_cast<ptrdiff_t>(y) * stride_; }
  ptrdiff_t stride() const { return stride_; }
  bool clean() const { return clean_; }
  // Counts the notified changes of the pixels: copies made of them compare it.
  uint64_t changeCount() const { return changes_; }
  void SetClean() { clean_ = true; }
  PixelSurface* cachedSurface() const { return cachedSurface_; }
  // Replaces the cached surface (the old one is freed).
  void SetCachedSurface(PixelSurface* surface);
  // Gives a surfaceless record a locked surface of format 7 or 8; false
  // (and the surface freed) when it has no bits.
  bool AdoptSurface(PixelSurface* surface);

  void* owner() const { return owner_; }

  // Operations between regions (bitmap_region_ops.cpp).
  // Moves the pixels by (dx, dy); the uncovered strip keeps its pixels.
  void Scroll(int32_t dx, int32_t dy);
  // One channel of the source into one channel of the destination.
  void CopyChannel(BitmapData* source, const SRect& sourceRect, const SPoint& destPoint, int32_t sourceChannel,
                   int32_t destChannel);
  // Per channel d x (256 - m) + s x m over 256; multipliers 0..256.
  void Merge(BitmapData* source, const SRect& sourceRect, const SPoint& destPoint, const int32_t multipliers[4]);
  // Each pixel becomes the 32-bit sum of its channels looked up in the tables
  // (red, green, blue, alpha; a null table keeps the channel in place).
  void PaletteMap(BitmapData* source, const SRect& sourceRect, const SPoint& destPoint, const int32_t* const tables[4]);
  // Pixels whose stored word AND mask compares to threshold AND mask by op
  // become colour (as given); the others get the source word with copySource.
  // The number of pixels that passed.
  int64_t Threshold(BitmapData* source, const SRect& sourceRect, const SPoint& destPoint, int32_t operation,
                    uint32_t threshold, uint32_t colour, uint32_t mask, bool copySource);

  // Flood fill and hit tests (bitmap_search.cpp).
  // floodFill: the colour stored as the bitmap stores it; the users are told.
  bool FloodFill(int64_t x, int64_t y, uint32_t argb);
  // The bitmap placed with its top-left corner at position.
  bool HitTestPoint(int32_t alphaThreshold, const SPoint& position, const SPoint& point) const;
  bool HitTestRect(int32_t alphaThreshold, const SPoint& position, const SRect& rect) const;
  bool HitTestBitmap(int32_t alphaThreshold, const SPoint& position, const BitmapData& other, int32_t otherThreshold,
                     const SPoint& otherPosition) const;

  // Generated pixels (bitmap_generators.cpp).
  // noise over rect: low 0..255, high low..255; channels 1 red, 2 green,
  // 4 blue, 8 alpha (transparent data only).
  void Noise(const SRect& rect, int32_t seed, int32_t low, int32_t high, int32_t channels, bool grayScale);
  // perlinNoise over rect; false when the bitmap has no pixels.
  bool PerlinNoise(const SRect& rect, const PerlinOptions& options);
  // Replaces up to numPixels pixels of the rectangle at destPoint (the source
  // pixels, or the colour when source is dest) in the walk's order from seed;
  // the seed that continues the walk. The walk makes at most as many steps as
  // the register has states.
  int32_t PixelDissolve(BitmapData* source, const SRect& sourceRect, const SPoint& destPoint, int32_t seed,
                        uint32_t numPixels, uint32_t fillColour);

 private:
  ~BitmapData();
  void FreeEverything();

  void* owner_;
  PixelSurface* surface_ = nullptr;
  PixelSurface* cachedSurface_ = nullptr;
  bool clean_ = false;
  uint64_t changes_ = 0;
  void** users_ = nullptr;
  int userCount_ = 0;
  int userCapacity_ = 0;
  int32_t references_ = 1;
  uint32_t* firstRow_ = nullptr;
  ptrdiff_t stride_ = 0;  // in pixels, negative for bottom-up rows
  int format_ = 8;
};

// A user's handle on a BitmapData: one reference, the user registered, the
// changes not yet redrawn and the display settings of an attached bitmap.
class BitmapDataSource {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer);

  BitmapDataSource(BitmapData* data, void* user);
  ~BitmapDataSource();
  BitmapDataSource(const BitmapDataSource&) = delete;
  BitmapDataSource& operator=(const BitmapDataSource&) = delete;

  void SetUser(void* user);
  // Grows rect by a pixel, unites it with the dirty rectangle and clips the
  // result to the bitmap.
  void AddDirtyRect(const SRect& rect);
  // Gives back the reference (once).
  void Release();

  BitmapData* data() const { return data_; }
  void* user() const { return user_; }
  // A view of the data's pixels for the samplers, or null when the data
  // has none (disposed).
  BitmapSurface* View();
  SRect dirty;
  int32_t pixelSnapping = 2;  // 0 never, 1 always, 2 auto
  bool smoothing = false;

 private:
  BitmapData* data_;
  void* user_ = nullptr;
  BitmapSurface view_;
};

}  // namespace vxm
