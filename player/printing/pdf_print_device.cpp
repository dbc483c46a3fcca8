#include "player/printing/pdf_print_device.h"

#include <cstddef>

#include "render/pixels/pixel_surface.h"

namespace vxm {

PdfPrintDevice::PdfPrintDevice(const char* path, double widthPoints, double heightPoints, double dpi) {
  startFailed = !document_.Open(path, widthPoints, heightPoints, dpi);
  pageWidth = deviceWidth = document_.pixelWidth();
  pageHeight = deviceHeight = document_.pixelHeight();
  resolutionX = resolutionY = dpi;
}

void PdfPrintDevice::FillRect(const SRect& rect, uint8_t red, uint8_t green, uint8_t blue) {
  document_.FillRect(rect.xmin, rect.ymin, rect.xmax - rect.xmin, rect.ymax - rect.ymin, red, green, blue);
}

void PdfPrintDevice::StretchSurface(PixelSurface* surface, const SRect& rect) {
  if (surface == nullptr || surface->bits == nullptr || surface->format != kFormat24) return;
  const uint8_t* top = surface->bits;
  int32_t stride = surface->rowBytes;
  if (surface->bottomUp) {
    top += std::ptrdiff_t(surface->height - 1) * stride;
    stride = -stride;
  }
  document_.DrawBgrImage(top, surface->width, surface->height, stride, rect.xmin, rect.ymin, rect.xmax - rect.xmin,
                         rect.ymax - rect.ymin);
}

}  // namespace vxm
