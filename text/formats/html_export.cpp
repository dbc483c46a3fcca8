// The HTML export of a field's text: one P (or, from version 6, LI) per
// paragraph with an optional TEXTFORMAT before it, and FONT, A, B, I and U
// tags for the runs. FONT tags nest: returning to the format of an open
// FONT tag closes the inner ones instead of opening another.
#include <cstring>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/base/number_text.h"
#include "core/base/string_buffer.h"
#include "core/base/utf8.h"
#include "text/fields/edit_text.h"
#include "text/formats/html_entities.h"

namespace vxm {
namespace {

// Limit on FONT tags open at once; OpenFont closes them all before it would store a 257th.
constexpr int32_t kFontStackSize = 256;

// Indexed by ParagraphFormat::align, so the order must follow the alignment values 0 to 3.
const char* const kAlignNames[] = {"LEFT", "RIGHT", "CENTER", "JUSTIFY"};

// Difference bits between a run and the one before it.
constexpr uint32_t kDiffFace = 1;
constexpr uint32_t kDiffColor = 2;
constexpr uint32_t kDiffSize = 4;
constexpr uint32_t kDiffKerning = 8;
constexpr uint32_t kDiffLetterSpacing = 16;
// The sum of the five bits above, 1 + 2 + 4 + 8 + 16. A new difference bit must be added here too,
// or the first run of a paragraph would leave its attribute out.
constexpr uint32_t kDiffAll = 31;

void AppendAttribute(StringBuffer* out, const char* name, const char* value) {
  out->AppendChar(' ');
  out->AppendText(name);
  out->AppendText("=\"");
  out->AppendText(value);
  out->AppendChar('"');
}

void AppendIntAttribute(StringBuffer* out, const char* name, int32_t value) {
  out->AppendChar(' ');
  out->AppendText(name);
  out->AppendText("=\"");
  out->AppendInt(value, 10);
  out->AppendChar('"');
}

// The open FONT tags of a paragraph: the run index each was opened for.
struct FontStack {
  int32_t runs[kFontStackSize];
  int32_t count = 0;
};

// Turns calls made in text order into tags. For a paragraph the order is WriteParagraphOpen, then
// WriteRunOpen, characters and WriteRunClose for each run, then CloseFonts and
// WriteParagraphClose. WriteTextFormatClose comes once at the end.
class HtmlWriter {
 public:
  HtmlWriter(StringBuffer* out, int version) : out_(out), version_(version) {}

  void WriteRunClose(const TextFormatRecord& run) {
    if (run.styleFlags & kTextUnderline) out_->AppendText("</U>");
    if (run.styleFlags & kTextItalic) out_->AppendText("</I>");
    if (run.styleFlags & kTextBold) out_->AppendText("</B>");
    if (run.url.Length() != 0) out_->AppendText("</A>");
  }

  // A null previous run means the start of a paragraph, where no FONT tag is open, so every
  // attribute is written. Otherwise only the differences count: a run that differs just in bold
  // gets no FONT tag and stays inside the one already open.
  void WriteRunOpen(int32_t runIndex, const TextFormatRecord& run, const TextFormatRecord* previous) {
    uint32_t diff = kDiffAll;
    if (previous != nullptr) {
      diff = 0;
      if (StrCompareNoCase(run.FontNameFor(version_), previous->FontNameFor(version_)) != 0) diff |= kDiffFace;
      if (run.color != previous->color) diff |= kDiffColor;
      if (run.size != previous->size) diff |= kDiffSize;
      if ((run.styleFlags & kTextKerning) != (previous->styleFlags & kTextKerning)) diff |= kDiffKerning;
      if (run.letterSpacing != previous->letterSpacing) diff |= kDiffLetterSpacing;
    }
    if (diff != 0) OpenFont(runIndex, run, diff);
    // Before version 8 the image markup stands in front of the link tag; from version 8 it is
    // written inside it.
    if (version_ < 8) AppendMarkup(run);
    if (run.url.Length() != 0) {
      out_->AppendText("<A HREF=\"");
      out_->AppendText(run.url.Data());
      out_->AppendText("\" TARGET=\"");
      out_->AppendText(run.target);
      out_->AppendText("\">");
    }
    if (version_ >= 8) AppendMarkup(run);
    if (run.styleFlags & kTextBold) out_->AppendText("<B>");
    if (run.styleFlags & kTextItalic) out_->AppendText("<I>");
    if (run.styleFlags & kTextUnderline) out_->AppendText("<U>");
  }

  void CloseFonts() {
    for (int32_t i = 0; i < fonts_.count; ++i) out_->AppendText("</FONT>");
    fonts_.count = 0;
  }

  void WriteParagraphOpen(const ParagraphFormat& paragraph) {
    if (version_ >= 6) {
      // A TEXTFORMAT stays open past the end of its paragraph and is closed here, before the next
      // paragraph opens. The last one is left to WriteTextFormatClose.
      if (textFormatOpen_) out_->AppendText("</TEXTFORMAT>");
      textFormatOpen_ = false;
      if (!paragraph.IsPlain()) {
        out_->AppendText("<TEXTFORMAT");
        // The stored distances are twentieths of the written unit, so 200 is written as 10. The
        // division drops any remainder: 45 becomes 2.
        if (paragraph.leftMargin != 0) AppendIntAttribute(out_, "LEFTMARGIN", paragraph.leftMargin / 20);
        if (paragraph.rightMargin != 0) AppendIntAttribute(out_, "RIGHTMARGIN", paragraph.rightMargin / 20);
        if (paragraph.indent != 0) AppendIntAttribute(out_, "INDENT", paragraph.indent / 20);
        if (paragraph.leading != 0) AppendIntAttribute(out_, "LEADING", paragraph.leading / 20);
        if (paragraph.blockIndent != 0) AppendIntAttribute(out_, "BLOCKINDENT", paragraph.blockIndent / 20);
        if (paragraph.tabStopCount > 0) {
          StringBuffer stops;
          paragraph.WriteTabStops(&stops);
          AppendAttribute(out_, "TABSTOPS", stops.Data() != nullptr ? stops.Data() : "");
        }
        out_->AppendChar('>');
        textFormatOpen_ = true;
      }
      // A bulleted paragraph returns early with LI and carries no ALIGN. Before version 6 this
      // branch is not reached and bullets are written as P.
      if (paragraph.bullet != 0) {
        out_->AppendText("<LI>");
        inListItem_ = true;
        return;
      }
    }
    inListItem_ = false;
    out_->AppendText("<P ALIGN=\"");
    // An alignment outside 0 to 3 leaves the attribute value empty instead of reading past the
    // table.
    if (paragraph.align >= 0 && paragraph.align <= 3) out_->AppendText(kAlignNames[paragraph.align]);
    out_->AppendText("\">");
  }

  // Depends on inListItem_ from the latest WriteParagraphOpen, so the end tag matches the tag that
  // was opened.
  void WriteParagraphClose() { out_->AppendText(inListItem_ ? "</LI>" : "</P>"); }
  void WriteTextFormatClose() {
    if (textFormatOpen_) out_->AppendText("</TEXTFORMAT>");
    textFormatOpen_ = false;
  }

  void WriteCharacter(uint16_t c) {
    if (const char* entity = HtmlExportEntity(c)) {
      out_->AppendChar('&');
      out_->AppendText(entity);
      out_->AppendChar(';');
    } else if (version_ < 6) {
      // Before version 6 a character above 255 is written as two bytes, high byte first: 0x8140
      // gives 0x81, then 0x40.
      if (c > 255) out_->AppendChar(static_cast<char>(c >> 8));
      out_->AppendChar(static_cast<char>(c & 0xFF));
    } else {
      uint8_t bytes[4];
      // From version 6 the output is UTF-8, so U+00E9 is written as the bytes C3 A9.
      const int n = EncodeUtf8Char(c, bytes, bytes + 3);
      for (int k = 0; k < n; ++k) out_->AppendChar(static_cast<char>(bytes[k]));
    }
  }

 private:
  void AppendMarkup(const TextFormatRecord& run) {
    if (run.imageMarkup.Length() != 0) out_->AppendText(run.imageMarkup.Data());
  }

  // Looks for a FONT tag already opened for this run index, innermost first, and goes back to it
  // if there is one. Otherwise it writes a new tag holding only the attributes named in diff; the
  // enclosing FONT tags supply the rest.
  void OpenFont(int32_t runIndex, const TextFormatRecord& run, uint32_t diff) {
    int32_t found = -1;
    for (int32_t k = fonts_.count - 1; k >= 0; --k) {
      if (fonts_.runs[k] == runIndex) {
        found = k;
        break;
      }
    }
    if (found >= 0) {
      int32_t n = fonts_.count;
      // From version 8 only the tags inside the match are closed: with runs 0, 1 and 2 open, a
      // return to 0 writes two end tags and leaves one open. In the older loop both ends move, so
      // five open tags with the match at index 0 give three end tags and leave two.
      if (version_ >= 8) {
        for (; n - 1 > found; --n) out_->AppendText("</FONT>");
      } else {
        // Older movies close about half of the inner tags (kept as they were).
        for (int32_t k = found; k < n; ++k, --n) out_->AppendText("</FONT>");
      }
      fonts_.count = n;
      return;
    }
    if (fonts_.count >= kFontStackSize) {
      // A full stack: close every open FONT tag, so that the written tags
      // stay balanced, and open this one with all its attributes.
      CloseFonts();
      diff = kDiffAll;
    }
    fonts_.runs[fonts_.count++] = runIndex;
    out_->AppendText("<FONT");
    if (diff & kDiffFace) AppendAttribute(out_, "FACE", run.FontNameFor(version_));
    if (diff & kDiffSize) AppendIntAttribute(out_, "SIZE", run.SizeInPoints());
    if (diff & kDiffColor) {
      out_->AppendText(" COLOR=\"#");
      static const char kHex[] = "0123456789ABCDEF";
      // Red is in the low byte of the colour word, so the low byte goes first: 0xFF0080FF is
      // written as FF8000. The alpha byte is left out.
      for (int shift : {0, 8, 16}) {
        const uint32_t byte = (run.color >> shift) & 0xFF;
        out_->AppendChar(kHex[byte >> 4]);
        out_->AppendChar(kHex[byte & 15]);
      }
      out_->AppendChar('"');
    }
    if (diff & kDiffLetterSpacing) {
      // Letter spacing is stored in twentieths of a point, so 30 is written as 1.5. The returned
      // text is heap memory and is freed below.
      char* text = NumberToString(run.letterSpacing * 0.05);
      AppendAttribute(out_, "LETTERSPACING", text != nullptr ? text : "0");
      MemFree(text);
    }
    if (diff & kDiffKerning) AppendIntAttribute(out_, "KERNING", (run.styleFlags & kTextKerning) != 0 ? 1 : 0);
    out_->AppendChar('>');
  }

  StringBuffer* out_;
  int version_;
  FontStack fonts_;
  bool textFormatOpen_ = false;
  bool inListItem_ = false;
};

}  // namespace

// Walks the cells line by line and reports paragraph and run changes to the writer. The result is
// a heap copy that the caller releases with MemFree, as SetText does; an empty or invalid range
// gives an empty string.
char* EditText::ExportHtml(int32_t from, int32_t to) {
  StringBuffer out;
  out.InitCapacity(to > from ? size_t(to - from) + 2 : 2);
  HtmlWriter writer(&out, GetMovieVersion());
  bool inParagraph = false;
  int32_t currentRun = -1;
  const bool started = from >= 0 && from < length && from < to;
  LinePosition p = IndexToLine(from);
  for (int32_t i = from; started && i < to && p.line < lineCount;) {
    const TextLine* line = lines[p.line];
    // Moving to the next line does not advance i, so empty lines and line ends use up none of the
    // requested range.
    if (p.column >= line->count) {
      ++p.line;
      p.column = 0;
      continue;
    }
    const CharCell cell = line->cells[p.column++];
    ++i;
    if (!inParagraph) {
      // The paragraph's first cell decides the format of the whole paragraph; a default one stands
      // in if the record is not found.
      const ParagraphFormat* paragraph = GetParagraph(cell.paragraph);
      ParagraphFormat plain;
      writer.WriteParagraphOpen(paragraph != nullptr ? *paragraph : plain);
      inParagraph = true;
    }
    if (cell.run != currentRun || currentRun < 0) {
      const RunFormatRecord* previous = currentRun >= 0 ? GetRun(currentRun) : nullptr;
      if (previous != nullptr) writer.WriteRunClose(*previous);
      const RunFormatRecord* run = GetRun(cell.run);
      RunFormatRecord missing;
      writer.WriteRunOpen(cell.run, run != nullptr ? *run : missing, previous);
      currentRun = cell.run;
    }
    if (!IsNewline(cell.ch)) {
      writer.WriteCharacter(cell.ch);
      continue;
    }
    // A newline is not written as a character; it ends the paragraph. Runs close before fonts, and
    // fonts before the paragraph, to keep the nesting right.
    if (const RunFormatRecord* run = GetRun(currentRun)) writer.WriteRunClose(*run);
    writer.CloseFonts();
    writer.WriteParagraphClose();
    inParagraph = false;
    // Forgetting the run makes the next paragraph start with a full FONT tag, since CloseFonts has
    // ended all the earlier ones.
    currentRun = -1;
  }
  if (started) {
    // Closes what a range that does not end in a newline leaves open. After a final newline only
    // the TEXTFORMAT can still be open.
    if (const RunFormatRecord* run = currentRun >= 0 ? GetRun(currentRun) : nullptr) writer.WriteRunClose(*run);
    writer.CloseFonts();
    if (inParagraph) writer.WriteParagraphClose();
    writer.WriteTextFormatClose();
  }
  return StrDup(out.Data() != nullptr ? out.Data() : "");
}

}  // namespace vxm
