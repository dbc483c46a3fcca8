// Script bitmaps in render tests: a counted record freed at the end, and
// a notifier that records what each user was told.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "render/bitmapdata/bitmap_data.h"

namespace bdtest {

// Holds the script object's reference of a bitmap until the test ends.
class OwnedBitmap {
 public:
  OwnedBitmap(int64_t width, int64_t height, bool transparent = true, uint32_t fill = 0xFFFFFFFFu)
      : data_(new vxm::BitmapData(nullptr, width, height, transparent, fill)) {}
  explicit OwnedBitmap(vxm::BitmapData* data) : data_(data) {}
  ~OwnedBitmap() {
    if (data_ != nullptr) data_->Release(nullptr);
  }
  OwnedBitmap(const OwnedBitmap&) = delete;
  OwnedBitmap& operator=(const OwnedBitmap&) = delete;
  vxm::BitmapData* operator->() const { return data_; }
  vxm::BitmapData* get() const { return data_; }
  uint32_t Word(int x, int y) const { return data_->Row(y)[x]; }
  void SetWord(int x, int y, uint32_t w) { data_->Row(y)[x] = w; }
  std::vector<uint32_t> Words() const {
    std::vector<uint32_t> out;
    for (int y = 0; y < data_->height(); ++y) out.insert(out.end(), data_->Row(y), data_->Row(y) + data_->width());
    return out;
  }

 private:
  vxm::BitmapData* data_;
};

// Every notification while alive: (user, rectangle).
class NotificationLog {
 public:
  NotificationLog() {
    current_ = this;
    vxm::SetBitmapUserNotifier([](void* user, const vxm::SRect& r) { current_->seen.emplace_back(user, r); });
  }
  ~NotificationLog() {
    vxm::SetBitmapUserNotifier(nullptr);
    current_ = nullptr;
  }
  std::vector<std::pair<void*, vxm::SRect>> seen;

 private:
  static inline NotificationLog* current_ = nullptr;
};

inline vxm::SRect Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
  vxm::SRect r;
  r.xmin = x;
  r.xmax = x + w;
  r.ymin = y;
  r.ymax = y + h;
  return r;
}

}  // namespace bdtest
