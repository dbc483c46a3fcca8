#include "platform/print/pdf_document.h"

#include <cairo/cairo-pdf.h>
#include <cairo/cairo.h>

#include <cstddef>

namespace vxm {

PdfDocument::~PdfDocument() { Close(); }

bool PdfDocument::Open(const char* path, double widthPoints, double heightPoints, double dpi) {
  Close();
  if (path == nullptr || path[0] == 0 || widthPoints < 1 || heightPoints < 1 || dpi < 1) return false;
  cairo_surface_t* surface = cairo_pdf_surface_create(path, widthPoints, heightPoints);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Vexil");
  cairo_t* cr = cairo_create(surface);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return false;
  }
  // Drawing units are printer pixels.
  cairo_scale(cr, 72.0 / dpi, 72.0 / dpi);
  surface_ = surface;
  cr_ = cr;
  dpi_ = dpi;
  pixelWidth_ = int32_t(widthPoints * dpi / 72.0);
  pixelHeight_ = int32_t(heightPoints * dpi / 72.0);
  return true;
}

bool PdfDocument::BeginPage() {
  if (cr_ == nullptr || cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return false;
  inPage_ = true;
  return true;
}

bool PdfDocument::EndPage() {
  if (cr_ == nullptr || !inPage_) return false;
  inPage_ = false;
  cairo_show_page(cr_);
  return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
}

void PdfDocument::Close() {
  if (cr_ == nullptr) return;
  cairo_destroy(cr_);
  cairo_surface_finish(surface_);
  cairo_surface_destroy(surface_);
  cr_ = nullptr;
  surface_ = nullptr;
  inPage_ = false;
}

void PdfDocument::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t red, uint8_t green,
                           uint8_t blue) {
  if (cr_ == nullptr || width <= 0 || height <= 0) return;
  cairo_set_source_rgb(cr_, red / 255.0, green / 255.0, blue / 255.0);
  cairo_rectangle(cr_, x, y, width, height);
  cairo_fill(cr_);
}

void PdfDocument::DrawBgrImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t x,
                               int32_t y, int32_t drawWidth, int32_t drawHeight) {
  if (cr_ == nullptr || pixels == nullptr || width <= 0 || height <= 0 || drawWidth <= 0 || drawHeight <= 0) return;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return;
  }
  cairo_surface_flush(image);
  uint8_t* out = cairo_image_surface_get_data(image);
  const int outStride = cairo_image_surface_get_stride(image);
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* in = pixels + std::ptrdiff_t(row) * stride;
    auto* words = reinterpret_cast<uint32_t*>(out + size_t(row) * size_t(outStride));
    for (int32_t col = 0; col < width; ++col, in += 3) {
      words[col] = 0xFF000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
    }
  }
  cairo_surface_mark_dirty(image);
  cairo_save(cr_);
  cairo_translate(cr_, x, y);
  cairo_scale(cr_, double(drawWidth) / width, double(drawHeight) / height);
  cairo_set_source_surface(cr_, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr_, 0, 0, width, height);
  cairo_fill(cr_);
  cairo_restore(cr_);
  cairo_surface_destroy(image);
}

}  // namespace vxm
