// The print dialog of a job: the system's printers with the default one
// chosen, the copies, and the page range where the job offers one. On OK the
// job gets the chosen pages and a printer that sends its document to the
// chosen queue; with no printer the user is told so and the job is
// cancelled.
#pragma once

#include <string>

#include "host/win/dialogs/print_dialog_form.h"
#include "player/printing/queued_print_device.h"

namespace vxm {

struct PrintJob;
class WindowBackend;

// How a dialog went: what it offered, whether it was confirmed and with what,
// and why it ended without a printer (none installed, no server, no window
// to show it in, a scripted answer naming a printer it did not offer).
struct PrintDialogRun {
  PrintDialogSetup setup;
  bool confirmed = false;
  PrintDialogChoice choice;
  std::string error;
};

// The dialog's offer for a job: its page range unless it has none.
PrintDialogSetup SetUpPrintDialog(const PrintJob& job, std::vector<SystemPrinter> printers);

// Shows the dialog over the window (the next scripted answer instead while
// one is queued). On OK the job's pages are the chosen ones and its printer
// a QueuedPrintDevice for the chosen printer, whose outcome goes to report.
PrintDialogRun RunPrintDialog(WindowBackend* window, PrintJob* job, PrintOutcomeReport report);

// The window program's dialog: why nothing is printed (no printer, a job
// the printer refused) is said on the standard error.
bool RunWindowPrintDialog(WindowBackend* window, PrintJob* job);

// Answers for the next dialogs, used in order before any window is shown.
void QueueScriptedPrintAnswer(const PrintDialogAnswer& answer);
bool HasScriptedPrintAnswer();
void ClearScriptedPrintAnswers();

}  // namespace vxm
