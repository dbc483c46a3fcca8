// Setting a field's whole text: plain text as it is, HTML (and any text
// while a style sheet is attached) through the XML tokenizer, turned into
// runs, paragraphs, line breaks and inline-image placeholders. The import
// walks a flat token stream and keeps its open tags on a bounded heap
// stack, so hostile markup can neither overflow the machine stack nor
// grow memory without limit.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/base/number_text.h"
#include "core/script/security_scope.h"
#include "core/base/string_buffer.h"
#include "net/xml_tokenizer.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"
#include "text/fields/edit_text.h"
#include "text/formats/html_format_stack.h"
#include "text/formats/html_image_tag.h"
#include "text/fields/inline_image.h"

namespace vxm {
namespace {

// The values index kTagNames, so both lists must keep the same order. kTagOther comes last and
// doubles as the number of known names.
enum HtmlTag : int {
  kTagP, kTagEndP, kTagBr, kTagSbr, kTagA, kTagFont, kTagB, kTagI, kTagU, kTagEndB, kTagEndI,
  kTagEndA, kTagEndU, kTagEndFont, kTagLi, kTagEndLi, kTagTextFormat, kTagEndTextFormat, kTagTab,
  kTagImg, kTagSpan, kTagEndSpan, kTagOther,
};

// End tags keep their slash, so adding 1 to such a name gives the name of the start tag, which the
// PopIf calls rely on.
const char* const kTagNames[] = {"p", "/p", "br", "sbr", "a", "font", "b", "i", "u", "/b", "/i",
                                 "/a", "/u", "/font", "li", "/li", "textformat", "/textformat", "tab",
                                 "img", "span", "/span"};

HtmlTag FindTag(const char* name) {
  for (int i = 0; i < kTagOther; ++i) {
    if (StrEqualNoCase(name, kTagNames[i])) return HtmlTag(i);
  }
  return kTagOther;
}

// Tags without content: a self-closing form adds no end tag.
bool IsEmptyTag(HtmlTag tag) { return tag == kTagBr || tag == kTagSbr || tag == kTagTab || tag == kTagImg; }

// An optional sign and decimal digits; the magnitude saturates at 10^9.
int32_t ParseAttributeInt(const char* text) {
  while (*text == ' ') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Reading stops at the first character that is not a digit: "-15px" gives -15, and text without
  // leading digits gives 0.
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // Clamping inside the loop keeps the next multiplication by 10 far from the 64-bit limit,
    // however many digits follow.
    if (value > 1000000000) value = 1000000000;
  }
  return int32_t(negative ? -value : value);
}

// Needed for products such as 10^9 * 20, which do not fit in 32 bits and become INT32_MAX here.
int32_t ClampToInt32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

// "#RRGGBB" as a colour word (red in the low byte), alpha 255.
uint32_t ParseHtmlColor(const char* text) {
  uint32_t rgb = 0;
  // The first character is skipped unseen, so the caller checks for '#'. Reading ends at the first
  // character that is not a hex digit.
  for (const char* p = text + 1; HexDigitValue(static_cast<unsigned char>(*p)) >= 0; ++p)
    rgb = (rgb << 4) | uint32_t(HexDigitValue(static_cast<unsigned char>(*p)));
  // Swaps red and blue: "#FF8000" is read as 0xFF8000 and returned as 0xFF0080FF. HtmlWriter
  // reverses this on export.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16) | 0xFF000000u;
}

// The text with every &nbsp; replaced by the character itself in the
// movie's encoding (the tokenizer decodes the other entities).
std::string WithNbspDecoded(const char* text, int version) {
  std::string out;
  // From version 6 text is UTF-8, where U+00A0 takes two bytes; earlier versions use the single
  // byte.
  const char* nbsp = version >= 6 ? "\xC2\xA0" : "\xA0";
  for (const char* p = text; *p != 0;) {
    if (std::strncmp(p, "&nbsp;", 6) == 0) {
      out += nbsp;
      p += 6;
    } else {
      out += *p++;
    }
  }
  return out;
}

// Applies tokens to the field's currentFormat and currentParagraph, which inserted text then
// takes. A start tag saves both on stack_ before changing them, and its end tag restores them.
// endFormat_ carries the format for a paragraph's closing line feed past that restore.
class HtmlImport {
 public:
  explicit HtmlImport(EditText* field) : f_(field), version_(field->GetMovieVersion()) {}

  void Run(const std::string& text) {
    const bool ignoreWhite = version_ == 6 || version_ == 7;
    XmlTokenizer tokenizer(text.data(), text.size(), XmlTokenizerRules{version_, false, ignoreWhite, false});
    // The bottom entry has no name, so TopIs never matches it and a stray end tag cannot pop it.
    stack_.Push(nullptr, f_->currentFormat, f_->currentParagraph);
    endFormat_ = f_->currentFormat;
    XmlToken token;
    // Any result other than a read token ends the import; the text inserted up to then stays in
    // the field.
    while (tokenizer.NextToken(&token) == kXmlTokenRead) {
      if (token.kind == kXmlText || token.kind == kXmlCdata) {
        Text(token.text);
      } else if (token.kind == kXmlElement) {
        Element(token);
      }
    }
    // Frees entries of tags that were never closed, without restoring their formats to the field.
    stack_.Clear();
  }

 private:
  bool Multiline() const { return f_->HasFlag(kEditMultiline); }
  // Tests the top entry only, not those beneath it.
  bool Hidden() const { return stack_.TopDisplay() == kDisplayNone; }

  // Inserts through the selection, which SetText puts at 0 after emptying the field, so the units
  // follow one another.
  void InsertUnit(uint16_t c) { f_->ReplaceSelection(&c, 1, false); }

  // A line feed unless the top tag hides its content, or a version-7 (and
  // later) field is single-line.
  void LineFeed() {
    if (Hidden() || (version_ >= 7 && !Multiline())) return;
    InsertUnit(10);
  }

  // Ends an open paragraph: its line feed takes the format saved for it.
  void EndParagraph(bool byRule) {
    f_->currentFormat = endFormat_;
    // Push and Pop here protect the current formats from the insertion. The new entry also starts
    // with block display, so LineFeed's hidden test does not apply and only its single-line rule
    // can hold the line feed back. With a full stack no line feed is inserted.
    if (stack_.Push(nullptr, f_->currentFormat, f_->currentParagraph)) {
      if (byRule) {
        LineFeed();
      } else {
        // Without the rule the line feed goes in even on a single-line field.
        InsertUnit(10);
      }
      stack_.Pop(&f_->currentFormat, &f_->currentParagraph);
    }
    paragraphOpen_ = false;
  }

  void EndStyled() {
    // Without an open style, endFormat_ keeps what the last font or span end tag stored, so a
    // paragraph whose text was in a font tag ends with that font's format.
    if (!styledOpen_) return;
    endFormat_ = f_->currentFormat;
    styledOpen_ = false;
  }

  bool Push(const char* name) { return stack_.Push(name, f_->currentFormat, f_->currentParagraph); }
  void Pop() { stack_.Pop(&f_->currentFormat, &f_->currentParagraph); }
  void PopIf(const char* name) {
    // An end tag counts only when its start tag is on top. With b and then i open, an end tag for
    // b is ignored.
    if (stack_.TopIs(name)) Pop();
  }
  bool Style(const char* name, bool isTag) { return f_->ApplyStyle(name, isTag, &stack_); }
  bool ClassStyle(const XmlToken& token) {
    const std::string* c = token.FindAttribute("class");
    // False both when there is no class attribute and when its style was not applied, so callers
    // can fall back on another style.
    return c != nullptr && Style(c->c_str(), false);
  }

  void Text(const std::string& text) {
    if (Hidden()) return;
    size_t start = 0;
    // From version 8 with condenseWhite set, leading white space is dropped if the field is empty
    // or already ends in white space: "a " followed by " b" becomes "a b".
    if (version_ >= 8 && f_->condenseWhite != 0 && (f_->length == 0 || IsWhiteSpace(f_->CharAt(f_->length - 1)))) {
      while (start < text.size() && IsWhiteSpace(static_cast<unsigned char>(text[start]))) ++start;
    }
    if (start < text.size()) f_->InsertNarrow(text.data() + start, int32_t(text.size() - start), false);
    // Tells Image that text has come before it. Hidden text returns earlier and does not count.
    atStart_ = false;
  }

  void Element(const XmlToken& token) {
    const HtmlTag tag = FindTag(token.text.c_str());
    if (tag == kTagOther) {
      OtherTag(token.text);
    } else {
      KnownTag(tag, token);
    }
    // A self-closing tag is handled as a start tag plus a made-up end tag, so its format does not
    // leak into later text. The empty tags are left out because they push no entry.
    if (token.selfClosing && token.text[0] != '/' && !(tag != kTagOther && IsEmptyTag(tag))) {
      const std::string end = "/" + token.text;
      const HtmlTag endTag = FindTag(end.c_str());
      if (endTag == kTagOther) {
        OtherTag(end);
      } else {
        XmlToken closing;
        closing.text = end;
        KnownTag(endTag, closing);
      }
    }
  }

  void KnownTag(HtmlTag tag, const XmlToken& token) {
    // These refer to the field's live formats. Push must come before any change through them, or
    // the changed values would be saved as the old ones.
    RunFormatRecord& run = f_->currentFormat;
    ParagraphFormat& paragraph = f_->currentParagraph;
    switch (tag) {
      case kTagP: {
        if (!Push("p")) return;
        // The body style is tried only if the tag's own style fails. The class is applied after
        // either, so its settings come last.
        styledOpen_ = Style(token.text.c_str(), true) || Style("body", true);
        if (ClassStyle(token)) styledOpen_ = true;
        if (const std::string* align = token.FindAttribute("align")) {
          const char* a = align->c_str();
          // An unknown value means left; without the attribute the paragraph keeps its inherited
          // alignment.
          paragraph.align = StrEqualNoCase(a, "right")     ? kTextAlignRight
                            : StrEqualNoCase(a, "center")  ? kTextAlignCenter
                            : StrEqualNoCase(a, "justify") ? kTextAlignJustify
                                                           : kTextAlignLeft;
        }
        paragraphOpen_ = true;
        break;
      }
      case kTagEndP:
        // The order matters: EndStyled stores the format EndParagraph uses for the line feed, and
        // PopIf then brings back the formats from before the paragraph.
        EndStyled();
        if (paragraphOpen_) EndParagraph(true);
        PopIf("p");
        break;
      case kTagBr:
        LineFeed();
        break;
      case kTagSbr:
        // Inserts a carriage return, without the single-line test LineFeed makes.
        if (!Hidden()) InsertUnit(13);
        break;
      case kTagA: {
        if (!Push("a")) return;
        Style(token.text.c_str(), true);
        // The A:link style is a fallback for links whose class gave no style.
        if (!ClassStyle(token)) Style("A:link", true);
        if (const std::string* href = token.FindAttribute("href")) run.SetUrl(href->c_str(), version_ >= 8);
        if (const std::string* target = token.FindAttribute("target")) run.SetTarget(target->c_str());
        break;
      }
      case kTagFont:
        if (!Push("font")) return;
        Font(token);
        break;
      case kTagB:
      case kTagI:
      case kTagU:
        if (!Push(kTagNames[tag])) return;
        // The flag is only added; it goes away when the end tag restores the saved format.
        run.styleFlags |= tag == kTagB ? kTextBold : tag == kTagI ? kTextItalic : kTextUnderline;
        break;
      case kTagEndB:
      case kTagEndI:
      case kTagEndA:
      case kTagEndU:
        PopIf(kTagNames[tag] + 1);
        break;
      case kTagEndFont:
      case kTagEndSpan:
        // The format is noted before the pop removes it, so a paragraph end right after this tag
        // can still use it. This happens even if the tag does not match the top entry.
        endFormat_ = run;
        PopIf(kTagNames[tag] + 1);
        break;
      case kTagLi: {
        // A list item starts on a line of its own, so a break is added unless the field is empty
        // or already ends in one.
        if (f_->length > 0 && !IsNewline(f_->CharAt(f_->length - 1))) LineFeed();
        if (!Push("li")) return;
        styledOpen_ = Style(token.text.c_str(), true);
        if (ClassStyle(token)) styledOpen_ = true;
        // Set after the styles, so none of them can turn the bullet off.
        f_->currentParagraph.bullet = 1;
        break;
      }
      case kTagEndLi:
        EndStyled();
        if (stack_.TopIs("li")) {
          // The line feed goes in before the pop so that it still belongs to the bulleted
          // paragraph.
          LineFeed();
          Pop();
        }
        break;
      case kTagTextFormat:
        if (!Push("textformat")) return;
        TextFormat(token);
        break;
      case kTagEndTextFormat:
        PopIf("textformat");
        break;
      case kTagTab:
        if (!Hidden()) InsertUnit(9);
        break;
      case kTagImg:
        Image(token);
        break;
      case kTagSpan:
        if (!Push("span")) return;
        ClassStyle(token);
        break;
      case kTagOther:
        break;
    }
  }

  void Font(const XmlToken& token) {
    RunFormatRecord& run = f_->currentFormat;
    if (const std::string* face = token.FindAttribute("face")) run.SetFontName(face->c_str(), version_);
    if (const std::string* color = token.FindAttribute("color"); color != nullptr && (*color)[0] == '#')
      run.color = ParseHtmlColor(color->c_str());
    if (const std::string* size = token.FindAttribute("size")) {
      int64_t twips = int64_t(ParseAttributeInt(size->c_str())) * 20;
      const char first = (*size)[0];
      // A signed size is relative to the current one. Sizes are stored as negative twips, so "+2"
      // on -240 gives 40 + 240 = 280, stored as -280.
      if (first == '+' || first == '-') twips += run.size < 0 ? -int64_t(run.size) : 0;
      // Keeps the size between 1 and 127 points.
      twips = twips < 20 ? 20 : twips > 2540 ? 2540 : twips;
      run.size = -int32_t(twips);
      run.InvalidateMetrics();
    }
    if (version_ < 8) return;
    if (const std::string* spacing = token.FindAttribute("letterspacing")) {
      double points = 0;
      if (ParseNumber(spacing->c_str(), &points, false) != 0 && std::isfinite(points)) {
        const double twips = std::round(points * 20);
        // The range is checked before the cast, because converting a double that does not fit in
        // int32_t is undefined. A spacing of "1.5" becomes 30.
        run.letterSpacing = twips > INT32_MAX ? INT32_MAX : twips < INT32_MIN ? INT32_MIN : int32_t(twips);
        run.InvalidateMetrics();
      }
    }
    if (const std::string* kerning = token.FindAttribute("kerning")) {
      // Accepts exactly "true" or a non-zero number; anything else turns kerning off.
      const bool on = *kerning == "true" || ParseAttributeInt(kerning->c_str()) != 0;
      if (on) {
        run.styleFlags |= kTextKerning;
      } else {
        run.styleFlags &= ~kTextKerning;
      }
    }
  }

  void TextFormat(const XmlToken& token) {
    ParagraphFormat& paragraph = f_->currentParagraph;
    struct Field {
      const char* name;
      int32_t ParagraphFormat::*value;
    };
    // Maps attribute names to members so that one loop handles them all. A value of 10 is stored
    // as 200 twips, and attributes not given keep their inherited values.
    static const Field kFields[] = {{"leftmargin", &ParagraphFormat::leftMargin},
                                    {"rightmargin", &ParagraphFormat::rightMargin},
                                    {"indent", &ParagraphFormat::indent},
                                    {"blockindent", &ParagraphFormat::blockIndent},
                                    {"leading", &ParagraphFormat::leading}};
    for (const Field& field : kFields) {
      if (const std::string* v = token.FindAttribute(field.name))
        paragraph.*field.value = ClampToInt32(int64_t(ParseAttributeInt(v->c_str())) * 20);
    }
    if (const std::string* stops = token.FindAttribute("tabstops")) paragraph.ParseTabStops(stops->c_str());
  }

  void Image(const XmlToken& token) {
    const std::string* src = token.FindAttribute("src");
    // Images need version 7 and a src; otherwise the tag leaves no trace.
    if (version_ < 7 || src == nullptr) return;
    HtmlImageTag tag;
    // The tag borrows strings owned by the token, so it must not outlive this call.
    tag.src = src->c_str();
    auto number = [&](const char* name, int32_t* value, bool* has) {
      if (const std::string* v = token.FindAttribute(name)) {
        *value = ParseAttributeInt(v->c_str());
        *has = true;
      }
    };
    number("width", &tag.width, &tag.hasWidth);
    number("height", &tag.height, &tag.hasHeight);
    number("vspace", &tag.vspace, &tag.hasVspace);
    number("hspace", &tag.hspace, &tag.hasHspace);
    if (const std::string* alt = token.FindAttribute("alt")) tag.alt = alt->c_str();
    if (const std::string* id = token.FindAttribute("id")) tag.id = id->c_str();
    if (const std::string* align = token.FindAttribute("align")) {
      tag.hasAlign = true;
      tag.alignRight = *align == "right";
    }
    // Built before the formats are touched, so running out of memory leaves the field as it was.
    char* markup = BuildImageMarkup(tag);
    if (markup == nullptr) return;
    // The markup and the small size belong to the placeholder alone. Without this copy, the text
    // after the image would inherit them.
    const RunFormatRecord savedRun = f_->currentFormat;
    const ParagraphFormat savedParagraph = f_->currentParagraph;
    f_->currentFormat.imageMarkup.SetText(markup);
    f_->currentFormat.size = -40;
    f_->currentFormat.InvalidateMetrics();
    MemFree(markup);
    // Read before the insertion, so it is the index the placeholder space will take.
    const int32_t position = f_->selectionEnd;
    if (!Hidden()) InsertUnit(32);
    f_->currentFormat = savedRun;
    f_->currentParagraph = savedParagraph;
    // The image record, with the link of the run the tag stands in.
    InlineImageTag image;
    image.source = tag.src;
    image.width = tag.hasWidth ? tag.width : 0;
    image.height = tag.hasHeight ? tag.height : 0;
    image.altText = tag.alt;
    if (tag.id != nullptr && f_->player != nullptr) image.name = f_->player->InternNarrow(tag.id, version_);
    image.alignRight = tag.alignRight;
    if (tag.hasHspace) image.hspace = tag.hspace;
    if (tag.hasVspace) image.vspace = tag.vspace;
    f_->AppendInlineImage(image, position, atStart_);
  }

  void OtherTag(const std::string& name) {
    if (name[0] != '/') {
      // The entry is pushed before the style is applied because ApplyStyle is handed the stack as
      // well. If no style applies, the entry is popped at once, so the tag changes nothing and its
      // end tag finds no match.
      if (!Push(name.c_str())) return;
      if (Style(name.c_str(), true)) {
        styledOpen_ = paragraphOpen_ = true;
      } else {
        stack_.SetTopDisplay(kDisplayIgnored);
        Pop();
      }
      return;
    }
    const char* bare = name.c_str() + 1;
    if (!stack_.TopIs(bare)) return;
    const int32_t display = stack_.TopDisplay();
    // An inline element ends without a line break and only leaves its format for a later paragraph
    // end. Other styled elements close an open paragraph, with a line feed that ignores the
    // single-line rule.
    if (display == kDisplayInline) {
      endFormat_ = f_->currentFormat;
    } else if (display != kDisplayIgnored) {
      EndStyled();
      if (paragraphOpen_) EndParagraph(false);
    }
    Pop();
  }

  EditText* f_;
  int version_;
  FormatStack stack_;
  // The format the next paragraph-ending line feed will take.
  RunFormatRecord endFormat_;
  bool paragraphOpen_ = false;
  bool styledOpen_ = false;
  bool atStart_ = true;
};

}  // namespace

// ALT and ID are written when their pointers are not null, even if empty; the others depend on
// their has flags, so a given width of 0 is kept. The caller frees the result with MemFree.
char* BuildImageMarkup(const HtmlImageTag& tag) {
  StringBuffer out("<IMG SRC=\"");
  out.AppendText(tag.src);
  out.AppendChar('"');
  auto text = [&](const char* name, const char* value) {
    out.AppendChar(' ');
    out.AppendText(name);
    out.AppendText("=\"");
    out.AppendText(value);
    out.AppendChar('"');
  };
  auto number = [&](const char* name, int32_t value) {
    out.AppendChar(' ');
    out.AppendText(name);
    out.AppendText("=\"");
    out.AppendInt(value, 10);
    out.AppendChar('"');
  };
  if (tag.hasWidth) number("WIDTH", tag.width);
  if (tag.hasHeight) number("HEIGHT", tag.height);
  if (tag.alt != nullptr) text("ALT", tag.alt);
  if (tag.id != nullptr) text("ID", tag.id);
  if (tag.hasAlign) text("ALIGN", tag.alignRight ? "right" : "left");
  if (tag.hasVspace) number("VSPACE", tag.vspace);
  if (tag.hasHspace) number("HSPACE", tag.hspace);
  out.AppendChar('>');
  return StrDup(out.Data());
}

// Drops the saved formats without writing them back, unlike SetLinkHighlight, because they belong
// to text that SetText is about to replace.
void EditText::ResetLinkHighlight() {
  linkState = 0;
  linkBegin = linkEnd = -1;
  MemFree(linkSavedFormats);
  linkSavedFormats = nullptr;
}

// Replaces the field's whole content and then restores the selection as far as the new length
// allows. An attached style sheet makes the text HTML whatever asHtml says.
void EditText::SetText(const char* text, bool asHtml) {
  if (text == nullptr) text = "";
  const int version = GetMovieVersion();
  const bool html = styleSheet != nullptr || (asHtml && HasFlag(kEditHtml));
  if (asHtml) {
    char* current = styleSheet != nullptr ? StrDup(styledSource != nullptr ? styledSource : "")
                    : HasFlag(kEditHtml)  ? ExportHtml(0, length)
                                          : GetTextRange(0, length, "\r");
    // Text equal to what the field would return now is not set again, which keeps its formats and
    // layout. If the copy could not be made, the text is set anyway.
    const bool same = current != nullptr && std::strcmp(current, text) == 0;
    MemFree(current);
    if (same) return;
  }
  if (styleSheet != nullptr) {
    // Copied before the old source is freed, since text may point into it. Without memory the
    // field keeps its old content.
    char* copy = StrDup(text);
    if (copy == nullptr) return;
    if (copy != styledSource) MemFree(styledSource);
    styledSource = copy;
    ResetLinkHighlight();
  }
  // The text may be the field's own source, freed above only after its copy was made.
  const std::string source = html ? WithNbspDecoded(styledSource != nullptr && styleSheet != nullptr ? styledSource : text, version)
                                  : std::string(text);
  UpdateMatrix();
  // Remembered here because the deletion and the insertions below move the selection.
  const int32_t savedBegin = selectionBegin;
  const int32_t savedEnd = selectionEnd;
  if (length > 0) {
    DeleteRange(0, length);
    SetSelection(0, 0, true);
  }
  if (!html) {
    std::string plain = source;
    for (char& c : plain) {
      if (c == '\r') c = '\n';
    }
    InsertNarrow(plain.data(), int32_t(plain.size()), false);
  } else {
    // From version 8 the edits are batched and followed by a single full Relayout below. The flag
    // must be cleared again before that.
    if (version >= 8) batchEdit = 1;
    SecurityContext* context = nullptr;
    if (displayObject != nullptr && displayObject->timeline != nullptr && displayObject->timeline->movie != nullptr)
      context = &displayObject->timeline->movie->security;
    if (displayObject != nullptr) {
      const Character* c = displayObject->character;
      const bool hasRecord = c != nullptr && c->definition != nullptr;
      // From version 8 a field without a definition keeps its current formats as the starting
      // point; older versions rebuild the defaults for any field with a display object.
      if (hasRecord || version < 8) {
        BuildDefaultFormat(&currentFormat, &currentParagraph);
        if (version < 8) currentParagraph.align = kTextAlignLeft;
      }
    }
    {
      HtmlImport import(this);
      if (player != nullptr) {
        SecurityScope scope(*player, context);
        import.Run(source);
      } else {
        import.Run(source);
      }
    }
    if (version >= 8) {
      batchEdit = 0;
      Relayout(0, 0);
    }
    // The inline images of the new text are placed here.
    LayoutImages();
  }
  // A saved selection of 5 to 9 becomes 5 to 6 when the new text has 6 characters.
  selectionBegin = std::clamp(savedBegin, 0, length);
  selectionEnd = std::clamp(savedEnd, 0, length);
}

}  // namespace vxm
