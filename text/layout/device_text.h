// DeviceText: the painter of fields without embedded outlines. It chooses
// and makes a device font for each selected run format, measures and draws
// runs with it (narrow text in one piece, other text with linked fonts for
// the characters the font lacks), fills rectangles and draws lines, and
// draws into plain-memory surfaces through the shared one-bit mask.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/geometry.h"
#include "platform/fonts/device_font.h"
#include "platform/fonts/device_text_dc.h"
#include "text/layout/device_font_linker.h"
#include "text/layout/text_painter.h"

namespace vxm {

class DeviceText : public TextPainter {
 public:
  explicit DeviceText(EditText* owner);
  ~DeviceText() override;

  void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color, int32_t flag) override;
  void BeginGdi(const TextPaintRequest* request) override;
  void End() override;
  int32_t MeasureText(const CharCell* cells, int32_t n, int version, int32_t* heightOut) override;
  void DrawText(int32_t x, int32_t y, const CharCell* cells, int32_t n, uint32_t color, int version) override;
  void FillRectDevice(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) override;
  void GetMetrics(int32_t* ascent, int32_t* descent, int32_t* averageWidth) override;
  void SelectFormat(const TextFormatRecord& format, int version) override;

  // Narrows the clip of device drawing to the rectangle (device pixels).
  void SetClip(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

  // The device context in use while painting in device mode; null otherwise.
  DeviceTextDc* dc() const { return dc_; }
  // The description of the selected font.
  const DeviceFontDesc& selectedDesc() const { return desc_; }
  DeviceFontLinker& linker() { return linker_; }
  // Drawing into a plain-memory surface through the one-bit mask.
  bool maskMode() const { return maskMode_; }

  // Frees the device fonts cached in the owner field's formats and in the
  // painter's own format.
  void FreeCachedFonts();

 private:
  friend DeviceFont* CreateDeviceFont(DeviceText* painter, TextFormatRecord* format, void** cache, int version,
                                      int language);
  // Text of the cells as the font system draws it: narrow text in the
  // system code page converted back (no linking), else UTF-16. Returns
  // the unit count; *wide tells which.
  int32_t CellUnits(const CharCell* cells, int32_t n, int version, uint16_t* out, bool* wide) const;
  uint32_t MapColor(uint32_t color) const;
  // The other modes: a one-pixel line as a stroke shape into the field's own
  // drawing (ownDrawing) or into the display object's; a clip rectangle.
  void DrawOutlineLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color, bool ownDrawing);
  void AddClipRect(const SRect& rect);
  // Draws (or measures) units at (x, y) through the context or the mask.
  int32_t Run(bool draw, int32_t x, int32_t y, const uint16_t* units, int32_t count, bool wide, int32_t* height);
  // Composes the mask's (x1, y1)-(x2, y2) in the colour after drawing white there.
  bool PrepareMask(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void ComposeMask(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t rgb);

  DeviceTextDc* dc_ = nullptr;              // in use while painting in device mode
  std::unique_ptr<DeviceTextDc> ownDc_;     // over the target surface, or the memory context
  std::unique_ptr<DeviceTextDc> maskDc_;    // over the shared mask while drawing into it
  DeviceTextTarget plain_;                  // the plain-memory target of the mask
  bool maskMode_ = false;
  DeviceFontDesc desc_;
  DeviceFontLinker linker_;
  std::vector<DeviceFont*> retired_;  // fonts of formats replaced while painting
  bool clipSaved_ = false;  // the clip was narrowed since painting began
};

// The device font of a format for a painter (its context, its field's
// layout height), cached in *cache; null without one. Also makes the input
// method's composition font.
DeviceFont* CreateDeviceFont(DeviceText* painter, TextFormatRecord* format, void** cache, int version, int language);

}  // namespace vxm
