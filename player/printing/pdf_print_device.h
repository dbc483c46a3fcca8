// A printer that writes its pages into a PDF file: what the print dialog
// gives where no other printer is chosen, and in headless runs.
#pragma once

#include "platform/print/pdf_document.h"
#include "player/print_job.h"

namespace vxm {

class PdfPrintDevice : public PrintDevice {
 public:
  // Letter pages (612 x 792 points) at 72 pixels an inch unless given;
  // startFailed when the file cannot be made.
  explicit PdfPrintDevice(const char* path, double widthPoints = 612, double heightPoints = 792, double dpi = 72);

  void EndDocument() override { document_.Close(); }
  int StartPage() override { return document_.BeginPage() ? 1 : 0; }
  int EndPage() override { return document_.EndPage() ? 1 : 0; }
  void FillRect(const SRect& rect, uint8_t red, uint8_t green, uint8_t blue) override;
  void StretchSurface(PixelSurface* surface, const SRect& rect) override;

 private:
  PdfDocument document_;
};

}  // namespace vxm
