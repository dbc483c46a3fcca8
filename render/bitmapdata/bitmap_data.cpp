/*
 * Keeps a counted 32-bit pixel surface and tells its registered users when pixels change. Colours
 * are converted to the stored form on writing and back on reading, and each pixel setter ends in
 * NotifyUsers, which also advances the change counter. A record can exist without pixels, after a
 * failed allocation or FreePixels, so access is guarded by IsValid. BitmapDataSource holds one
 * reference for one user and gives it back when destroyed.
 */
#include "render/bitmapdata/bitmap_data.h"

#include <cstring>
#include <new>

#include "core/memory/mem_alloc.h"
#include "render/pixels/pixel_conversions.h"
#include "render/pixels/pixel_surface.h"
#include "render/pixels/surface_blit.h"

namespace vxm {
namespace {

// Shared by all bitmaps; while it is null, changes are still counted but nobody is told.
BitmapUserNotifier gNotifier = nullptr;

// Takes 64 bits so that the test comes before narrowing: 4294967297 would turn into 1 as a 32-bit
// int and pass.
bool SideInRange(int64_t side) { return side >= 1 && side <= kBitmapDataMaxSide; }

void FreeSurface(PixelSurface*& surface) {
  delete surface;
  surface = nullptr;
}

}  // namespace

void SetBitmapUserNotifier(BitmapUserNotifier notifier) { gNotifier = notifier; }

// Because this is noexcept, a null result makes the new expression yield null without running the
// constructor; Clone tests for that.
void* BitmapData::operator new(size_t size) noexcept { return MemAlloc(size); }
void BitmapData::operator delete(void* pointer) { MemFree(pointer); }

BitmapData::BitmapData(void* owner) : owner_(owner) {}

BitmapData::BitmapData(void* owner, int64_t width, int64_t height, bool transparent, uint32_t fill) : owner_(owner) {
  if (!SideInRange(width) || !SideInRange(height)) return;
  auto* surface = new (std::nothrow)
      PixelSurface(int(width), int(height), transparent ? kFormat32Alpha : kFormat32, nullptr, PixelSurface::kFlagBottomUp);
  if (surface == nullptr) return;
  surface->ownerPlayer = owner;
  // A refused surface has already been deleted by AdoptSurface. The fill has to wait for this
  // call, because StoredWord depends on the format_ it sets.
  if (!AdoptSurface(surface)) return;
  FillRect(surface_, Bounds(), StoredWord(fill));
}

BitmapData* BitmapData::Clone(void* owner, const BitmapData& source) {
  auto* copy = new BitmapData(owner);
  if (copy == nullptr || !source.IsValid()) return copy;
  auto* surface = new (std::nothrow) PixelSurface(source.width(), source.height(), source.format(), nullptr,
                                                  PixelSurface::kFlagBottomUp);
  if (surface == nullptr) return copy;
  surface->ownerPlayer = owner;
  if (!copy->AdoptSurface(surface)) return copy;
  // Stored words are copied as they are, so premultiplied colours suffer no further rounding.
  // Going row by row lets the two strides differ.
  for (int y = 0; y < source.height(); ++y)
    std::memcpy(copy->Row(y), source.Row(y), size_t(source.width()) * 4);
  return copy;
}

bool BitmapData::AdoptSurface(PixelSurface* surface) {
  // The surface is consumed either way: kept on success, deleted on failure. The current surface
  // is replaced only after all tests have passed.
  if (surface == nullptr || (surface->format != kFormat32 && surface->format != kFormat32Alpha) ||
      !surface->Lock() || surface->width < 1 || surface->height < 1) {
    delete surface;
    return false;
  }
  FreeSurface(surface_);
  surface_ = surface;
  format_ = surface->format;
  int step = 0;
  firstRow_ = reinterpret_cast<uint32_t*>(PixelAddress(*surface, 0, 0, &step));
  // PixelAddress gives the step in bytes. A step of -40 becomes a stride of -10 pixels, and Row(2)
  // then lies 20 pixels before firstRow_.
  stride_ = step / 4;
  return true;
}

// Frees nothing itself, since the members are raw pointers; Dispose calls FreeEverything first.
BitmapData::~BitmapData() = default;

void BitmapData::FreeEverything() {
  FreeSurface(surface_);
  FreeSurface(cachedSurface_);
  MemFree(users_);
  users_ = nullptr;
  userCount_ = userCapacity_ = 0;
  firstRow_ = nullptr;
}

void BitmapData::Dispose() {
  FreeEverything();
  delete this;
}

bool BitmapData::IsValid() const {
  return surface_ != nullptr && surface_->bits != nullptr && surface_->width >= 1 && surface_->height >= 1;
}

void BitmapData::FreePixels() {
  FreeSurface(surface_);
  firstRow_ = nullptr;
  stride_ = 0;
}

void BitmapData::SetCachedSurface(PixelSurface* surface) {
  // Setting the same surface again must not delete it, or the member would be left dangling.
  if (cachedSurface_ != surface) delete cachedSurface_;
  cachedSurface_ = surface;
}

bool BitmapData::HasUser(void* user) const {
  for (int i = 0; i < userCount_; ++i)
    if (users_[i] == user) return true;
  return false;
}

void BitmapData::AddUser(void* user) {
  // Counted before the early returns, so a null or already listed user still holds a reference and
  // needs its own Release.
  ++references_;
  if (user == nullptr || HasUser(user)) return;
  if (userCount_ == userCapacity_) {
    // The list grows 3, 6, 12 and so on. The old list is freed only once the new one is filled, so
    // a failed allocation loses no user.
    const int capacity = userCapacity_ == 0 ? 3 : userCapacity_ * 2;
    auto* grown = static_cast<void**>(MemAlloc(sizeof(void*) * size_t(capacity)));
    if (grown == nullptr) return;  // counted, but not told of changes
    if (userCount_ > 0) std::memcpy(grown, users_, sizeof(void*) * size_t(userCount_));
    MemFree(users_);
    users_ = grown;
    userCapacity_ = capacity;
  }
  users_[userCount_++] = user;
}

void BitmapData::Release(void* user) {
  if (user != nullptr) {
    for (int i = 0; i < userCount_; ++i) {
      if (users_[i] == user) {
        // The last entry fills the gap, so order is not kept: releasing the first of A, B, C
        // leaves C, B.
        users_[i] = users_[--userCount_];
        break;
      }
    }
  }
  // The count starts at 1 for the creator, so after one AddUser it is 2 and the record outlives
  // that user's Release.
  if (--references_ > 0) return;
  Dispose();
}

// The clean flag and the counter change even for an empty rectangle or without a notifier, so
// copies that compare changeCount still see the change. Users added during the walk are not told
// of it.
void BitmapData::NotifyUsers(const SRect& rect) {
  clean_ = false;
  ++changes_;
  if (gNotifier == nullptr || rect.IsEmpty()) return;
  // A user's redraw may not change the set, but walk a copy of the count.
  for (int i = 0, n = userCount_; i < n && i < userCount_; ++i) gNotifier(users_[i], rect);
}

void BitmapData::NotifyAll() {
  SRect all;
  SRect::FromPoints(0, 0, width(), height(), &all);
  NotifyUsers(all);
}

int BitmapData::width() const { return surface_ != nullptr ? surface_->width : 0; }
int BitmapData::height() const { return surface_ != nullptr ? surface_->height : 0; }

SRect BitmapData::Bounds() const {
  SRect r;
  if (IsValid()) SRect::FromPoints(0, 0, width(), height(), &r);
  return r;
}

uint32_t BitmapData::StoredWord(uint32_t argb) const {
  // The colour is passed as opaque with its alpha apart. In the opaque format the given alpha is
  // dropped: 0x00123456 is stored as 0xFF123456.
  if (format_ == kFormat32Alpha) return PremultiplyArgb(argb | 0xFF000000u, argb >> 24);
  return argb | 0xFF000000u;
}

uint32_t BitmapData::UnstoredValue(uint32_t word) const {
  // Premultiplying at low alpha rounds colour away, so the value read back can differ from the one
  // set.
  return format_ == kFormat32Alpha ? UnpremultiplyArgb(word) : word;
}

uint32_t BitmapData::GetPixel(int64_t x, int64_t y) const {
  // The 64-bit coordinates are tested before they are narrowed to int, so huge values cannot wrap
  // into the bitmap.
  if (!IsValid() || x < 0 || y < 0 || x >= width() || y >= height()) return 0;
  return UnstoredValue(Row(int(y))[x]);
}

void BitmapData::SetPixel32(int64_t x, int64_t y, uint32_t argb) {
  if (!IsValid() || x < 0 || y < 0 || x >= width() || y >= height()) return;
  Row(int(y))[x] = StoredWord(argb);
  SRect r;
  SRect::FromPoints(int32_t(x), int32_t(y), int32_t(x + 1), int32_t(y + 1), &r);
  NotifyUsers(r);
}

void BitmapData::SetPixel(int64_t x, int64_t y, uint32_t rgb) {
  if (!IsValid() || x < 0 || y < 0 || x >= width() || y >= height()) return;
  uint32_t& word = Row(int(y))[x];
  // The alpha comes from the old word, so a fully transparent pixel stays transparent whatever
  // colour is given.
  if (format_ == kFormat32Alpha) word = PremultiplyArgb(rgb | 0xFF000000u, word >> 24);
  else word = rgb | 0xFF000000u;
  SRect r;
  SRect::FromPoints(int32_t(x), int32_t(y), int32_t(x + 1), int32_t(y + 1), &r);
  NotifyUsers(r);
}

void* BitmapDataSource::operator new(size_t size) noexcept { return MemAlloc(size); }
void BitmapDataSource::operator delete(void* pointer) { MemFree(pointer); }

BitmapDataSource::BitmapDataSource(BitmapData* data, void* user) : data_(data) {
  if (data_ != nullptr) data_->AddUser(user);
  user_ = user;
}

BitmapDataSource::~BitmapDataSource() { Release(); }

void BitmapDataSource::SetUser(void* user) {
  if (data_ == nullptr || user == user_) return;
  // The reference taken at construction moves to the new user.
  data_->AddUser(user);
  // Released second on purpose: a sole reference goes 1, 2, 1. The other way round it would reach
  // 0 and free the record.
  data_->Release(user_);
  user_ = user;
}

void BitmapDataSource::AddDirtyRect(const SRect& rect) {
  if (data_ == nullptr) return;
  SRect grown = rect;
  // A span of 10 to 20 becomes 9 to 21; at the edge, 0 to 5 becomes -1 to 6 and is clipped to 0 to
  // 6 below.
  SRect::Inset(-1, &grown);
  SRect::Union(grown, dirty, &dirty);
  SRect bounds;
  SRect::FromPoints(0, 0, data_->width(), data_->height(), &bounds);
  SRect::Intersect(dirty, bounds, &dirty);
}

BitmapSurface* BitmapDataSource::View() {
  if (data_ == nullptr || !data_->IsValid()) return nullptr;
  // Set up anew on every call, since the surface may have been replaced. The result points into
  // this object and must not outlive it or the pixels.
  view_.InitView(data_->surface(), data_->width(), data_->height());
  view_.hasAlpha = data_->transparent() ? 1 : 0;
  return &view_;
}

void BitmapDataSource::Release() {
  if (data_ == nullptr) return;
  BitmapData* data = data_;
  // Cleared before the call, which may free the record; a second Release or the destructor then
  // finds nothing to do.
  data_ = nullptr;
  data->Release(user_);
}

}  // namespace vxm
