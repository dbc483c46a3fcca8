/*
 * Spools a document into a temporary PDF file and hands it to the printer's queue when it ends.
 * The first failure sets error, which stops further pages from starting and keeps the whole
 * document from being sent. EndDocument does its work once, from the caller or else from the
 * destructor, then removes the file and reports the outcome.
 */
#include "player/printing/queued_print_device.h"

#include <unistd.h>

#include "platform/print/queued_job.h"
#include "platform/system/file_io.h"

namespace vxm {
namespace {

// A new private file for the document; empty when none can be made.
std::string NewSpoolFile() {
  char path[kMaxPathBytes];
  return MakeTempFileName(path, sizeof path) ? std::string(path) : std::string();
}

}  // namespace

PdfPageGeometry GeometryOf(const SystemPrinter& printer) {
  PdfPageGeometry geometry;
  geometry.paperWidth = printer.paperWidth;
  geometry.paperHeight = printer.paperHeight;
  geometry.marginLeft = printer.marginLeft;
  geometry.marginTop = printer.marginTop;
  geometry.marginRight = printer.marginRight;
  geometry.marginBottom = printer.marginBottom;
  geometry.dpiX = printer.resolutionX;
  geometry.dpiY = printer.resolutionY;
  return geometry;
}

QueuedPrintDevice::QueuedPrintDevice(const SystemPrinter& printer, int copies, PrintOutcomeReport report)
    : PdfPrintDevice(NewSpoolFile().c_str(), GeometryOf(printer)), report_(std::move(report)) {
  outcome_.printer = printer.name;
  outcome_.copies = copies < 1 ? 1 : copies;
  std::string reason;
  if (!PrinterTakesJobs(printer.name, &reason)) {
    Fail(reason);
  } else if (startFailed) {
    Fail("the document for " + printer.name + " cannot be made");
  }
  // Covers both causes, as a printer that refuses jobs must also stop the start even when the file
  // opened.
  startFailed = error;
}

QueuedPrintDevice::~QueuedPrintDevice() {
  if (!ended_) QueuedPrintDevice::EndDocument();
}

void QueuedPrintDevice::Fail(const std::string& reason) {
  // The first reason is kept, since later failures are often only its consequences.
  if (outcome_.error.empty()) outcome_.error = reason;
  error = true;
}

int QueuedPrintDevice::StartPage() {
  if (error) return 0;
  std::string reason;
  if (!PrinterTakesJobs(outcome_.printer, &reason)) {
    Fail(reason);
    return 0;
  }
  if (PdfPrintDevice::StartPage() < 1) {
    Fail("a page for " + outcome_.printer + " could not be started");
    return 0;
  }
  return 1;
}

int QueuedPrintDevice::EndPage() {
  // After an earlier error the page is not finished, and Fail leaves the recorded reason alone.
  if (error || PdfPrintDevice::EndPage() < 1) {
    Fail("a page for " + outcome_.printer + " could not be finished");
    return 0;
  }
  ++outcome_.pages;
  return 1;
}

void QueuedPrintDevice::EndDocument() {
  if (ended_) return;
  ended_ = true;
  // The file is closed even after an error, and before submission, so the queue gets a finished
  // document.
  const bool written = CloseDocument();
  // With no pages and no error nothing is sent, and the report carries no reason.
  if (!error && outcome_.pages > 0) {
    if (!written) {
      outcome_.error = "the document for " + outcome_.printer + " could not be written";
    } else {
      outcome_.sent = SubmitPdfJob(outcome_.printer, path(), "Vexil", outcome_.copies, &outcome_.jobId,
                                   &outcome_.error);
    }
  }
  // Removed only after SubmitPdfJob has returned, whether or not the job was sent.
  if (!path().empty()) unlink(path().c_str());
  if (report_) report_(outcome_);
}

}  // namespace vxm
