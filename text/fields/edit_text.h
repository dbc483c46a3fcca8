// EditText: the engine object behind a dynamic or input text field — built
// from a movie's edit-text record (placed), by script, or detached for
// measuring. It holds the text as lines of cells, the run and paragraph
// format tables, selection, scrolling, the variable binding and the painter.
// It lives on the collected heap; its destructor is the teardown.
#pragma once

#include <cstdint>

#include "core/memory/gc_object.h"
#include "core/base/geometry.h"
#include "core/base/matrix.h"
#include "player/input/text_bindings.h"
#include "player/input/text_focus_state.h"
#include "render/raster/color_transform.h"
#include "text/formats/text_format_record.h"
#include "text/layout/text_line.h"

namespace vxm {

class AaGlyphPainter;

struct Character;
class DisplayList;
class DisplayObject;
class GarbageCollector;
class PlayerCore;
class PlayerGlobals;
class RestrictSet;
class Sprite;
class TextPainter;
struct FillRecord;
struct RenderState;
class RasterContext;
struct TextPaintRequest;
struct InlineImage;
struct InlineImageTag;
struct PlaceRecord;
struct KeyEvent;
struct StyleSheetHook;
class FormatStack;
class TextFormatNative;

// flags: the low 16 bits come from the edit-text record.
constexpr uint32_t kEditHasFont = 0x0001;
constexpr uint32_t kEditHasMaxLength = 0x0002;
constexpr uint32_t kEditHasColor = 0x0004;
constexpr uint32_t kEditReadOnly = 0x0008;
constexpr uint32_t kEditPassword = 0x0010;
constexpr uint32_t kEditMultiline = 0x0020;
constexpr uint32_t kEditWordWrap = 0x0040;
constexpr uint32_t kEditHasText = 0x0080;
constexpr uint32_t kEditEmbedFonts = 0x0100;
constexpr uint32_t kEditHtml = 0x0200;
constexpr uint32_t kEditBorder = 0x0800;
constexpr uint32_t kEditNoSelect = 0x1000;
constexpr uint32_t kEditHasLayout = 0x2000;
constexpr uint32_t kEditAutoSize = 0x4000;
constexpr uint32_t kEditBackground = 0x8000;
constexpr uint32_t kEditScriptHScroll = 0x80000;

// autoSize values.
enum TextAutoSize : uint32_t { kAutoSizeNone = 0, kAutoSizeLeft = 1, kAutoSizeCenter = 2, kAutoSizeRight = 3 };

// Edit context-menu items (GetMenuState bits).
constexpr uint32_t kMenuStateCut = 2;
constexpr uint32_t kMenuStateCopy = 4;
constexpr uint32_t kMenuStatePaste = 8;
constexpr uint32_t kMenuStateDelete = 16;
constexpr uint32_t kMenuStateSelectAll = 32;

// The text area is the record's rectangle inset by this many twips.
constexpr int32_t kTextAreaInset = 40;

// Events of EditText::HandleMouse.
enum TextMouseEvent : int32_t {
  kMousePress = 0,
  kMouseDrag = 1,
  kMouseRelease = 2,
  kMouseMoveUp = 3,
  kMouseDoubleClick = 4,
  kMouseAutoScroll = 5,
};
// Two presses at one point within this time make a double click.
constexpr uint32_t kDoubleClickTimeMs = 500;

// A (line, column) position.
struct LinePosition {
  int32_t line = 0;
  int32_t column = 0;
};

// What the horizontal layout of one line starts from (layout units).
struct LineStartValues {
  double x0 = 0;
  int32_t available = 0;
  int32_t leftMargin = 0;
  int32_t rightMargin = 0;
  int32_t offset = 0;  // indent + block indent + bullet
  const ParagraphFormat* paragraph = nullptr;
};

class EditText : public GcObject, public BoundTextField {
 public:
  // A placed field of an edit-text display object (its character holds the record).
  explicit EditText(DisplayObject* object);
  // A field with no display object, measuring with the format's font.
  EditText(Sprite* movie, const TextFormatRecord* format);
  ~EditText() override;  // the teardown
  EditText(const EditText&) = delete;
  EditText& operator=(const EditText&) = delete;

  // On the collector of the display object / of the movie; null when memory runs out.
  static EditText* NewPlaced(DisplayObject* object);
  static EditText* NewDetached(GarbageCollector* gc, Sprite* movie, const TextFormatRecord* format);

  // Resets every field and reads the record of the display object's character.
  void InitFromCharacter(DisplayObject* object, Sprite* movie, const TextFormatRecord* format);
  int GetMovieVersion();
  bool HasFlag(uint32_t bit) const { return (flags & bit) != 0; }
  bool IsEditable() const { return (flags & kEditReadOnly) == 0 && styleSheet == nullptr; }
  // The timeline whose movie holds the field's fonts (null when detached).
  Sprite* FontMovie() const;
  void SetVariableName(const char* text);
  void Rebind();
  // Leaves the player's bindings table (boundPath is kept).
  void Unbind();
  // The display object is going away: unbound and without it from now on.
  void DetachObject();

  // --- formats ---
  int32_t InternRun(const TextFormatRecord& record);
  int32_t InternParagraph(const ParagraphFormat& record);
  RunFormatRecord* GetRun(int32_t index) const;
  ParagraphFormat* GetParagraph(int32_t index) const;
  void SetTextColor(uint32_t color);
  void InvalidateMetrics();
  void SetAutoSize(uint32_t mode);
  void ResetAllLineExtras();
  // currentFormat (and from version 8, the paragraph when given) from the record.
  void BuildDefaultFormat(TextFormatRecord* record, ParagraphFormat* paragraph);
  // 1 Latin, 2 Japanese, others as the font stores them.
  int GetFontLanguage();

  // --- lines and positions ---
  bool InsertLine(int32_t index);
  void DeleteLines(int32_t first, int32_t last);
  TextLine* Line(int32_t index) const { return index >= 0 && index < lineCount ? lines[index] : nullptr; }
  LinePosition IndexToLine(int32_t index) const;
  int32_t LineToIndex(int32_t line, int32_t column) const;
  bool GetCell(int32_t index, CharCell* out) const;
  uint16_t CharAt(int32_t index) const;
  CharCell* CopyCells(int32_t from, int32_t to) const;
  void WriteCells(int32_t index, const CharCell* source);
  void GetSelectionRange(int32_t* low, int32_t* high) const;
  // Narrow text of [from, to): LF becomes the separator (default CR LF), CR dropped.
  char* GetTextRange(int32_t from, int32_t to, const char* separator = "\r\n");
  char* GetValueText();
  void UpdateBoundVariable();
  void CopySelection();
  uint32_t GetMenuState();
  // Replaces the whole text by the units in currentFormat/currentParagraph
  // (LF and CR kept as line ends) and wraps it; false without memory.
  bool ReplaceAllText(const uint16_t* units, int32_t n);

  // --- line breaks ---
  bool BreakAfter(int32_t index);
  bool IsWordBoundary(int32_t index);

  // --- measuring (layout units) ---
  int32_t ScaleToLayout(int32_t value, bool vertical);
  void EnsureLineMetrics(int32_t line, LineMetrics* out);
  bool LineStart(int32_t line, LineStartValues* out);
  double MeasureRange(int32_t line, int32_t from, int32_t to, int32_t* right, bool relative, bool noAlign,
                      double origin);
  double GetColumnX(int32_t line, int32_t column, int32_t* right, bool noAlign, int32_t* lastKerning);
  int32_t ColumnAtX(int32_t line, int32_t x, bool noAlign);
  // The segment cache of a line, built when missing; null without memory.
  LineSegments* EnsureSegments(int32_t line);

  // --- layout ---
  void Relayout(int32_t firstLine, int32_t keepTail);
  int32_t WrapLine(int32_t line, int32_t averageWidth);
  void WrapLineV7(int32_t line, int32_t averageWidth);
  void ReflowLineOld(int32_t line);
  bool SetBounds(const SRect& rect);
  void UpdateMatrix();
  SRect GetBounds();

  // --- extents and scroll limits ---
  int32_t GetMaxScroll();
  int32_t GetMaxHScroll();
  int32_t GetHScrollMargin() const;
  int32_t GetTextWidth();
  int32_t GetTextHeight();

  // The record's text of a field without a bound variable, once (text/fields/edit_text_initial.cpp).
  void ShowInitialText();

  // --- drawing (text/fields/edit_text_draw.cpp, text/fields/field_drawing.cpp) ---
  // Builds the field's drawing through its painter: border and background,
  // the visible lines, selection, underlines, bullets and the caret. clip
  // (device fonts) narrows the device drawing; borderRect replaces the
  // transformed record bounds of a device-font field's box.
  void Draw(const TextPaintRequest* request, const SRect* clip, const SRect* borderRect);
  // A device-font field drawn into a bitmap of its own, which fills a
  // rectangle of the display object's render data; false when nothing was drawn.
  bool DrawToBitmap(RasterContext* raster, const RenderState& state);
  void FreeBitmapDrawing();
  // Whether the caret shows now: focused, selectable, blink on, window active.
  bool CaretShouldShow() const;
  // The visible area of the nearest enclosing clip with a scroll rectangle,
  // in the field's own coordinates; false when there is none.
  bool ScrollClipVisibleArea(SRect* out) const;
  // The fill record of a colour in a fill-record list (one per colour;
  // null for mask fields or without memory).
  FillRecord* FillFor(uint32_t color, FillRecord** list);
  // Frees the field's own drawing and its clip drawing.
  void ResetDrawing();
  bool HasDrawing() const;
  void ChooseGlyphRenderer();
  // The renderer that measurement uses: the drawing's, chosen again when a
  // drawing reset dropped it while the layout was measured with it; null
  // when the field lays out with whole advances.
  AaGlyphPainter* LayoutGlyphRenderer();
  // Lines, extents and wrap points measured again (the measuring mode changed).
  void RemeasureAllLines();
  // --- advanced anti-aliasing (text/advanced_glyph_painter*.cpp) ---
  // The advanced glyph renderer while it is in use, else null.
  AaGlyphPainter* GlyphPainter() const;
  void DropGlyphRenderer();

  // --- the bound variable (text/fields/edit_text_variable.cpp) ---
  // BoundTextField: the variable's new value, and scrolling through it.
  void ShowVariableText(Player& player, ScriptString* text) override;
  int32_t ScrollLine() const override;
  int32_t MaxScrollLine() const override;
  void SetScrollLine(Player& player, int32_t line) override;
  // Takes the bound variable's text, else the record's text (which then
  // becomes the variable's value), and gives back a focus kept across a
  // timeline rebuild.
  void SyncFromVariable();
  // Narrow text in the movie's encoding set as the variable's text (as HTML
  // for HTML fields); nothing happens when it equals the field's value.
  void SetVariableText(const char* text);

  // --- selection, caret and mouse ---
  // The one setter of the selection: both ends clamped to 0..length; the
  // current format follows the caret; scrolls the caret into view unless noScroll.
  void SetSelection(int32_t begin, int32_t end, bool noScroll);
  void ScrollToCaret();
  // The (line, column) under a point in field units; round takes the nearer boundary.
  LinePosition PointToPosition(int32_t x, int32_t y, bool round);
  int32_t PositionAtPoint(int32_t x, int32_t y, bool round);
  void MoveLeft(bool control, bool shift);
  void MoveRight(bool control, bool shift);
  void MoveHome(bool control, bool shift);
  void MoveEnd(bool control, bool shift);
  void MoveUp(bool control, bool shift);
  void MoveDown(bool control, bool shift);
  void PageUp(bool control, bool shift);
  void PageDown(bool control, bool shift);
  void SelectAll();
  // One mouse event (kMouse*) at a point in the stage's device units.
  void HandleMouse(int32_t x, int32_t y, int32_t event);
  // Every frame for the focused field: scrolls while a drag selection is
  // held outside the text area (one step per 100 ms).
  void DragAutoScroll();
  // The URL of the link under a point (device units) of an HTML field, or
  // null; *target gets the run's target or null. Both stay the field's.
  const char* FindLinkAt(int32_t x, int32_t y, const char** target);
  // Queues the link's URL request ("_self" without a target).
  void OpenLink(const char* url, const char* target);
  // A device point in field units (embedded outlines map it through fromDevice).
  SPoint MapPointToField(int32_t x, int32_t y);

  // --- scroll setters ---
  void SetScroll(int32_t value);
  void ScrollBy(int32_t delta);
  int32_t VisibleLineCount();
  void SetHScroll(int32_t value);

  // --- TextFormat objects, scroll events (text/formats/text_format_native_field.cpp, text/fields/edit_text_scroll.cpp) ---
  // The format of [begin, end) merged into native (both clamped to the text).
  void GetTextFormat(TextFormatNative* native, int32_t begin, int32_t end);
  // The format and paragraph of text typed next.
  void GetNewTextFormat(TextFormatNative* native);
  // The present properties onto [begin, end), then the lines laid out again.
  void SetTextFormat(const TextFormatNative& native, int32_t begin, int32_t end);
  void SetNewTextFormat(const TextFormatNative& native);
  // Queues "onScroller" when scroll, maxscroll, hscroll or maxhscroll
  // changed since the last report; true when it did.
  bool CheckScrollChange();
  // imageFlowChars and imageFlowY from lines 0..n-1.
  void SumLineMetrics(int32_t n);
  // The height of the lines above the first visible one (last reported scroll).
  int32_t ScrolledHeight();

  // --- editing and keys ---
  // Applies one key event; 1 when the text may have changed.
  uint8_t HandleKey(const KeyEvent& event);
  // The insertion routine: text replaces the selection (restrict set, glyph
  // filter, maxChars and overwrite mode apply to text from the user).
  void ReplaceSelection(const uint16_t* text, int32_t count, bool fromUser);
  // Narrow text in the movie's encoding (code page below version 6, UTF-8 from 6).
  void InsertNarrow(const char* text, int32_t byteCount, bool fromUser);
  // A typed character: one byte, or two (lead byte high) for a double-byte one.
  void InsertChar(uint32_t code);
  void DeleteRange(int32_t begin, int32_t end);
  void DeleteSelection();
  void DeleteForward();
  void DeleteBackward();
  void Cut();
  void Paste();

  // --- inline images (text/inline_image*.cpp) ---
  // A record for an img tag of the HTML import: position is the caret where
  // the placeholder space went, first says no text came before it. The run's
  // link (currentFormat) goes with it. Appended to `images`; null without memory.
  InlineImage* AppendInlineImage(const InlineImageTag& tag, int32_t position, bool first);
  InlineImage* GetInlineImages() const { return images; }
  // Called by the wrappers for each wrapped line (count cells, line index);
  // the first-line call starts an image that stands before all text.
  void PlaceImagesOnLine(int32_t count, const TextLine* line, int32_t index, bool firstLine);
  // After a full wrap: images past the last line go below all text.
  void LayoutImages();
  // A relayout from firstLine: the flow counters of the lines above it, and
  // from the top every image inactive.
  void ResetImageFlow(int32_t firstLine);
  // After new bounds: images laid out, positioned and their masks renewed.
  void RefreshImagesAfterBounds();
  // The lowest image bottom in twips, INT32_MIN without images.
  int32_t ImagesBottom();
  // Places the image's clip (library symbol, or the empty clip a file loads into).
  void CreateImageClip(InlineImage* image);
  // A loaded file's clip has its first frame (sizes in pixels).
  void OnImageLoaded(DisplayObject* clip, int32_t naturalWidth, int32_t naturalHeight);
  // Images whose placeholder lies in [begin, end) go with their clips.
  void RemoveImagesInRange(int32_t begin, int32_t end);
  // The image whose box strictly holds the point (device units when mapPoint).
  InlineImage* FindInlineImageAt(int32_t x, int32_t y, bool mapPoint);
  void PositionImageX(InlineImage* image);
  // scrolledHeight 0: the height of the lines scrolled off.
  void PositionImageY(InlineImage* image, int32_t scrolledHeight);
  void PositionAllImages();
  // Character 65530 of the field's movie, an empty clip; null when it cannot be made.
  Character* GetImageClipCharacter();
  // The mask at the image's depth + 10000 over the field's area.
  DisplayObject* CreateImageMask(const PlaceRecord& placement, DisplayObject* imageClip);

  // --- HTML text, style sheets and link highlight (text/html_*, text/style_sheet*, text/text_link*) ---
  // Replaces the whole text: plain (CR becomes LF) or, with asHtml on an
  // HTML field or whenever a style sheet is attached, through the HTML
  // import. With asHtml an unchanged value does nothing.
  void SetText(const char* text, bool asHtml);
  // The HTML of the characters [from, to) (MemAlloc narrow text; null without memory).
  char* ExportHtml(int32_t from, int32_t to);
  // Attaches (or with null detaches) a style sheet hook and re-imports the text.
  void SetStyleSheet(StyleSheetHook* hook);
  // With a sheet: the text again from styledSource, else from the HTML export.
  void ReapplyStyleSheet();
  // The sheet's style of the tag (or of ".name") applied to currentFormat and
  // currentParagraph; its display goes into the stack's top entry. False
  // without such a style.
  bool ApplyStyle(const char* name, bool isTag, FormatStack* stack);
  // The "A:hover" / "A:active" highlight of the link under a device point.
  void UpdateLinkHighlight(int32_t x, int32_t y, bool buttonDown);
  // The pointer left the field: the link gets its own formats back.
  void EndLinkHighlight();
  // Restores the old range, then highlights [begin, end) (state 1 hover, 2 active).
  void SetLinkHighlight(uint32_t state, int32_t begin, int32_t end);
  // Ends the highlight without restoring formats (the text is being replaced).
  void ResetLinkHighlight();

  // --- drawing (text/edit_text_draw*.cpp) ---

  // Fields (see the type's header comment; names follow their roles).
  int32_t selectionBegin = 0;
  int32_t selectionEnd = 0;
  uint32_t mouseSelecting = 0;
  char* boundPath = nullptr;     // MemAlloc; "" when not bound
  char* variableName = nullptr;  // MemAlloc or null
  uint32_t condenseWhite = 0;
  EditText* nextBound = nullptr;
  uint32_t lastPressTime = 0;
  int32_t movieVersion = 0;  // 0 = not yet known
  uint32_t recordOffset = 0;
  DisplayObject* displayObject = nullptr;
  PlayerCore* player = nullptr;
  PlayerGlobals* globals = nullptr;
  StyleSheetHook* styleSheet = nullptr;
  uint32_t linkState = 0;  // 0 none, 1 hover, 2 active
  int32_t linkBegin = -1;
  int32_t linkEnd = -1;
  CharCell* linkSavedFormats = nullptr;
  void* drawItems = nullptr;
  void* drawFills = nullptr;
  void* clipItems = nullptr;
  void* clipFills = nullptr;
  uint32_t maxChars = 0;
  char* initialText = nullptr;
  RunFormatRecord currentFormat;
  uint32_t borderColor = 0xFF000000;
  uint32_t backgroundColor = 0xFFFFFFFF;
  uint8_t scrollEventPending = 0;
  void* glyphRenderer = nullptr;
  uint8_t glyphRendererOn = 0;
  uint8_t preciseLayout = 0;  // the layout is measured with the advanced renderer's exact widths
  SMatrix toDevice;
  SMatrix fromDevice;
  uint32_t flags = 0;
  SRect bounds;
  SRect recordBounds;
  uint32_t matrixDirty = 0;
  int32_t scroll = 0;
  int32_t hscroll = 0;
  uint32_t layoutWrap = 0;
  uint8_t deviceUnits = 0;
  uint8_t imeComposing = 0;
  uint8_t autoSizeValid = 0;
  int32_t maxLineWidth = -1;
  int32_t maxLineHeight = -1;
  TextLine** lines = nullptr;
  int32_t lineCount = 0;
  int32_t lineCapacity = 0;
  int32_t charCount = 0;
  int32_t pendingLeadByte = -1;
  uint32_t lastAutoScrollTime = 0;
  ParagraphFormat currentParagraph;
  char* restrictText = nullptr;
  RestrictSet* restrictSet = nullptr;
  RunFormatRecord* runs = nullptr;
  ParagraphFormat* paragraphs = nullptr;
  int32_t runCount = 0;
  int32_t runCapacity = 0;
  int32_t paragraphCount = 0;
  int32_t paragraphCapacity = 0;
  int32_t lastMouseX = 0;
  int32_t lastMouseY = 0;
  int32_t pressX = 0;
  int32_t pressY = 0;
  uint32_t caretVisible = 0;
  uint32_t lastEventWasPress = 0;
  TextPainter* painter = nullptr;  // owned
  int32_t length = 0;              // text length in cells
  SColorTransform colorTransform;
  void* textRenderSettings = nullptr;
  int32_t lastScroll = 0;
  int32_t lastMaxScroll = 0;
  int32_t lastHscroll = 0;
  int32_t lastMaxHscroll = 0;
  uint32_t autoSize = kAutoSizeNone;
  uint32_t mouseWheelEnabled = 1;
  char* styledSource = nullptr;
  InlineImage* images = nullptr;
  int32_t imageFlowChars = 0;
  int32_t imageFlowY = 0;
  void* bitmapSurface = nullptr;  // DrawToBitmap state, freed at teardown by its owner's hook
  void* bitmapFill = nullptr;
  void* bitmapShape = nullptr;
  void* bitmapEdges = nullptr;
  uint8_t batchEdit = 0;
  // The display list whose matrix toDevice was last built with.
  DisplayList* layoutList = nullptr;
  // A detached field's movie (its fonts are looked up there).
  Sprite* detachedMovie = nullptr;
  // The player whose bindings table holds the field (null when not in it).
  Player* bindingPlayer = nullptr;

 private:
  // Editing helpers (text/fields/edit_text_editing.cpp, edit_text_mouse.cpp).
  void ResetMeasuringCache();
  int32_t FilterInsertedText(const uint16_t* text, int32_t count, bool fromUser, const RestrictSet& restrict,
                             uint16_t run, uint16_t paragraph, CharCell* out);
  void MoveCaretTo(int32_t target, bool extend);
  void SelectWordAtCaret();
  uint32_t ClockNow() const;
  static const Character* FollowExport(const Sprite* movie, const char* name);
  void ReadRecord();
  // Inline-image helpers (text/inline_image*.cpp).
  ParagraphFormat* ImageParagraph(const TextLine* line);
  void SetImageExtra(const InlineImage* image, ParagraphFormat* paragraph, int32_t line);
  DisplayObject* LiveImageClip(InlineImage* image);
  SRect ImageArea();
  void QueueChangedEvent();
  void FreeLines();
  void FreeFormats();
};

// The field of an edit-text display object, or null.
EditText* EditTextOf(const DisplayObject* object);

}  // namespace vxm
