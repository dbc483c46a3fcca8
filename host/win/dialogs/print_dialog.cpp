/*
 * Takes a print job through its dialog and hands back what was offered, chosen or went wrong.
 * RunPrintDialog draws on a process-wide queue of scripted answers first and needs a window only
 * when that queue is empty; either way the same form decides the outcome. The job is written to
 * only after confirmation, so a cancelled or failed run leaves its pages and printer as they were.
 * RunWindowPrintDialog reduces the result to a bool and puts the reasons on the standard error.
 */
#include "host/win/dialogs/print_dialog.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/window/message_box.h"
#include "platform/window/popup_menu_painter.h"
#include "platform/window/window_backend.h"
#include "player/print_job.h"

namespace vxm {
namespace {

std::mutex scriptedLock;
// Callers hold scriptedLock for as long as they use the returned reference.
std::deque<PrintDialogAnswer>& ScriptedAnswers() {
  static std::deque<PrintDialogAnswer> answers;
  return answers;
}

// Test and removal share one lock, so two threads cannot take the same answer. An empty queue
// leaves *answer untouched.
bool TakeScriptedAnswer(PrintDialogAnswer* answer) {
  std::lock_guard<std::mutex> hold(scriptedLock);
  if (ScriptedAnswers().empty()) return false;
  *answer = ScriptedAnswers().front();
  ScriptedAnswers().pop_front();
  return true;
}

}  // namespace

void QueueScriptedPrintAnswer(const PrintDialogAnswer& answer) {
  std::lock_guard<std::mutex> hold(scriptedLock);
  ScriptedAnswers().push_back(answer);
}

bool HasScriptedPrintAnswer() {
  std::lock_guard<std::mutex> hold(scriptedLock);
  return !ScriptedAnswers().empty();
}

void ClearScriptedPrintAnswers() {
  std::lock_guard<std::mutex> hold(scriptedLock);
  ScriptedAnswers().clear();
}

PrintDialogSetup SetUpPrintDialog(const PrintJob& job, std::vector<SystemPrinter> printers) {
  PrintDialogSetup setup;
  setup.printers = std::move(printers);
  setup.pageRange = !job.noPageNumbers;
  setup.firstPage = job.firstPage;
  setup.lastPage = job.lastPage;
  return setup;
}

PrintDialogRun RunPrintDialog(WindowBackend* window, PrintJob* job, PrintOutcomeReport report) {
  PrintDialogRun run;
  if (job == nullptr) return run;
  PrintDialogAnswer answer;
  // Taken before the printers are listed, so an answer is used up even when there are none and
  // cannot leak into the next dialog.
  const bool scripted = TakeScriptedAnswer(&answer);
  run.setup = SetUpPrintDialog(*job, ListSystemPrinters(&run.error));
  if (run.setup.printers.empty()) {
    if (!scripted && window != nullptr && !window->IsHeadless()) {
      ShowMessageBox(kMessageBoxWarning, "Print", ("Nothing can be printed: " + run.error + ".").c_str());
    }
    return run;
  }
  // Text left by a successful listing would make a plain cancel look like a failure to
  // RunWindowPrintDialog.
  run.error.clear();
  // The form keeps the bare pointer, so the font is declared first and outlives it.
  std::unique_ptr<DeviceFont> font = CreatePopupMenuFont();
  PrintDialogForm form(run.setup, font.get());
  if (scripted) {
    if (!form.Answer(answer)) run.error = "the dialog offers no printer " + answer.printer;
  } else if (window == nullptr || !window->RunDialog("Print", form)) {
    run.error = "the print dialog cannot be shown";
  }
  run.confirmed = form.confirmed();
  if (!run.confirmed) return run;
  run.choice = form.choice();
  // A job without a page range keeps the pages it has.
  if (run.setup.pageRange) {
    job->fromPage = run.choice.fromPage;
    job->toPage = run.choice.toPage;
  }
  // The form worked on a copy of run.setup, so its printer index fits this list too.
  job->printer = new QueuedPrintDevice(run.setup.printers[run.choice.printer], run.choice.copies, std::move(report));
  return run;
}

}  // namespace vxm

namespace vxm {

bool RunWindowPrintDialog(WindowBackend* window, PrintJob* job) {
  auto report = [](const PrintOutcome& outcome) {
    if (outcome.sent || outcome.error.empty()) return;
    std::fprintf(stderr, "vexil: nothing was printed: %s\n", outcome.error.c_str());
  };
  const PrintDialogRun run = RunPrintDialog(window, job, report);
  if (!run.confirmed && !run.error.empty()) std::fprintf(stderr, "vexil: cannot print: %s\n", run.error.c_str());
  return run.confirmed;
}

}  // namespace vxm
