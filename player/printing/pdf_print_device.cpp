/*
 * Forwards page drawing to a PdfDocument, turning rectangles from edges into an origin and a size.
 * The constructor opens the document and takes the page size from it. Drawing inside a path
 * brackets the clip with a saved state, so that later drawing is not confined by it.
 */
#include "player/printing/pdf_print_device.h"

#include <cstddef>

#include "render/pixels/pixel_surface.h"

namespace vxm {

PdfPrintDevice::PdfPrintDevice(const char* path, double widthPoints, double heightPoints, double dpi)
    : PdfPrintDevice(path, PdfPageGeometry{widthPoints, heightPoints, 0, 0, 0, 0, dpi, dpi}) {}

PdfPrintDevice::PdfPrintDevice(const char* path, const PdfPageGeometry& geometry)
    : path_(path != nullptr ? path : "") {
  startFailed = !document_.Open(path, geometry);
  pageWidth = deviceWidth = document_.pixelWidth();
  pageHeight = deviceHeight = document_.pixelHeight();
  // Points become pixels at 72 points an inch, with fractions dropped: 612 points at 300 pixels an
  // inch are 2550.
  paperWidth = int32_t(geometry.paperWidth * geometry.dpiX / 72.0);
  paperHeight = int32_t(geometry.paperHeight * geometry.dpiY / 72.0);
  resolutionX = geometry.dpiX;
  resolutionY = geometry.dpiY;
}

void PdfPrintDevice::FillRect(const SRect& rect, uint8_t red, uint8_t green, uint8_t blue) {
  document_.FillRect(rect.xmin, rect.ymin, rect.xmax - rect.xmin, rect.ymax - rect.ymin, red, green, blue);
}

void PdfPrintDevice::DrawSurfaceInPath(PixelSurface* surface, const SRect& rect, bool nonZero) {
  document_.SaveState();
  // The current path must already hold the outline, since it becomes the clip for the image.
  document_.ClipToPath(nonZero);
  StretchSurface(surface, rect);
  document_.RestoreState();
}

void PdfPrintDevice::PaintMaskInPath(const uint8_t* bits, int32_t rowBytes, int32_t width, int32_t height,
                                     const SRect& rect, bool nonZero, uint8_t red, uint8_t green, uint8_t blue) {
  document_.SaveState();
  document_.ClipToPath(nonZero);
  document_.PaintThroughMask(bits, width, height, rowBytes, rect.xmin, rect.ymin, rect.xmax - rect.xmin,
                             rect.ymax - rect.ymin, red, green, blue);
  document_.RestoreState();
}

void PdfPrintDevice::StretchSurface(PixelSurface* surface, const SRect& rect) {
  if (surface == nullptr || surface->bits == nullptr) return;
  // Other formats draw nothing, and the caller is not told.
  if (surface->format != kFormat24 && surface->format != kFormat32Alpha) return;
  const uint8_t* top = surface->bits;
  int32_t stride = surface->rowBytes;
  if (surface->bottomUp) {
    // The document is given the top row first. With 100 rows of 400 bytes stored bottom up, the
    // start moves on by 39600 bytes and the stride becomes -400, so the rows are read backwards
    // through memory.
    top += std::ptrdiff_t(surface->height - 1) * stride;
    stride = -stride;
  }
  if (surface->format == kFormat32Alpha) {
    document_.DrawArgbImage(top, surface->width, surface->height, stride, rect.xmin, rect.ymin,
                            rect.xmax - rect.xmin, rect.ymax - rect.ymin);
    return;
  }
  document_.DrawBgrImage(top, surface->width, surface->height, stride, rect.xmin, rect.ymin, rect.xmax - rect.xmin,
                         rect.ymax - rect.ymin);
}

}  // namespace vxm
