// TextPainter: the one object through which a text field measures and draws.
// The base class serves fields with embedded outlines; the device painter
// derives from it and serves device fonts. Every measuring operation opens
// it with Begin(nullptr) and closes it with End().
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "text/formats/text_format_record.h"
#include "text/layout/text_line.h"

namespace vxm {

class AaGlyphPainter;
class EditText;
class HashTable;
struct Character;
struct TextPaintRequest;  // the render request of a drawing pass

enum TextPainterMode : int32_t { kPainterClosed = 0, kPainterDevice = 1, kPainterEmbedded = 2 };

class TextPainter {
 public:
  explicit TextPainter(EditText* owner);
  virtual ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  // Opens one level; the first level fixes the mode (device fonts unless
  // the field has embedded outlines).
  void Begin(const TextPaintRequest* request);
  // Closes one level; true when the last one closed.
  bool Leave();

  // --- the slots (the base does nothing and answers 0 or false) ---
  virtual void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color, int32_t width);
  virtual void BeginGdi(const TextPaintRequest* request);
  virtual void End() { Leave(); }
  // Device mode: the width of the cells in device units; the height to
  // *heightOut when given.
  virtual int32_t MeasureText(const CharCell* cells, int32_t n, int version, int32_t* heightOut);
  virtual void DrawText(int32_t x, int32_t y, const CharCell* cells, int32_t n, uint32_t color, int version);
  virtual void FillRectDevice(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);
  // Metrics of the selected device font.
  virtual void GetMetrics(int32_t* ascent, int32_t* descent, int32_t* averageWidth);
  // The selected format's metrics with this painter.
  virtual void EnsureSelectedMetrics(int version);
  // The font of the selected format and its code-table position.
  virtual const Character* GetFont(int32_t* codeTableOffset);
  // New MemAlloc'd array of n glyph indices (65535 = missing), or null.
  virtual uint16_t* GlyphIndices(const CharCell* cells, int32_t n);
  virtual const HashTable* GetKerningTable();
  virtual bool IsKerning();
  virtual int32_t GetLetterSpacing();
  virtual int32_t GetSize();
  // Makes a format current (the device painter also chooses its font).
  virtual void SelectFormat(const TextFormatRecord& format, int version);

  // The advance of n cells with the selected format, in layout units; a
  // whole number on the integer path. *lastKerning (when given) gets the
  // kerning adjustment of the run's last cell; glyphRenderer null = the
  // integer path.
  double RunWidth(const CharCell* cells, int32_t n, int32_t* lastKerning, void* glyphRenderer, double origin);
  double PreciseRunWidth(const CharCell* cells, const uint16_t* glyphs, int32_t n, int32_t* lastKerning,
                         AaGlyphPainter* renderer, Character* font, uint32_t fontHash, double origin);

  // --- drawing (text/layout/text_glyph_drawing.cpp) ---
  // Draws the cells with the selected format at pen x on baseline y:
  // device text in device mode, glyph outlines into the display object's
  // drawing with embedded outlines (glyphRenderer null = the outline path).
  void DrawGlyphRun(double x, int32_t y, const CharCell* cells, int32_t n, uint32_t color, void* glyphRenderer);
  // The advanced path of DrawGlyphRun: false when the renderer does not
  // serve this run (the outline path draws it then).
  bool DrawAdvancedGlyphRun(AaGlyphPainter* renderer, double x, int32_t y, const CharCell* cells, int32_t n,
                            uint32_t color);
  // A filled rectangle: device fill, or an outline into the field's own drawing.
  void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);
  // A rectangle filled and/or outlined.
  void DrawBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t lineColor, uint32_t fillColor, bool drawLine,
               bool drawFill);

  EditText* field;
  void* targetSurface = nullptr;
  SRect clip;
  int32_t mode = kPainterClosed;
  uint32_t formatSelected = 0;
  int32_t nesting = 0;
  // A copy of the format selected last (its device-font cache is the device painter's).
  RunFormatRecord format;
};

// The painter a new field gets: the device painter (text/layout/device_text.cpp).
TextPainter* NewFieldPainter(EditText* field);

}  // namespace vxm
