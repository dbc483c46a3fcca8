// The print dialog's form driven by keys, digits and clicks as a user
// drives it, and the choice that OK gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/win/dialogs/print_dialog.h"
#include "host/win/dialogs/print_dialog_form.h"
#include "platform/window/popup_menu_painter.h"
#include "player/print_job.h"

namespace vxm {
namespace {

using Form = PrintDialogForm;

SystemPrinter Printer(const std::string& name, bool isDefault = false) {
  SystemPrinter p;
  p.name = name;
  p.isDefault = isDefault;
  return p;
}

// Names run p0, p1 and so on, so a test can tell a printer's index from its name. OfferOf(3, 1,
// true) offers p0, p1 and p2 with p1 as the default and pages 1 to 9. A defaultIndex of printers
// or more would mark none as the default.
PrintDialogSetup OfferOf(size_t printers, size_t defaultIndex, bool range, int first = 1, int last = 9) {
  PrintDialogSetup setup;
  for (size_t i = 0; i < printers; ++i) setup.printers.push_back(Printer("p" + std::to_string(i), i == defaultIndex));
  setup.pageRange = range;
  setup.firstPage = first;
  setup.lastPage = last;
  return setup;
}

// One user action. value holds the key code or the character and stays 0 for a click, which is
// aimed by control instead.
struct Step {
  enum Kind { kKey, kChar, kClick } kind;
  int value;
  int control = -1;  // a click in the middle of this control
};
Step Key(int key) { return {Step::kKey, key}; }
Step Char(char c) { return {Step::kChar, c}; }
Step ClickOn(int control) { return {Step::kClick, 0, control}; }

// Steps go in one after another without a look at done(), so a case must put the step that ends
// the dialog last.
void Drive(Form& form, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    if (s.kind == Step::kKey) form.Key(s.value);
    if (s.kind == Step::kChar) form.Character(uint32_t(s.value));
    if (s.kind == Step::kClick) {
      // The box is asked for at the moment of the click, so it reflects the layout that the
      // earlier steps left.
      const FormBox b = form.BoxOf(s.control);
      form.Click(b.x + b.w / 2, b.y + b.h / 2);
    }
  }
}

// Each case starts afresh with three printers, the second one chosen, one copy and pages 1 to 9.
// Focus starts on the printer list: Tab leads to the copies, and a back tab wraps round to Cancel.
TEST(PrintDialogForm, KeysAndClicksMakeTheChoice) {
  struct Case {
    const char* name;
    bool range;
    std::vector<Step> steps;
    // A cancelled case still lists its other values, because choice() reports the form's state
    // either way: Down then Escape leaves printer 2 chosen but unconfirmed.
    bool confirmed;
    size_t printer;
    // In the copies field 3 replaces the 1, 2 makes 32 and Backspace leaves 3. With the arrows Up
    // lowers: 1 stays at 1, then two Downs give 3. For pages, 7 to 3 comes out as 3 to 7, and 0 to
    // 50 is cut to 1 to 9.
    int copies, from, to;
    // Typing in a page field is enough to turn this off, without a click on kSomePages. Going back
    // to all pages gives 1 to 9 again, even after a 4 was typed as the last page.
    bool all;
  } cases[] = {
      {"enter takes the default printer and one copy of all pages", true, {Key(kDialogKeyEnter)}, true, 1, 1, 1, 9, true},
      {"escape cancels", true, {Key(kDialogKeyDown), Key(kDialogKeyEscape)}, false, 2, 1, 1, 9, true},
      {"down chooses the next printer, never past the last", true,
       {Key(kDialogKeyDown), Key(kDialogKeyDown), Key(kDialogKeyDown), Key(kDialogKeyEnter)}, true, 2, 1, 1, 9, true},
      {"up stops at the first", true, {Key(kDialogKeyUp), Key(kDialogKeyUp), Key(kDialogKeyEnter)}, true, 0, 1, 1, 9, true},
      {"the first digit replaces the copies", true,
       {Key(kDialogKeyTab), Char('3'), Char('2'), Key(kDialogKeyBackspace), Key(kDialogKeyEnter)}, true, 1, 3, 1, 9, true},
      {"copies step within their bounds", true,
       {Key(kDialogKeyTab), Key(kDialogKeyUp), Key(kDialogKeyDown), Key(kDialogKeyDown), Key(kDialogKeyEnter)}, true, 1, 3, 1, 9,
       true},
      {"no copies and letters are one copy", true, {Key(kDialogKeyTab), Key(kDialogKeyBackspace), Char('x'), Key(kDialogKeyEnter)},
       true, 1, 1, 1, 9, true},
      {"a typed range, given backwards, prints in order", true,
       {ClickOn(Form::kFromPage), Char('7'), Key(kDialogKeyTab), Char('3'), Key(kDialogKeyEnter)}, true, 1, 1, 3, 7, false},
      {"a range beyond the job's pages is cut to them", true,
       {ClickOn(Form::kSomePages), Key(kDialogKeyTab), Char('0'), Key(kDialogKeyTab), Char('5'), Char('0'), Key(kDialogKeyEnter)},
       true, 1, 1, 1, 9, false},
      {"all pages again after a range", true,
       {ClickOn(Form::kToPage), Char('4'), ClickOn(Form::kAllPages), ClickOn(Form::kOk)}, true, 1, 1, 1, 9, true},
      {"a job without a range skips its controls", false,
       {Key(kDialogKeyTab), Key(kDialogKeyTab), Key(kDialogKeySpace)}, true, 1, 1, 1, 9, true},
      {"space on cancel cancels", true,
       {Key(kDialogKeyBackTab), Key(kDialogKeySpace)}, false, 1, 1, 1, 9, true},
      {"enter on cancel cancels", true, {Key(kDialogKeyBackTab), Key(kDialogKeyEnter)}, false, 1, 1, 1, 9, true},
      {"a click on cancel", true, {ClickOn(Form::kCancel)}, false, 1, 1, 1, 9, true},
      {"closing the window cancels", true, {}, false, 1, 1, 1, 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No font is given: keys, clicks and boxes work without one.
    Form form(OfferOf(3, 1, c.range), nullptr);
    Drive(form, c.steps);
    // An empty step list stands for the user closing the window.
    if (c.steps.empty()) form.Close();
    ASSERT_TRUE(form.done());
    EXPECT_EQ(form.confirmed(), c.confirmed);
    const PrintDialogChoice choice = form.choice();
    EXPECT_EQ(choice.printer, c.printer);
    EXPECT_EQ(choice.copies, c.copies);
    EXPECT_EQ(choice.allPages, c.all);
    EXPECT_EQ(choice.fromPage, c.from);
    EXPECT_EQ(choice.toPage, c.to);
  }
}

TEST(PrintDialogForm, ClicksChooseFromALongListThatScrollsWithTheChoice) {
  Form form(OfferOf(8, 7, true), nullptr);
  // The default is the last printer: the list shows the five ending with it.
  EXPECT_EQ(form.selectedPrinter(), 7u);
  // A row that is out of view has a box of zero width. With eight printers and the last one
  // chosen, rows 3 to 7 show and row 2 is hidden.
  EXPECT_EQ(form.PrinterRow(2).w, 0) << "scrolled out";
  const FormBox fourth = form.PrinterRow(4);
  ASSERT_GT(fourth.w, 0);
  // The row index counts from 0, so this is the fifth printer, the second row in view.
  form.Click(fourth.x + 3, fourth.y + 3);
  EXPECT_EQ(form.selectedPrinter(), 4u);
  EXPECT_EQ(form.focus(), Form::kPrinters);
  // The click above gave the list the focus, so Home and End move its choice and scroll it along:
  // row 0 comes into view and row 7 leaves it.
  form.Key(kDialogKeyHome);
  EXPECT_EQ(form.selectedPrinter(), 0u);
  EXPECT_GT(form.PrinterRow(0).w, 0);
  EXPECT_EQ(form.PrinterRow(7).w, 0);
  form.Key(kDialogKeyEnd);
  EXPECT_EQ(form.selectedPrinter(), 7u);
  // Clicks between the controls change nothing.
  form.Click(2, form.height() - 2);
  EXPECT_FALSE(form.done());
  Drive(form, {ClickOn(Form::kOk)});
  EXPECT_TRUE(form.confirmed());
  // This also shows that the click between the controls left the selection at 7.
  EXPECT_EQ(form.choice().printer, 7u);
}

TEST(PrintDialogForm, ScriptedAnswersNamePrinters) {
  struct Case {
    PrintDialogAnswer answer;
    bool range;
    // A cancelling answer is taken but not confirmed. A printer name that is not on offer is
    // neither, and the selection stays at the default, 1.
    bool taken, confirmed;
    size_t printer;
    // Pages 0 and 0 in an answer give the job's whole range, 1 to 9.
    int copies, from, to;
  } cases[] = {
      {{false, "p2", 3, 2, 4}, true, true, true, 2, 3, 2, 4},
      {{false, "p0", 1, 0, 0}, true, true, true, 0, 1, 1, 9},
      // Pages named for a job without a range are not taken.
      {{false, "p0", 2, 2, 4}, false, true, true, 0, 2, 1, 9},
      {{true, "", 1, 0, 0}, true, true, false, 1, 1, 1, 9},
      {{false, "elsewhere", 1, 0, 0}, true, false, false, 1, 1, 1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.printer);
    Form form(OfferOf(3, 1, c.range), nullptr);
    EXPECT_EQ(form.Answer(c.answer), c.taken);
    // Even a refused answer ends the dialog.
    EXPECT_TRUE(form.done());
    EXPECT_EQ(form.confirmed(), c.confirmed);
    EXPECT_EQ(form.choice().printer, c.printer);
    EXPECT_EQ(form.choice().copies, c.copies);
    EXPECT_EQ(form.choice().fromPage, c.from);
    EXPECT_EQ(form.choice().toPage, c.to);
  }
}

TEST(PrintDialogForm, TheJobDecidesWhetherARangeIsOffered) {
  PrintJob framePages;
  framePages.firstPage = 1;
  framePages.lastPage = 3;
  // Copied after the pages are set, so the two jobs differ in noPageNumbers alone.
  PrintJob currentFrame = framePages;
  currentFrame.noPageNumbers = true;
  const PrintDialogSetup withRange = SetUpPrintDialog(framePages, {Printer("desk")});
  const PrintDialogSetup without = SetUpPrintDialog(currentFrame, {Printer("desk")});
  EXPECT_TRUE(withRange.pageRange);
  EXPECT_FALSE(without.pageRange);
  EXPECT_EQ(withRange.lastPage, 3);
  Form form(without, nullptr);
  // The click on the disabled field leaves the focus on the list, so the 2 does not reach the
  // field and its text stays at the first page, 1.
  Drive(form, {ClickOn(Form::kFromPage), Char('2')});
  EXPECT_EQ(form.focus(), Form::kPrinters) << "the range's controls take no focus";
  EXPECT_EQ(form.fieldText(Form::kFromPage), "1");
}

// The picture: the chosen printer's row and the focused button in the
// menus' highlight, the grayed range of a job without one.
TEST(PrintDialogForm, PaintsTheChoiceInTheMenusColours) {
  // Declared before the form, which gets a bare pointer to it, so the font is destroyed after the
  // form.
  std::unique_ptr<DeviceFont> font = CreatePopupMenuFont();
  Form form(OfferOf(2, 0, false), font.get());
  CanvasPicture picture = form.Paint();
  // The sizes must match before a pixel is read, since the lookup below indexes by the picture's
  // width without a bounds check.
  ASSERT_EQ(picture.width, form.width());
  ASSERT_EQ(picture.height, form.height());
  // Takes the picture by reference, so the same lookup reads the second painting once it is
  // assigned. The mask drops the top byte and leaves the colour to compare.
  auto at = [&](const FormBox& b, int dx, int dy) {
    return picture.pixels[size_t(b.y + dy) * size_t(picture.width) + size_t(b.x + dx)] & 0xFFFFFFu;
  };
  EXPECT_EQ(at(form.PrinterRow(0), 2, 2), kMenuHighlight);
  EXPECT_EQ(at(form.PrinterRow(1), 2, 2), 0xFFFFFFu);
  EXPECT_EQ(at(form.BoxOf(Form::kFromPage), 2, 2), kMenuBackground) << "a disabled field";
  // Two steps back from the list: the first wraps round to Cancel, the second reaches OK.
  form.Key(kDialogKeyBackTab);
  form.Key(kDialogKeyBackTab);
  picture = form.Paint();
  EXPECT_EQ(form.focus(), Form::kOk);
  EXPECT_EQ(at(form.BoxOf(Form::kOk), 4, 4), kMenuHighlight);
  EXPECT_NE(at(form.PrinterRow(0), 2, 2), kMenuHighlight) << "the list has lost the focus";
  // Without a font there is no caption to look for, while the colour checks above hold either way.
  if (font != nullptr) {
    // The OK caption is drawn in the highlight's text colour somewhere.
    const FormBox ok = form.BoxOf(Form::kOk);
    bool text = false;
    // The outer three pixels are left out, so that a button's edge cannot pass for text.
    for (int y = 3; y < ok.h - 3; ++y) {
      for (int x = 3; x < ok.w - 3; ++x) text = text || at(ok, x, y) != kMenuHighlight;
    }
    EXPECT_TRUE(text);
  }
}

}  // namespace
}  // namespace vxm
