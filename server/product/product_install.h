// Components the player downloads for the maker's companion programs: a
// signed package ("Quib", the u32 size of the program, its zlib stream)
// checked against the code-signing root, unpacked, and put in place of the
// installed program in one rename. Nothing is written before the package has
// passed every check, and a failure leaves the installed program as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace vxm {

struct PlayerGlobals;

extern const uint8_t kBuiltInCodeSignRoot[];
extern const size_t kBuiltInCodeSignRootSize;

enum ProductInstallStatus : int {
  kProductInstalled = 0,
  kProductNotWritten = 3,  // the program was not written, or the package did not unpack
  kProductNoMemory = 4,
  kProductIncomplete = 5,  // the download has not finished (the panel's code)
  kProductBadPackage = 6,  // the signature or the package check failed
};

struct UnpackedProgram {
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, Free> bytes;
  size_t size = 0;
};

// The verified package unpacked into the program's bytes; a status above.
// The root is the administrator's CodeSignRootCert file when set (a file
// that cannot be read fails the check), else the built-in one; the check's
// one line goes to the CodeSignLogFile when set.
int UnpackComponent(const PlayerGlobals* globals, const uint8_t* content, size_t length, UnpackedProgram* program);

// Unpacks the package and installs the program at installPath, which must lie
// inside the folder confineTo (the folders between are made).
int InstallComponent(const PlayerGlobals* globals, const std::string& installPath, const std::string& confineTo,
                     const uint8_t* content, size_t length);

}  // namespace vxm
