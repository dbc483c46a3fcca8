// Documents sent to a queue of the print server as jobs, and what became of
// them.
#pragma once

#include <string>

namespace vxm {

enum class QueuedJobState { kUnknown, kPending, kHeld, kProcessing, kStopped, kCanceled, kAborted, kCompleted };

// "pending", "held", ... "completed"; "unknown" for a job the server does
// not tell of.
const char* QueuedJobStateName(QueuedJobState state);
// Whether the job will do nothing more (completed, cancelled or aborted).
bool QueuedJobEnded(QueuedJobState state);

// Whether the queue is there and takes jobs; false with the reason.
bool PrinterTakesJobs(const std::string& printer, std::string* error);
// Sends a PDF file as one job of `copies` copies named `title`; its id in
// *jobId. False with the reason when the server refused the job or the
// document did not reach it; the job is then cancelled, so that nothing of
// it prints.
bool SubmitPdfJob(const std::string& printer, const std::string& path, const std::string& title, int copies,
                  int* jobId, std::string* error);
// Where a job stands, with the server's message about it (may be empty).
QueuedJobState GetQueuedJobState(int jobId, std::string* message = nullptr);

}  // namespace vxm
