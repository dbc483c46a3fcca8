// The print dialog's form: the printers (the default one chosen), the
// number of copies and, where the job offers one, the page range (all
// pages, or from and to), with OK and Cancel. It is driven by keys, typed
// digits and clicks, and painted in the menus' face and colours.
//
// Keys: Tab and Shift+Tab move between the controls; Up and Down choose
// the printer, step a number or switch the pages between all and a range;
// digits and Backspace edit a number (the first digit replaces it); Space
// presses the control that has the focus; Enter is OK, Escape is Cancel.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/device_font.h"
#include "platform/print/system_printers.h"
#include "platform/window/dialog_window.h"

namespace vxm {

struct PrintDialogSetup {
  std::vector<SystemPrinter> printers;
  bool pageRange = false;  // the job offers a range of pages
  int firstPage = 1;
  int lastPage = 1;
};

struct PrintDialogChoice {
  size_t printer = 0;  // in the setup's printers
  int copies = 1;
  bool allPages = true;
  int fromPage = 1;  // the pages printed, first..last for all
  int toPage = 1;
};

// An answer given without the dialog's window (a script's): the printer by
// name, the copies, and the pages (0 and 0 for all).
struct PrintDialogAnswer {
  bool cancel = false;
  std::string printer;
  int copies = 1;
  int fromPage = 0;
  int toPage = 0;
};

// A rectangle of the dialog in its pixels.
struct FormBox {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

class PrintDialogForm : public DialogContent {
 public:
  enum Control : int { kPrinters, kCopies, kAllPages, kSomePages, kFromPage, kToPage, kOk, kCancel, kControls };
  static constexpr int kMaxCopies = 999;
  static constexpr int kVisiblePrinters = 5;

  // The setup needs a printer; the default one (else the first) is chosen.
  PrintDialogForm(PrintDialogSetup setup, DeviceFont* font);

  CanvasPicture Paint() override;
  void Key(int key) override;
  void Character(uint32_t code) override;
  void Click(int x, int y) override;
  void Close() override { Finish(false); }
  bool done() const override { return done_; }

  // Takes a scripted answer as if typed; false (and cancelled) when it names
  // a printer the dialog does not show.
  bool Answer(const PrintDialogAnswer& answer);

  bool confirmed() const { return confirmed_; }
  // The choice as OK gives it: copies within 1..kMaxCopies, pages within
  // the job's and in order.
  PrintDialogChoice choice() const;
  const PrintDialogSetup& setup() const { return setup_; }
  int focus() const { return focus_; }
  size_t selectedPrinter() const { return selected_; }
  const std::string& fieldText(int control) const;
  // Where a control lies; a printer row by its index in the list.
  FormBox BoxOf(int control) const;
  FormBox PrinterRow(size_t index) const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  bool Enabled(int control) const;
  void MoveFocus(int step);
  void FocusOn(int control);
  void SelectPrinter(size_t index);
  void Step(int control, int delta);
  void Press(int control);
  void Finish(bool ok);
  std::string& Field(int control);
  int FieldValue(int control, int fallback) const;
  std::string PrinterDetails(const SystemPrinter& printer) const;

  PrintDialogSetup setup_;
  DeviceFont* font_;
  size_t selected_ = 0;
  size_t firstShown_ = 0;  // the list's top row
  int focus_ = kPrinters;
  bool allPages_ = true;
  bool replaceOnType_ = true;  // the focused number is replaced by the first digit
  std::string copies_ = "1", from_, to_;
  bool done_ = false;
  bool confirmed_ = false;
  int width_ = 0, height_ = 0;
  int listTop_ = 0, detailsTop_ = 0, copiesTop_ = 0, pagesTop_ = 0, buttonsTop_ = 0;
};

}  // namespace vxm
