#include "server/product/product_install.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "player/player_globals.h"
#include "platform/system/file_io.h"
#include "platform/system/signed_content.h"
#include "platform/system/storage_files.h"

namespace vxm {
namespace {

constexpr size_t kMaxRootFileBytes = 64 * 1024;
constexpr char kRootUnreadable[] =
    "VerifyMessage : Unable to read external root certificate specified in QVS.CFG by CodeSignRootCert.\n";

void AppendToLog(const char* logFile, const std::string& line) {
  if (logFile == nullptr || logFile[0] == 0) return;
  FileHandle file;
  if (!FileOpen(&file, logFile, kFileAppend)) return;
  FileSeek(file, 0, kSeekEnd);
  FileWrite(file, line.data(), line.size());
  FileClose(file);
}

// The root's bytes; false when the administrator's file cannot be read.
bool ReadRoot(const PlayerGlobals* globals, std::vector<uint8_t>* root) {
  const char* file = globals != nullptr ? globals->settings.codeSignRootCert : nullptr;
  if (file == nullptr || file[0] == 0) {
    root->assign(kBuiltInCodeSignRoot, kBuiltInCodeSignRoot + kBuiltInCodeSignRootSize);
    return true;
  }
  return ReadStorageFile(file, kMaxRootFileBytes, root) && !root->empty();
}

uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

int UnpackComponent(const PlayerGlobals* globals, const uint8_t* content, size_t length, UnpackedProgram* program) {
  *program = UnpackedProgram{};
  const char* logFile = globals != nullptr ? globals->settings.codeSignLogFile : nullptr;
  std::vector<uint8_t> root;
  if (!ReadRoot(globals, &root)) {
    AppendToLog(logFile, kRootUnreadable);
    return kProductBadPackage;
  }
  std::vector<uint8_t> verified;
  std::string line;
  const SignedContentStatus checked = VerifySignedComponent(content, length, root.data(), root.size(), &verified, &line);
  AppendToLog(logFile, line);
  if (checked != kSignedContentVerified || verified.size() < 8 || std::memcmp(verified.data(), "Quib", 4) != 0) {
    return kProductBadPackage;
  }
  // The declared size bounds the output before anything is inflated.
  const uint32_t size = ReadU32(verified.data() + 4);
  if (uint64_t(size) >= uint64_t(verified.size()) * 10) return kProductNotWritten;
  UnpackedProgram out;
  out.bytes.reset(static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1)));
  if (out.bytes == nullptr) return kProductNoMemory;
  uLongf produced = size;
  const uLong packed = uLong(verified.size() - 8);
  if (uncompress(out.bytes.get(), &produced, verified.data() + 8, packed) != Z_OK || produced != size) {
    return kProductNotWritten;
  }
  out.size = size;
  *program = std::move(out);
  return kProductInstalled;
}

int InstallComponent(const PlayerGlobals* globals, const std::string& installPath, const std::string& confineTo,
                     const uint8_t* content, size_t length) {
  UnpackedProgram program;
  const int status = UnpackComponent(globals, content, length, &program);
  if (status != kProductInstalled) return status;
  if (!MakeFoldersWithin(confineTo.c_str(), installPath.c_str())) return kProductNotWritten;
  // A new file renamed over the old one: a running program keeps its own.
  return ReplaceStorageFile(installPath.c_str(), program.bytes.get(), program.size, 0700) ? kProductInstalled
                                                                                          : kProductNotWritten;
}

}  // namespace vxm
