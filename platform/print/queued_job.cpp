/*
 * Sends PDF files to a print queue through CUPS and asks what became of them. Each call makes its
 * own server connection and closes it before returning, so nothing but the job id links a
 * submission to later state queries. Submitting runs in a fixed order: create the job, start the
 * document, send the data in chunks, finish, and cancel the job if any step failed. Queries
 * translate the server's IPP job states into the enum, with unknown standing for every way of not
 * getting an answer.
 */
#include "platform/print/queued_job.h"

#include <cups/cups.h>

#include <cstdio>
#include <string>

#include "platform/print/print_server.h"

namespace vxm {
namespace {

// Size of the read buffer, which SubmitPdfJob keeps on the stack.
constexpr size_t kChunkBytes = 64 * 1024;

// The named queue on a new connection; both null (with the reason) when
// either cannot be had.
struct QueueConnection {
  http_t* http = nullptr;
  cups_dest_t* dest = nullptr;

  bool Open(const std::string& printer, std::string* error) {
    http = ConnectToPrintServer(error);
    if (http == nullptr) return false;
    // An empty name is not passed on, so it ends as "no printer" and never selects a default
    // queue.
    if (!printer.empty()) dest = cupsGetNamedDest(http, printer.c_str(), nullptr);
    if (dest == nullptr && error != nullptr) *error = "no printer " + printer;
    return dest != nullptr;
  }
  // Frees whatever Open got, also after it failed halfway, so callers can return at any point.
  ~QueueConnection() {
    if (dest != nullptr) cupsFreeDests(1, dest);
    if (http != nullptr) httpClose(http);
  }
};

// The success codes up to this one pass, including the one for ignored or substituted attributes.
// An error such as not-found (0x0406) lies above it.
bool Failed(ipp_status_t status) { return status > IPP_STATUS_OK_CONFLICTING; }

}  // namespace

const char* QueuedJobStateName(QueuedJobState state) {
  switch (state) {
    case QueuedJobState::kPending: return "pending";
    case QueuedJobState::kHeld: return "held";
    case QueuedJobState::kProcessing: return "processing";
    case QueuedJobState::kStopped: return "stopped";
    case QueuedJobState::kCanceled: return "cancelled";
    case QueuedJobState::kAborted: return "aborted";
    case QueuedJobState::kCompleted: return "completed";
    case QueuedJobState::kUnknown: break;
  }
  return "unknown";
}

// An unknown state does not count as ended, so a caller waiting for the end needs its own limit
// for a job the server no longer reports.
bool QueuedJobEnded(QueuedJobState state) {
  return state == QueuedJobState::kCanceled || state == QueuedJobState::kAborted ||
         state == QueuedJobState::kCompleted;
}

bool PrinterTakesJobs(const std::string& printer, std::string* error) {
  QueueConnection queue;
  if (!queue.Open(printer, error)) return false;
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", queue.dest->num_options, queue.dest->options);
  // Only an explicit "false" refuses; a queue that does not report the option is taken as
  // accepting.
  if (accepting != nullptr && std::string(accepting) == "false") {
    if (error != nullptr) *error = "the printer " + printer + " takes no jobs";
    return false;
  }
  return true;
}

bool SubmitPdfJob(const std::string& printer, const std::string& path, const std::string& title, int copies,
                  int* jobId, std::string* error) {
  *jobId = 0;
  // The file is opened before the server is contacted, so an unreadable path never creates a job.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (error != nullptr) *error = "the document " + path + " cannot be read";
    return false;
  }
  QueueConnection queue;
  if (!queue.Open(printer, error)) {
    std::fclose(file);
    return false;
  }
  cups_dinfo_t* info = cupsCopyDestInfo(queue.http, queue.dest);
  cups_option_t* options = nullptr;
  // Copies below 1 are sent as 1.
  int optionCount = cupsAddOption("copies", std::to_string(copies < 1 ? 1 : copies).c_str(), 0, &options);
  int id = 0;
  bool ok = !Failed(cupsCreateDestJob(queue.http, queue.dest, info, &id, title.c_str(), optionCount, options)) &&
            id > 0;
  if (ok) {
    // The final 1 marks this as the job's last document. HTTP_STATUS_CONTINUE means that the
    // server is ready for data.
    ok = cupsStartDestDocument(queue.http, queue.dest, info, id, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1) ==
         HTTP_STATUS_CONTINUE;
    char buffer[kChunkBytes];
    size_t n = 0;
    // A file of 150000 bytes goes out as 65536, 65536 and 18928. A failed write ends the loop
    // before the next read.
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
      ok = cupsWriteRequestData(queue.http, buffer, n) == HTTP_STATUS_CONTINUE;
    }
    // A read of 0 bytes can mean the end or an error; without this check a file cut short by a
    // read error would print.
    ok = ok && !std::ferror(file);
    // The document is finished even after a failure, so that the
    // connection is ready for the cancel.
    if (Failed(cupsFinishDestDocument(queue.http, queue.dest, info))) ok = false;
  }
  if (!ok) {
    // The error text is taken before the cancel, which is a request of its own and can replace the
    // library's last error.
    if (error != nullptr) *error = printer + " refused the job: " + cupsLastErrorString();
    if (id > 0) cupsCancelDestJob(queue.http, queue.dest, id);
  } else {
    *jobId = id;
  }
  cupsFreeOptions(optionCount, options);
  if (info != nullptr) cupsFreeDestInfo(info);
  std::fclose(file);
  return ok;
}

QueuedJobState GetQueuedJobState(int jobId, std::string* message) {
  if (message != nullptr) message->clear();
  http_t* http = ConnectToPrintServer(nullptr);
  if (http == nullptr || jobId <= 0) {
    if (http != nullptr) httpClose(http);
    return QueuedJobState::kUnknown;
  }
  char uri[HTTP_MAX_URI];
  // The host in this address only helps to name the job; the request itself travels over the
  // connection made above.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", jobId);
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  // cupsDoRequest frees the request, so only the response is deleted here.
  ipp_t* response = cupsDoRequest(http, request, "/");
  QueuedJobState state = QueuedJobState::kUnknown;
  if (response != nullptr) {
    if (ipp_attribute_t* attribute = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
      switch (ippGetInteger(attribute, 0)) {
        case IPP_JSTATE_PENDING: state = QueuedJobState::kPending; break;
        case IPP_JSTATE_HELD: state = QueuedJobState::kHeld; break;
        case IPP_JSTATE_PROCESSING: state = QueuedJobState::kProcessing; break;
        case IPP_JSTATE_STOPPED: state = QueuedJobState::kStopped; break;
        case IPP_JSTATE_CANCELED: state = QueuedJobState::kCanceled; break;
        case IPP_JSTATE_ABORTED: state = QueuedJobState::kAborted; break;
        case IPP_JSTATE_COMPLETED: state = QueuedJobState::kCompleted; break;
        default: break;
      }
    }
    ipp_attribute_t* text = ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT);
    if (text != nullptr && message != nullptr && ippGetString(text, 0, nullptr) != nullptr) {
      *message = ippGetString(text, 0, nullptr);
    }
    ippDelete(response);
  }
  httpClose(http);
  return state;
}

}  // namespace vxm
