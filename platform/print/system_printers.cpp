/*
 * Asks the print server for its queues through libcups and turns each into a SystemPrinter
 * measured in points. Both lookups take the same path: connect, fetch the destinations, run
 * Describe while the connection is open, then free the destinations and close. Describe overlays
 * what the server reports on the struct's defaults, so a missing answer leaves a letter sheet at
 * 300 dpi. SetPrinterPaper does the unit conversion and the landscape turn, and can be called
 * without a server.
 */
#include "platform/print/system_printers.h"

#include <cups/cups.h>

#include <algorithm>

#include "platform/print/print_server.h"

namespace vxm {
namespace {

// 2540 hundredths of a millimetre make one inch of 72 points, so a letter width of 21590 becomes
// 612.
constexpr double kPointsPerHundredthMm = 72.0 / 2540.0;
constexpr int kOrientationLandscape = 4;
constexpr int kOrientationReverseLandscape = 5;

// Dots per inch of a resolution attribute's first value; false without one.
bool ResolutionOf(ipp_attribute_t* attribute, double* x, double* y) {
  // Callers pass a lookup's result straight in, so a null attribute is an ordinary case here.
  if (attribute == nullptr || ippGetValueTag(attribute) != IPP_TAG_RESOLUTION) return false;
  int yres = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  const int xres = ippGetResolution(attribute, 0, &yres, &units);
  // The outputs are written only past this check; a failure leaves the caller's values as they
  // were.
  if (xres <= 0 || yres <= 0) return false;
  // 118 dots per centimetre become 299.72 per inch.
  const double scale = units == IPP_RES_PER_CM ? 2.54 : 1.0;
  *x = xres * scale;
  *y = yres * scale;
  return true;
}

// The paper the user chose for the queue, else the queue's default, with
// its margins; false when the server names none.
bool DefaultMedia(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, cups_size_t* size) {
  std::string media;
  // An option stored with the destination wins over the default the server reports.
  if (const char* chosen = cupsGetOption("media", dest->num_options, dest->options)) media = chosen;
  if (media.empty()) {
    ipp_attribute_t* attribute = cupsFindDestDefault(http, dest, info, "media");
    if (attribute != nullptr && ippGetString(attribute, 0, nullptr) != nullptr) {
      media = ippGetString(attribute, 0, nullptr);
    }
  }
  // The library's own default is a letter sheet whatever the queue says.
  const bool found = (!media.empty() && cupsGetDestMediaByName(http, dest, info, media.c_str(), 0, size) != 0) ||
                     cupsGetDestMediaDefault(http, dest, info, 0, size) != 0;
  // A size with a zero side counts as not found, so Describe keeps the default sheet.
  return found && size->width > 0 && size->length > 0;
}

SystemPrinter Describe(http_t* http, cups_dest_t* dest) {
  SystemPrinter printer;
  printer.name = dest->name;
  printer.isDefault = dest->is_default != 0;
  if (const char* info = cupsGetOption("printer-info", dest->num_options, dest->options)) printer.description = info;
  if (const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options)) {
    printer.acceptingJobs = std::string(accepting) != "false";
  }
  // Without this record the printer goes back with the name, flags and description only; paper and
  // resolution stay at the struct's defaults.
  cups_dinfo_t* info = cupsCopyDestInfo(http, dest);
  if (info == nullptr) return printer;
  bool landscape = false;
  if (ipp_attribute_t* orientation = cupsFindDestDefault(http, dest, info, "orientation-requested")) {
    const int value = ippGetInteger(orientation, 0);
    landscape = value == kOrientationLandscape || value == kOrientationReverseLandscape;
  }
  // Not initialised here, and read below only when DefaultMedia succeeds.
  cups_size_t size;
  if (DefaultMedia(http, dest, info, &size)) {
    printer.media = size.media;
    SetPrinterPaper(&printer, size.width, size.length, size.left, size.top, size.right, size.bottom, landscape);
  } else {
    // The default sheet still has to be turned, 612 x 792 into 792 x 612. Its margins are all
    // zero, so they need no exchange.
    printer.landscape = landscape;
    if (landscape) std::swap(printer.paperWidth, printer.paperHeight);
  }
  // The queue's default resolution comes first, then the first supported one. If both fail, the
  // 300 dpi of the struct remain.
  if (!ResolutionOf(cupsFindDestDefault(http, dest, info, "printer-resolution"), &printer.resolutionX,
                    &printer.resolutionY)) {
    ResolutionOf(cupsFindDestSupported(http, dest, info, "printer-resolution"), &printer.resolutionX,
                 &printer.resolutionY);
  }
  cupsFreeDestInfo(info);
  return printer;
}

}  // namespace

// Takes the measures of the upright sheet and turns them last; width and length must not be
// swapped by the caller.
void SetPrinterPaper(SystemPrinter* printer, int width, int length, int left, int top, int right, int bottom,
                     bool landscape) {
  const double k = kPointsPerHundredthMm;
  printer->landscape = landscape;
  printer->paperWidth = width * k;
  printer->paperHeight = length * k;
  // Negative margins count as zero, so the printable area cannot exceed the sheet.
  printer->marginLeft = std::max(left, 0) * k;
  printer->marginTop = std::max(top, 0) * k;
  printer->marginRight = std::max(right, 0) * k;
  printer->marginBottom = std::max(bottom, 0) * k;
  // Margins that leave less than a point to print on are dropped together. On a 612 point width, a
  // left of 400 and a right of 300 would leave -88.
  if (printer->printableWidth() < 1 || printer->printableHeight() < 1) {
    printer->marginLeft = printer->marginTop = printer->marginRight = printer->marginBottom = 0;
  }
  if (!landscape) return;
  // The content turned a quarter anticlockwise on the sheet: its top lies
  // along the sheet's left edge, its left along the sheet's bottom.
  std::swap(printer->paperWidth, printer->paperHeight);
  // Both are saved because the assignments below overwrite them before their last use. Left 10,
  // top 20, right 30, bottom 40 become left 40, top 10, right 20, bottom 30.
  const double oldLeft = printer->marginLeft, oldTop = printer->marginTop;
  printer->marginLeft = printer->marginBottom;
  printer->marginTop = oldLeft;
  printer->marginBottom = printer->marginRight;
  printer->marginRight = oldTop;
}

std::vector<SystemPrinter> ListSystemPrinters(std::string* error) {
  std::vector<SystemPrinter> printers;
  http_t* http = ConnectToPrintServer(error);
  if (http == nullptr) return printers;
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(http, &dests);
  for (int i = 0; i < count; ++i) {
    if (dests[i].instance != nullptr) continue;  // the user's own option sets of a queue
    printers.push_back(Describe(http, &dests[i]));
  }
  // Describe has copied the texts into strings, so no printer in the list points into this array.
  cupsFreeDests(count, dests);
  httpClose(http);
  // Stable, so the other queues keep the order the server gave them.
  std::stable_partition(printers.begin(), printers.end(), [](const SystemPrinter& p) { return p.isDefault; });
  // Reached only with a connection; a failed one returned above with error handed to
  // ConnectToPrintServer.
  if (printers.empty() && error != nullptr) *error = "no printer is installed";
  return printers;
}

bool FindSystemPrinter(const std::string& name, SystemPrinter* out, std::string* error) {
  if (name.empty()) {
    if (error != nullptr) *error = "no printer named";
    return false;
  }
  http_t* http = ConnectToPrintServer(error);
  if (http == nullptr) return false;
  // The null instance asks for the plain queue, matching the list above, which leaves instances
  // out.
  cups_dest_t* dest = cupsGetNamedDest(http, name.c_str(), nullptr);
  if (dest != nullptr) {
    *out = Describe(http, dest);
    cupsFreeDests(1, dest);
  } else if (error != nullptr) {
    *error = "no printer " + name + " (" + cupsLastErrorString() + ")";
  }
  httpClose(http);
  return dest != nullptr;
}

}  // namespace vxm
