/*
 * Writes a PDF through one cairo surface and one drawing context, which exist together from a
 * successful Open until Close. Open sets up a transform from printer pixels to points, and the
 * drawing calls go through it. Each page is bracketed by a cairo save and restore, so its clip and
 * any settings changed on it end with the page. Drawing calls report nothing themselves: cairo
 * keeps the first error in the context, and BeginPage, EndPage and Close turn it into false.
 * Without an open document they do nothing.
 */
#include "platform/print/pdf_document.h"

#include <cairo/cairo-pdf.h>
#include <cairo/cairo.h>

#include <cstddef>
#include <cstring>

namespace vxm {

// The result of Close is lost here, so a caller that needs to know whether the file was written
// must call Close itself.
PdfDocument::~PdfDocument() { Close(); }

bool PdfDocument::Open(const char* path, double widthPoints, double heightPoints, double dpi) {
  PdfPageGeometry geometry;
  geometry.paperWidth = widthPoints;
  geometry.paperHeight = heightPoints;
  geometry.dpiX = geometry.dpiY = dpi;
  return Open(path, geometry);
}

bool PdfDocument::Open(const char* path, const PdfPageGeometry& geometry) {
  Close();
  const double printableWidth = geometry.paperWidth - geometry.marginLeft - geometry.marginRight;
  const double printableHeight = geometry.paperHeight - geometry.marginTop - geometry.marginBottom;
  // At least one point must be left to print on in each direction, and a resolution below 1 is
  // refused before it can divide the scale.
  if (path == nullptr || path[0] == 0 || printableWidth < 1 || printableHeight < 1 || geometry.dpiX < 1 ||
      geometry.dpiY < 1 || geometry.marginLeft < 0 || geometry.marginTop < 0) {
    return false;
  }
  cairo_surface_t* surface = cairo_pdf_surface_create(path, geometry.paperWidth, geometry.paperHeight);
  // On failure cairo returns a surface in an error state, not null, and that one has to be
  // destroyed too.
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
  // Drawing units are printer pixels from the printable area's corner.
  cairo_translate(cr, geometry.marginLeft, geometry.marginTop);
  // The margins are in points, so the move above has to come before this scale. At 300 dpi one
  // pixel becomes 72 / 300 = 0.24 points.
  cairo_scale(cr, 72.0 / geometry.dpiX, 72.0 / geometry.dpiY);
  surface_ = surface;
  cr_ = cr;
  // Fractions of a pixel are cut off. Letter width with 18 point margins at 300 dpi gives (612 -
  // 36) * 300 / 72 = 2400 pixels.
  pixelWidth_ = int32_t(printableWidth * geometry.dpiX / 72.0);
  pixelHeight_ = int32_t(printableHeight * geometry.dpiY / 72.0);
  return true;
}

bool PdfDocument::BeginPage() {
  // Pages do not nest, and a cairo error is permanent, so after one no further page can begin.
  if (cr_ == nullptr || inPage_ || cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return false;
  inPage_ = true;
  // The page's drawing stays inside the printable area.
  cairo_save(cr_);
  cairo_rectangle(cr_, 0, 0, pixelWidth_, pixelHeight_);
  cairo_clip(cr_);
  return true;
}

bool PdfDocument::EndPage() {
  if (cr_ == nullptr || !inPage_) return false;
  inPage_ = false;
  // Pairs with the save in BeginPage. Every SaveState on the page must have had its RestoreState
  // by now, or this restore undoes the wrong level and the page's clip lives on.
  cairo_restore(cr_);
  cairo_show_page(cr_);
  return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
}

bool PdfDocument::Close() {
  if (cr_ == nullptr) return false;
  if (inPage_) cairo_restore(cr_);
  bool written = cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr_);
  // Finishing the surface writes out the rest of the file, so write errors can first appear here
  // and the surface status is checked only afterwards.
  cairo_surface_finish(surface_);
  written = written && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface_);
  cr_ = nullptr;
  surface_ = nullptr;
  inPage_ = false;
  return written;
}

namespace {

// A new image surface whose pixels the caller writes (then marks dirty);
// null when it cannot be made.
cairo_surface_t* WritableImage(cairo_format_t format, int32_t width, int32_t height, uint8_t** data, int* stride) {
  cairo_surface_t* image = cairo_image_surface_create(format, width, height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return nullptr;
  }
  // Cairo requires a flush before its pixels are touched directly, and a dirty mark once they have
  // been changed.
  cairo_surface_flush(image);
  *data = cairo_image_surface_get_data(image);
  *stride = cairo_image_surface_get_stride(image);
  return image;
}

}  // namespace

void PdfDocument::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t red, uint8_t green,
                           uint8_t blue) {
  if (cr_ == nullptr || width <= 0 || height <= 0) return;
  cairo_set_source_rgb(cr_, red / 255.0, green / 255.0, blue / 255.0);
  cairo_rectangle(cr_, x, y, width, height);
  cairo_fill(cr_);
}

void PdfDocument::DrawBgrImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t x,
                               int32_t y, int32_t drawWidth, int32_t drawHeight) {
  DrawImage(pixels, false, width, height, stride, x, y, drawWidth, drawHeight);
}

void PdfDocument::DrawArgbImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t x,
                                int32_t y, int32_t drawWidth, int32_t drawHeight) {
  DrawImage(pixels, true, width, height, stride, x, y, drawWidth, drawHeight);
}

void PdfDocument::DrawImage(const uint8_t* pixels, bool withAlpha, int32_t width, int32_t height, int32_t stride,
                            int32_t x, int32_t y, int32_t drawWidth, int32_t drawHeight) {
  if (cr_ == nullptr || pixels == nullptr || width <= 0 || height <= 0 || drawWidth <= 0 || drawHeight <= 0) return;
  uint8_t* out = nullptr;
  int outStride = 0;
  cairo_surface_t* image =
      WritableImage(withAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height, &out, &outStride);
  if (image == nullptr) return;
  for (int32_t row = 0; row < height; ++row) {
    // The offset is signed, so a negative stride also works, with pixels pointing at the top row
    // of an image stored bottom-up.
    const uint8_t* in = pixels + std::ptrdiff_t(row) * stride;
    auto* words = reinterpret_cast<uint32_t*>(out + size_t(row) * size_t(outStride));
    if (withAlpha) {
      std::memcpy(words, in, size_t(width) * 4);
      continue;
    }
    for (int32_t col = 0; col < width; ++col, in += 3) {
      // The bytes 10, 20, 30 (blue, green, red) become the word 0xFF1E140A.
      words[col] = 0xFF000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
    }
  }
  cairo_surface_mark_dirty(image);
  cairo_save(cr_);
  cairo_translate(cr_, x, y);
  // One unit is now one source pixel: an image 100 wide drawn 250 wide gets a scale of 2.5, and
  // the rectangle below stays in source pixels.
  cairo_scale(cr_, double(drawWidth) / width, double(drawHeight) / height);
  cairo_set_source_surface(cr_, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr_, 0, 0, width, height);
  cairo_fill(cr_);
  cairo_restore(cr_);
  cairo_surface_destroy(image);
}

void PdfDocument::PaintThroughMask(const uint8_t* bits, int32_t width, int32_t height, int32_t stride, int32_t x,
                                   int32_t y, int32_t drawWidth, int32_t drawHeight, uint8_t red, uint8_t green,
                                   uint8_t blue) {
  if (cr_ == nullptr || bits == nullptr || width <= 0 || height <= 0 || drawWidth <= 0 || drawHeight <= 0) return;
  uint8_t* out = nullptr;
  int outStride = 0;
  cairo_surface_t* mask = WritableImage(CAIRO_FORMAT_A1, width, height, &out, &outStride);
  if (mask == nullptr) return;
  // Cairo keeps one-bit pixels in native 32-bit words, the first pixel in
  // the lowest bit on this (little-endian) platform.
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* in = bits + std::ptrdiff_t(row) * stride;
    auto* words = reinterpret_cast<uint32_t*>(out + size_t(row) * size_t(outStride));
    // The loop only sets bits, so the row has to start out as zeros.
    std::memset(words, 0, size_t(outStride));
    for (int32_t col = 0; col < width; ++col) {
      // The bit order is reversed within each byte. Column 10 is read from byte 1 with mask 0x20
      // and written to bit 10 of word 0; column 33 goes to bit 1 of word 1.
      if (in[col >> 3] & (0x80 >> (col & 7))) words[col >> 5] |= 1u << (col & 31);
    }
  }
  cairo_surface_mark_dirty(mask);
  cairo_save(cr_);
  cairo_translate(cr_, x, y);
  cairo_scale(cr_, double(drawWidth) / width, double(drawHeight) / height);
  cairo_set_source_rgb(cr_, red / 255.0, green / 255.0, blue / 255.0);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
  // Nearest keeps every mask pixel fully on or off when stretched, where smoothing would blur the
  // edges.
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_mask(cr_, pattern);
  cairo_pattern_destroy(pattern);
  cairo_restore(cr_);
  cairo_surface_destroy(mask);
}

void PdfDocument::SaveState() {
  if (cr_ != nullptr) cairo_save(cr_);
}

// Needs an earlier SaveState on the same page. One restore too many takes away the page's own
// clip, and with nothing left to restore cairo enters its permanent error state.
void PdfDocument::RestoreState() {
  if (cr_ != nullptr) cairo_restore(cr_);
}

void PdfDocument::NewPath() {
  if (cr_ != nullptr) cairo_new_path(cr_);
}

void PdfDocument::MoveTo(double x, double y) {
  if (cr_ != nullptr) cairo_move_to(cr_, x, y);
}

void PdfDocument::LineTo(double x, double y) {
  if (cr_ != nullptr) cairo_line_to(cr_, x, y);
}

void PdfDocument::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (cr_ != nullptr) cairo_curve_to(cr_, x1, y1, x2, y2, x3, y3);
}

void PdfDocument::FillPath(bool nonZero, uint8_t red, uint8_t green, uint8_t blue) {
  if (cr_ == nullptr) return;
  // For two nested squares drawn in the same direction, winding fills both, while even-odd leaves
  // the inner one empty.
  cairo_set_fill_rule(cr_, nonZero ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_source_rgb(cr_, red / 255.0, green / 255.0, blue / 255.0);
  cairo_fill(cr_);
}

void PdfDocument::StrokePath(double width, uint8_t red, uint8_t green, uint8_t blue) {
  if (cr_ == nullptr) return;
  // The width is in printer pixels and goes through the page scale, so with different dpiX and
  // dpiY a line's thickness depends on its direction.
  cairo_set_line_width(cr_, width);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  cairo_set_source_rgb(cr_, red / 255.0, green / 255.0, blue / 255.0);
  cairo_stroke(cr_);
}

void PdfDocument::ClipToPath(bool nonZero) {
  if (cr_ == nullptr) return;
  cairo_set_fill_rule(cr_, nonZero ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  // A clip can only shrink. To widen it again, call SaveState before and RestoreState after.
  cairo_clip(cr_);
}

void PdfDocument::ClipToRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (cr_ == nullptr) return;
  cairo_new_path(cr_);
  // A negative size counts as 0, which leaves an empty clip, so nothing more shows until the state
  // is restored.
  cairo_rectangle(cr_, x, y, width < 0 ? 0 : width, height < 0 ? 0 : height);
  cairo_clip(cr_);
}

void PdfDocument::DrawText(const char* utf8, const char* family, bool bold, bool italic, double size, double x,
                           double y, uint8_t red, uint8_t green, uint8_t blue) {
  if (cr_ == nullptr || utf8 == nullptr || utf8[0] == 0 || size <= 0) return;
  cairo_save(cr_);
  cairo_select_font_face(cr_, family != nullptr && family[0] != 0 ? family : "sans-serif",
                         italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr_, size);
  cairo_set_source_rgb(cr_, red / 255.0, green / 255.0, blue / 255.0);
  cairo_move_to(cr_, x, y);
  cairo_show_text(cr_, utf8);
  // Showing text leaves a current point behind, and cairo's save and restore do not cover the
  // path. Without this the next path could start at the end of the text.
  cairo_new_path(cr_);
  cairo_restore(cr_);
}

}  // namespace vxm
