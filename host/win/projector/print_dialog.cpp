// The window program's print dialog: the job is written into the PDF file
// that VXM_PRINT_FILE names; without it printing is cancelled.
#include <cstdlib>

#include "host/win/projector/projector_player.h"
#include "player/print_job.h"
#include "player/printing/pdf_print_device.h"

namespace vxm {

int ProjectorPlayer::ShowPrintDialog(PrintJob* job) {
  const char* path = std::getenv("VXM_PRINT_FILE");
  if (job == nullptr || path == nullptr || path[0] == 0) return 0;
  auto* printer = new PdfPrintDevice(path);
  if (printer->startFailed) {
    delete printer;
    return 0;
  }
  job->printer = printer;
  return 1;
}

}  // namespace vxm
