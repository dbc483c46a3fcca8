// Local trust files: lists of files and folders whose movies are trusted
// (sandbox localTrusted), in the trust folder "VexilPlayerTrust" of the
// system location (the administrator folder) and of the user location
// ("<user data folder>/vexil/#Security/"), and the author file
// "VexilAuthor.cfg" that sets the local security prompt to "Author".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vxm {

class PlayerGlobals;

// Each entry a normalised POSIX path ("." and ".." resolved, case kept).
struct TrustLists {
  std::vector<std::string> system;
  std::vector<std::string> user;
  bool authorPrompt = false;
};

// The entries of one trust file (byte-order mark: UTF-8, UTF-16 LE or BE;
// none: the system code page), each a path or a file URL on its own line;
// lines starting with '#' are comments. Lines that name no local path are
// skipped.
void ParseTrustFile(const uint8_t* bytes, size_t size, std::vector<std::string>* list);
// Whether some line reads "LocalSecurityPrompt = Author" (without case).
bool ParseAuthorFile(const uint8_t* bytes, size_t size);
// The POSIX path a trust entry or a movie path stands for; false when none.
bool NormalizeTrustPath(const std::string& text, std::string* out);
// The path is an entry or lies below one.
bool MatchTrustList(const std::string& path, const std::vector<std::string>& list);

// Reads one location's author file and trust folder (files directly in it).
void ReadTrustLocation(const std::string& folder, std::vector<std::string>* list, bool* authorPrompt);
// The system location (systemFolder, may be empty) and, when the user's data
// folder is known, the user location.
TrustLists LoadTrustLocations(const std::string& systemFolder);
// The user location below the user's data folder; empty when none is known.
std::string UserTrustLocation();

}  // namespace vxm
