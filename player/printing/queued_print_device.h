// A printer of the system: the pages are drawn into a PDF file of the
// printer's sheet at its resolution, and the finished document goes to the
// printer's queue as one job. A document with a failed page, or one that
// the printer no longer takes, is not sent: nothing of it prints.
#pragma once

#include <functional>
#include <string>

#include "platform/print/system_printers.h"
#include "player/printing/pdf_print_device.h"

namespace vxm {

// What became of a document: sent as job jobId, or not (with the reason
// when something failed; none when no page was printed).
struct PrintOutcome {
  std::string printer;
  int pages = 0;
  int copies = 1;
  bool sent = false;
  int jobId = 0;
  std::string error;
};
using PrintOutcomeReport = std::function<void(const PrintOutcome&)>;

// The sheet, margins and resolution of a printer as a PDF geometry.
PdfPageGeometry GeometryOf(const SystemPrinter& printer);

class QueuedPrintDevice : public PdfPrintDevice {
 public:
  // startFailed (reported at the end) when the printer takes no jobs or
  // the document cannot be made.
  QueuedPrintDevice(const SystemPrinter& printer, int copies, PrintOutcomeReport report);
  ~QueuedPrintDevice() override;

  // Sends the document (unless it failed) and reports what became of it.
  void EndDocument() override;
  // A page fails (below 1) when the printer has gone or takes no jobs.
  int StartPage() override;
  int EndPage() override;

 private:
  void Fail(const std::string& reason);

  PrintOutcome outcome_;
  PrintOutcomeReport report_;
  bool ended_ = false;
};

}  // namespace vxm
