/*
 * Keeps the dialog's state, changes it on keys, characters and clicks, and draws it. Input ends up
 * in a few shared steps (FocusOn, Step, Press, SelectPrinter, Finish), and BoxOf and PrinterRow
 * serve both Click and Paint, so what is drawn is also what is hit. Numbers stay text while they
 * are edited and may be empty or out of range; choice() turns them into usable values. Once Finish
 * has set done_, Key, Character and Click do nothing.
 */
#include "host/win/dialogs/print_dialog_form.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/window/menu_canvas.h"

namespace vxm {
namespace {

constexpr int kWidth = 380;
constexpr int kPad = 12;
constexpr int kRow = 22;
constexpr int kFieldX = 90;
constexpr int kFieldWidth = 56;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kMaxDigits = 4;
constexpr uint32_t kField = 0xFFFFFF;
constexpr uint32_t kUnfocusedSelection = 0xC9D8EC;

bool IsNumberField(int control) {
  return control == PrintDialogForm::kCopies || control == PrintDialogForm::kFromPage ||
         control == PrintDialogForm::kToPage;
}

}  // namespace

PrintDialogForm::PrintDialogForm(PrintDialogSetup setup, DeviceFont* font) : setup_(std::move(setup)), font_(font) {
  // The first printer marked as default wins; with none marked selected_ stays 0.
  for (size_t i = 0; i < setup_.printers.size(); ++i) {
    if (setup_.printers[i].isDefault) {
      selected_ = i;
      break;
    }
  }
  // The page limits later go to std::clamp, which needs low <= high. A job with pages 5 to 3 is
  // treated as 5 to 5.
  if (setup_.lastPage < setup_.firstPage) setup_.lastPage = setup_.firstPage;
  from_ = std::to_string(setup_.firstPage);
  to_ = std::to_string(setup_.lastPage);
  // An empty list still gets the height of one row. Each top builds on the one before: three
  // printers give detailsTop_ 30 + 66 + 6 = 102, copiesTop_ 126, pagesTop_ 158, buttonsTop_ 198
  // and a height of 198 + 26 + 12 = 236.
  const int rows = std::clamp(int(setup_.printers.size()), 1, kVisiblePrinters);
  listTop_ = 30;
  detailsTop_ = listTop_ + rows * kRow + 2 + 4;
  copiesTop_ = detailsTop_ + 24;
  pagesTop_ = copiesTop_ + kRow + 10;
  buttonsTop_ = pagesTop_ + kRow + 18;
  width_ = kWidth;
  height_ = buttonsTop_ + kButtonHeight + kPad;
  // The loop above sets only the index; this call also scrolls the list so that a default printer
  // far down is visible.
  SelectPrinter(selected_);
}

FormBox PrintDialogForm::BoxOf(int control) const {
  switch (control) {
    case kPrinters: {
      const int rows = std::clamp(int(setup_.printers.size()), 1, kVisiblePrinters);
      return {kPad, listTop_, width_ - 2 * kPad, rows * kRow + 2};
    }
    case kCopies: return {kFieldX, copiesTop_, kFieldWidth, kRow};
    case kAllPages: return {kFieldX, pagesTop_, 50, kRow};
    case kSomePages: return {kFieldX + 54, pagesTop_, 50, kRow};
    case kFromPage: return {kFieldX + 106, pagesTop_, kFieldWidth - 6, kRow};
    case kToPage: return {kFieldX + 186, pagesTop_, kFieldWidth - 6, kRow};
    // The buttons are placed from the right edge: OK at 380 - 12 - 160 - 8 = 200 and Cancel at
    // 288, 8 pixels apart.
    case kOk: return {width_ - kPad - 2 * kButtonWidth - 8, buttonsTop_, kButtonWidth, kButtonHeight};
    case kCancel: return {width_ - kPad - kButtonWidth, buttonsTop_, kButtonWidth, kButtonHeight};
    default: return {};
  }
}

// A row that is scrolled out or does not exist gets an empty box, which contains no point. With
// firstShown_ 2, index 4 is the third visible row, 44 pixels below the first.
FormBox PrintDialogForm::PrinterRow(size_t index) const {
  if (index < firstShown_ || index >= firstShown_ + kVisiblePrinters || index >= setup_.printers.size()) return {};
  const FormBox list = BoxOf(kPrinters);
  return {list.x + 1, list.y + 1 + int(index - firstShown_) * kRow, list.w - 2, kRow};
}

// The four page controls are enabled or disabled together, which lets Step move between the two
// radio buttons without asking.
bool PrintDialogForm::Enabled(int control) const {
  if (control == kAllPages || control == kSomePages) return setup_.pageRange;
  if (control == kFromPage || control == kToPage) return setup_.pageRange;
  return control >= 0 && control < kControls;
}

// Any control other than copies and the first page yields to_, so callers check IsNumberField
// first.
std::string& PrintDialogForm::Field(int control) {
  return control == kCopies ? copies_ : control == kFromPage ? from_ : to_;
}

const std::string& PrintDialogForm::fieldText(int control) const {
  return control == kCopies ? copies_ : control == kFromPage ? from_ : to_;
}

// The fallback covers a field emptied with Backspace, which would otherwise count as 0.
int PrintDialogForm::FieldValue(int control, int fallback) const {
  const std::string& text = fieldText(control);
  return text.empty() ? fallback : std::atoi(text.c_str());
}

// Focusing also marks the number for replacement, even if the control already had the focus.
void PrintDialogForm::FocusOn(int control) {
  if (!Enabled(control)) return;
  focus_ = control;
  replaceOnType_ = true;
}

// Adding kControls keeps the remainder from going negative: Shift+Tab on the printers gives (0 - 1
// + 8) % 8 = 7, Cancel. Disabled controls are passed over, so without a page range Tab goes from
// the copies straight to OK.
void PrintDialogForm::MoveFocus(int step) {
  int next = focus_;
  for (int i = 0; i < kControls; ++i) {
    next = (next + step + kControls) % kControls;
    if (Enabled(next)) break;
  }
  FocusOn(next);
}

// An index past the end means the last printer, which the End key and a step down from the last
// row rely on.
void PrintDialogForm::SelectPrinter(size_t index) {
  if (setup_.printers.empty()) return;
  selected_ = std::min(index, setup_.printers.size() - 1);
  if (selected_ < firstShown_) firstShown_ = selected_;
  // Scrolls just far enough: choosing index 7 with five visible rows makes 3 the top row.
  if (selected_ >= firstShown_ + kVisiblePrinters) firstShown_ = selected_ + 1 - kVisiblePrinters;
}

// Up passes -1 and Down 1, so Down raises a number and moves down the list.
void PrintDialogForm::Step(int control, int delta) {
  if (control == kPrinters) {
    // A step to -1 would become a huge size_t, and SelectPrinter would jump to the last printer.
    if (delta < 0 && selected_ == 0) return;
    SelectPrinter(size_t(int(selected_) + delta));
    return;
  }
  if (control == kAllPages || control == kSomePages) {
    // The focus follows the choice, so the two buttons act as one group under the arrow keys.
    allPages_ = delta < 0;
    focus_ = allPages_ ? kAllPages : kSomePages;
    return;
  }
  if (!IsNumberField(control)) return;
  const int low = control == kCopies ? 1 : setup_.firstPage;
  const int high = control == kCopies ? kMaxCopies : setup_.lastPage;
  // Stepping starts from the lowest value if the field is empty and stops at the limits: copies at
  // 999 stay 999 on Down.
  const int value = std::clamp(FieldValue(control, low) + delta, low, high);
  Field(control) = std::to_string(value);
  // Changing a page number implies printing a range, here as well as in Character and Click.
  if (control != kCopies) allPages_ = false;
  replaceOnType_ = false;
}

void PrintDialogForm::Press(int control) {
  switch (control) {
    case kAllPages: allPages_ = true; break;
    case kSomePages: allPages_ = false; break;
    case kOk: Finish(true); break;
    case kCancel: Finish(false); break;
    default: break;
  }
}

// With no printers even OK ends unconfirmed, because choice().printer would have nothing to index.
void PrintDialogForm::Finish(bool ok) {
  done_ = true;
  confirmed_ = ok && !setup_.printers.empty();
}

void PrintDialogForm::Key(int key) {
  if (done_) return;
  switch (key) {
    case kDialogKeyTab: MoveFocus(1); break;
    case kDialogKeyBackTab: MoveFocus(-1); break;
    case kDialogKeyUp: Step(focus_, -1); break;
    case kDialogKeyDown: Step(focus_, 1); break;
    case kDialogKeyHome:
      if (focus_ == kPrinters) SelectPrinter(0);
      break;
    case kDialogKeyEnd:
      if (focus_ == kPrinters) SelectPrinter(setup_.printers.size());
      break;
    case kDialogKeySpace: Press(focus_); break;
    // Enter confirms from every control but Cancel, whichever button is drawn as focused.
    case kDialogKeyEnter: Finish(focus_ != kCancel); break;
    case kDialogKeyEscape: Finish(false); break;
    case kDialogKeyBackspace:
      if (IsNumberField(focus_) && !Field(focus_).empty()) {
        Field(focus_).pop_back();
        // Backspace keeps the remaining digits, so the next digit is added to them instead of
        // replacing them.
        replaceOnType_ = false;
      }
      break;
    default: break;
  }
}

// Only the codes '0' to '9' get through, which makes the narrowing to char lossless.
void PrintDialogForm::Character(uint32_t code) {
  if (done_ || !IsNumberField(focus_) || code < '0' || code > '9') return;
  std::string& text = Field(focus_);
  if (replaceOnType_) text.clear();
  replaceOnType_ = false;
  // Four digits keep the value well inside an int. It may still exceed the limit: 9999 copies are
  // accepted here and become 999 in choice().
  if (text.size() < size_t(kMaxDigits)) text.push_back(char(code));
  if (focus_ != kCopies) allPages_ = false;
}

void PrintDialogForm::Click(int x, int y) {
  if (done_) return;
  // Only the visible rows are tested. The loop over the controls then starts at kCopies, so a
  // click on the list's border does nothing.
  for (size_t i = firstShown_; i < setup_.printers.size() && i < firstShown_ + kVisiblePrinters; ++i) {
    if (PrinterRow(i).Contains(x, y)) {
      SelectPrinter(i);
      FocusOn(kPrinters);
      return;
    }
  }
  for (int control = kCopies; control < kControls; ++control) {
    if (!Enabled(control) || !BoxOf(control).Contains(x, y)) continue;
    FocusOn(control);
    if (control == kFromPage || control == kToPage) allPages_ = false;
    // Does nothing for number fields; for the buttons it ends the dialog, and for the radio
    // buttons it sets allPages_.
    Press(control);
    return;
  }
}

// A cancelling answer returns true, since it was carried out; false is kept for an unknown printer
// name.
bool PrintDialogForm::Answer(const PrintDialogAnswer& answer) {
  if (answer.cancel) {
    Finish(false);
    return true;
  }
  size_t index = setup_.printers.size();
  for (size_t i = 0; i < setup_.printers.size(); ++i) {
    // There is no break, so of several printers with the same name the last is taken.
    if (setup_.printers[i].name == answer.printer) index = i;
  }
  if (index == setup_.printers.size()) {
    Finish(false);
    return false;
  }
  SelectPrinter(index);
  // The numbers are stored as given, and choice() brings them into range just as it does typed
  // ones: 0 copies become 1.
  copies_ = std::to_string(answer.copies);
  if (setup_.pageRange && answer.fromPage > 0) {
    allPages_ = false;
    from_ = std::to_string(answer.fromPage);
    to_ = std::to_string(answer.toPage);
  }
  Finish(true);
  return true;
}

// Reads the fields without changing them, so it can be called at any time, though its printer
// index is valid only if there are printers.
PrintDialogChoice PrintDialogForm::choice() const {
  PrintDialogChoice c;
  c.printer = selected_;
  c.copies = std::clamp(FieldValue(kCopies, 1), 1, kMaxCopies);
  c.allPages = allPages_ || !setup_.pageRange;
  c.fromPage = setup_.firstPage;
  c.toPage = setup_.lastPage;
  if (!c.allPages) {
    c.fromPage = std::clamp(FieldValue(kFromPage, setup_.firstPage), setup_.firstPage, setup_.lastPage);
    c.toPage = std::clamp(FieldValue(kToPage, setup_.lastPage), setup_.firstPage, setup_.lastPage);
    // Swapped after clamping, so both ends are already inside the job. For pages 1 to 10, "50" and
    // "3" become 10 and 3, then 3 to 10.
    if (c.fromPage > c.toPage) std::swap(c.fromPage, c.toPage);
  }
  return c;
}

// Paper sizes are divided by 72 to get inches, so 612 x 792 reads "8.5 x 11.0 in". The description
// goes in front unless it is empty or just repeats the name.
std::string PrintDialogForm::PrinterDetails(const SystemPrinter& p) const {
  char text[160];
  const double inch = 72.0;
  std::snprintf(text, sizeof text, "%.1f x %.1f in, %d dpi, %s", p.paperWidth / inch, p.paperHeight / inch,
                int(std::lround(p.resolutionX)), p.landscape ? "landscape" : "portrait");
  return p.description.empty() || p.description == p.name ? std::string(text) : p.description + " - " + text;
}

CanvasPicture PrintDialogForm::Paint() {
  CanvasPicture picture;
  MenuCanvas canvas(&picture, width_, height_, kMenuBorderLine);
  // Starts one pixel in, leaving the outer edge as the canvas made it.
  canvas.Fill(1, 1, width_ - 2, height_ - 2, kMenuBackground);
  const int ascent = font_ != nullptr ? font_->metrics().ascent : 10;
  const int textHeight = font_ != nullptr ? font_->metrics().height : 13;
  // Centres a line of text in a box. Without a font the 13 and 10 above apply: a 22-pixel row at
  // 126 has its baseline at 126 + 4 + 10 = 140.
  auto baseline = [&](int top, int h) { return top + (h - textHeight) / 2 + ascent; };
  auto field = [&](int control) {
    const FormBox b = BoxOf(control);
    const bool enabled = Enabled(control), focused = focus_ == control;
    canvas.Fill(b.x, b.y, b.w, b.h, enabled ? kField : kMenuBackground);
    canvas.Frame(b.x, b.y, b.w, b.h, focused ? kMenuHighlight : kMenuSeparatorLine);
    const std::string& text = fieldText(control);
    const int textWidth = CanvasTextWidth(font_, text);
    // A number that the next digit will replace is shown as selected; otherwise the focused field
    // gets a caret after its text.
    if (focused && replaceOnType_ && !text.empty()) {
      canvas.Fill(b.x + 4, b.y + 3, textWidth + 2, b.h - 6, kMenuHighlight);
    }
    canvas.Text(font_, b.x + 5, baseline(b.y, b.h), text,
                !enabled ? kMenuGrayedText : focused && replaceOnType_ ? kMenuHighlightText : kMenuText);
    if (focused && !replaceOnType_) canvas.Fill(b.x + 6 + textWidth, b.y + 4, 1, b.h - 8, kMenuText);
  };
  auto radio = [&](int control, const char* caption, bool on) {
    const FormBox b = BoxOf(control);
    const uint32_t color = Enabled(control) ? kMenuText : kMenuGrayedText;
    canvas.Frame(b.x, b.y + 6, 10, 10, color);
    if (on) canvas.Fill(b.x + 3, b.y + 9, 4, 4, color);
    if (focus_ == control) canvas.Frame(b.x - 2, b.y + 2, b.w, b.h - 4, kMenuHighlight);
    canvas.Text(font_, b.x + 15, baseline(b.y, b.h), caption, color);
  };
  auto label = [&](int top, const char* text, bool enabled) {
    canvas.Text(font_, kPad, baseline(top, kRow), text, enabled ? kMenuText : kMenuGrayedText);
  };

  label(6, "Printer:", true);
  const FormBox list = BoxOf(kPrinters);
  canvas.Fill(list.x, list.y, list.w, list.h, kField);
  canvas.Frame(list.x, list.y, list.w, list.h, focus_ == kPrinters ? kMenuHighlight : kMenuSeparatorLine);
  for (size_t i = firstShown_; i < setup_.printers.size() && i < firstShown_ + kVisiblePrinters; ++i) {
    const FormBox row = PrinterRow(i);
    const bool lit = i == selected_;
    const bool focused = focus_ == kPrinters;
    // The chosen printer stays marked in a paler colour while another control has the focus.
    if (lit) canvas.Fill(row.x, row.y, row.w, row.h, focused ? kMenuHighlight : kUnfocusedSelection);
    std::string caption = setup_.printers[i].name;
    if (setup_.printers[i].isDefault) caption += " (default)";
    canvas.Text(font_, row.x + 6, baseline(row.y, row.h), caption,
                lit && focused ? kMenuHighlightText : kMenuText);
  }
  if (!setup_.printers.empty()) {
    canvas.Text(font_, kPad, baseline(detailsTop_, 18), PrinterDetails(setup_.printers[selected_]), kMenuGrayedText);
  }
  label(copiesTop_, "Copies:", true);
  field(kCopies);
  label(pagesTop_, "Pages:", setup_.pageRange);
  radio(kAllPages, "All", allPages_ || !setup_.pageRange);
  radio(kSomePages, "From", !allPages_ && setup_.pageRange);
  field(kFromPage);
  canvas.Text(font_, BoxOf(kFromPage).x + BoxOf(kFromPage).w + 8, baseline(pagesTop_, kRow), "to",
              setup_.pageRange ? kMenuText : kMenuGrayedText);
  field(kToPage);
  for (int control : {int(kOk), int(kCancel)}) {
    const FormBox b = BoxOf(control);
    const bool focused = focus_ == control;
    canvas.Fill(b.x, b.y, b.w, b.h, focused ? kMenuHighlight : kField);
    canvas.Frame(b.x, b.y, b.w, b.h, control == kOk ? kMenuBorderLine : kMenuSeparatorLine);
    if (control == kOk) canvas.Frame(b.x + 1, b.y + 1, b.w - 2, b.h - 2, kMenuBorderLine);
    const char* caption = control == kOk ? "OK" : "Cancel";
    canvas.Text(font_, b.x + (b.w - CanvasTextWidth(font_, caption)) / 2, baseline(b.y, b.h), caption,
                focused ? kMenuHighlightText : kMenuText);
  }
  return picture;
}

}  // namespace vxm
