// The printer of this platform: a PDF file written page by page (cairo).
// Coordinates are printer pixels at the document's resolution, the origin at
// the top-left corner of the page's printable area.
#pragma once

#include <cstdint>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace vxm {

// A sheet in points (1/72 inch), the margins that are not printed on, and
// the printer pixels an inch across and down.
struct PdfPageGeometry {
  double paperWidth = 612;
  double paperHeight = 792;
  double marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
  double dpiX = 72;
  double dpiY = 72;
};

class PdfDocument {
 public:
  PdfDocument() = default;
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // Starts the file with pages of widthPoints x heightPoints (1/72 inch)
  // drawn at dpi pixels an inch; false when the file cannot be made.
  bool Open(const char* path, double widthPoints, double heightPoints, double dpi);
  // The same on the sheet of the geometry: the pixels cover its printable
  // area, and nothing is drawn in the margins.
  bool Open(const char* path, const PdfPageGeometry& geometry);
  bool isOpen() const { return cr_ != nullptr; }
  // The printable area in printer pixels.
  int32_t pixelWidth() const { return pixelWidth_; }
  int32_t pixelHeight() const { return pixelHeight_; }

  // Pages are drawn between these; false when the document has failed.
  bool BeginPage();
  bool EndPage();
  // Writes out the document; nothing can be drawn afterwards. False when
  // the file could not be written whole.
  bool Close();

  void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue);
  // Rows of 3 bytes a pixel (blue, green, red), stride bytes apart, stretched
  // over the rectangle.
  void DrawBgrImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t x, int32_t y,
                    int32_t drawWidth, int32_t drawHeight);
  // Rows of premultiplied 0xAARRGGBB words, drawn over what is there.
  void DrawArgbImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t x, int32_t y,
                     int32_t drawWidth, int32_t drawHeight);

  // The colour painted through a one-bit mask stretched over the rectangle:
  // rows of width bits (the leftmost pixel in the top bit of each byte),
  // stride bytes apart; a 1 paints, a 0 leaves the page as it is.
  void PaintThroughMask(const uint8_t* bits, int32_t width, int32_t height, int32_t stride, int32_t x, int32_t y,
                        int32_t drawWidth, int32_t drawHeight, uint8_t red, uint8_t green, uint8_t blue);

  // Vector drawing: a path of lines and cubic curves (printer pixels), then
  // filled, stroked (round caps and joins) or intersected with the clip.
  // Filling, stroking and clipping use the path up; nonZero chooses the
  // winding rule over even-odd.
  void SaveState();
  void RestoreState();
  void NewPath();
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void FillPath(bool nonZero, uint8_t red, uint8_t green, uint8_t blue);
  void StrokePath(double width, uint8_t red, uint8_t green, uint8_t blue);
  void ClipToPath(bool nonZero);
  void ClipToRect(int32_t x, int32_t y, int32_t width, int32_t height);
  // Text in the named font family (pixels tall, baseline at y).
  void DrawText(const char* utf8, const char* family, bool bold, bool italic, double size, double x, double y,
                uint8_t red, uint8_t green, uint8_t blue);

 private:
  void DrawImage(const uint8_t* pixels, bool withAlpha, int32_t width, int32_t height, int32_t stride, int32_t x,
                 int32_t y, int32_t drawWidth, int32_t drawHeight);

  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  int32_t pixelWidth_ = 0;
  int32_t pixelHeight_ = 0;
  bool inPage_ = false;
};

}  // namespace vxm
