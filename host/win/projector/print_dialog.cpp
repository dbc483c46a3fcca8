// The window program's print dialog: the system's printers (host/win/dialogs/
// print_dialog.h), or, when VXM_PRINT_FILE names one, a PDF file that every
// job is written into without a dialog.
#include <cstdio>
#include <cstdlib>

#include "host/win/dialogs/print_dialog.h"
#include "host/win/projector/projector_player.h"
#include "player/print_job.h"
#include "player/printing/pdf_print_device.h"

namespace vxm {

int ProjectorPlayer::ShowPrintDialog(PrintJob* job) {
  if (job == nullptr) return 0;
  input.buttonPressed = false;
  const char* path = std::getenv("VXM_PRINT_FILE");
  if (path == nullptr || path[0] == 0) return RunWindowPrintDialog(window_, job) ? 1 : 0;
  auto* printer = new PdfPrintDevice(path);
  if (printer->startFailed) {
    std::fprintf(stderr, "vexil: %s: cannot write the printed pages: printing is cancelled\n", path);
    delete printer;
    return 0;
  }
  job->printer = printer;
  return 1;
}

}  // namespace vxm
