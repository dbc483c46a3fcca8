// A printer that writes its pages into a PDF file: what the print dialog
// gives where no other printer is chosen, and in headless runs.
#pragma once

#include <string>

#include "platform/print/pdf_document.h"
#include "player/print_job.h"

namespace vxm {

class PdfPrintDevice : public PrintDevice {
 public:
  // Letter pages (612 x 792 points) at 72 pixels an inch unless given;
  // startFailed when the file cannot be made.
  explicit PdfPrintDevice(const char* path, double widthPoints = 612, double heightPoints = 792, double dpi = 72);
  // Pages of a printer's sheet: the page is its printable area, the paper
  // the whole sheet, both in its pixels.
  PdfPrintDevice(const char* path, const PdfPageGeometry& geometry);

  void EndDocument() override { CloseDocument(); }
  int StartPage() override { return document_.BeginPage() ? 1 : 0; }
  int EndPage() override { return document_.EndPage() ? 1 : 0; }
  void FillRect(const SRect& rect, uint8_t red, uint8_t green, uint8_t blue) override;
  void StretchSurface(PixelSurface* surface, const SRect& rect) override;
  void SaveState() override { document_.SaveState(); }
  void RestoreState() override { document_.RestoreState(); }
  void BeginPath() override { document_.NewPath(); }
  void MoveTo(int32_t x, int32_t y) override { document_.MoveTo(x, y); }
  void LineTo(int32_t x, int32_t y) override { document_.LineTo(x, y); }
  void CurveTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) override {
    document_.CurveTo(x1, y1, x2, y2, x3, y3);
  }
  void FillPath(bool nonZero, uint8_t red, uint8_t green, uint8_t blue) override {
    document_.FillPath(nonZero, red, green, blue);
  }
  void StrokePath(int32_t width, uint8_t red, uint8_t green, uint8_t blue) override {
    document_.StrokePath(width, red, green, blue);
  }
  void ClipToPath(bool nonZero) override { document_.ClipToPath(nonZero); }
  void IntersectClip(const SRect& rect) override {
    document_.ClipToRect(rect.xmin, rect.ymin, rect.xmax - rect.xmin, rect.ymax - rect.ymin);
  }
  void DrawSurfaceInPath(PixelSurface* surface, const SRect& rect, bool nonZero) override;
  void PaintMaskInPath(const uint8_t* bits, int32_t rowBytes, int32_t width, int32_t height, const SRect& rect,
                       bool nonZero, uint8_t red, uint8_t green, uint8_t blue) override;
  void DrawText(const char* utf8, const char* family, bool bold, bool italic, int32_t size, int32_t x, int32_t y,
                uint8_t red, uint8_t green, uint8_t blue) override {
    document_.DrawText(utf8, family, bold, italic, size, x, y, red, green, blue);
  }

 protected:
  const std::string& path() const { return path_; }
  // False when the file was not written whole.
  bool CloseDocument() { return document_.Close(); }

 private:
  std::string path_;
  PdfDocument document_;
};

}  // namespace vxm
