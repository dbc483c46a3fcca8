// The printers of the system (the print server's queues, through libcups):
// their names, the default one, and each one's sheet, printable area,
// resolution and orientation as its defaults give them.
#pragma once

#include <string>
#include <vector>

namespace vxm {

struct SystemPrinter {
  std::string name;         // the queue's name, which jobs are sent to
  std::string description;  // what the server calls it (may be empty)
  bool isDefault = false;
  bool acceptingJobs = true;
  std::string media;  // the default paper's name ("na_letter_8.5x11in")
  // The sheet as it lies for the default orientation, and the margins the
  // printer cannot reach, in points (1/72 inch).
  double paperWidth = 612;
  double paperHeight = 792;
  double marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
  // Dots per inch.
  double resolutionX = 300;
  double resolutionY = 300;
  bool landscape = false;

  double printableWidth() const { return paperWidth - marginLeft - marginRight; }
  double printableHeight() const { return paperHeight - marginTop - marginBottom; }
};

// Every queue of the print server, the default one first; empty (with
// the reason in *error when given) when there is none or no server. The
// server is the one CUPS_SERVER names, else the system's.
std::vector<SystemPrinter> ListSystemPrinters(std::string* error = nullptr);
// One queue by its name; false (with the reason) when it is not there.
bool FindSystemPrinter(const std::string& name, SystemPrinter* out, std::string* error = nullptr);

// The paper of a size in hundredths of millimetres (CUPS's unit) in
// points, the margins too; a landscape orientation turns the sheet.
void SetPrinterPaper(SystemPrinter* printer, int width, int length, int left, int top, int right, int bottom,
                     bool landscape);

}  // namespace vxm
