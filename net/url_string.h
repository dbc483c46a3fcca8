// UrlString: a URL as the loader and the sandbox see it: the whole text and
// the parts they ask for (host, port, path, kind). File URLs keep their path
// in the movies' own local form (drive letters, '\' separators); the POSIX
// mapping happens once, at the file boundary (net/file_url_paths.h).
#pragma once

#include <cstdint>

#include "core/base/string_buffer.h"

namespace vxm {

enum UrlKind : int32_t {
  kUrlHttp = 0,  // http:// and https://
  kUrlFtp = 1,
  kUrlFile = 2,  // a local file, or not parsed yet
  kUrlRtmp = 3,  // rtmp://, rtmpt://, rtmps://
  kUrlNetworkShare = 4,
};

class UrlString {
 public:
  UrlString() { Reset(); }
  UrlString(const UrlString& other) { Assign(other); }
  UrlString& operator=(const UrlString& other) {
    if (this != &other) Assign(other);
    return *this;
  }

  StringBuffer text;     // the whole URL (after resolution)
  StringBuffer host;     // authority without the port, or a share's host
  StringBuffer ftpHost;  // ftp: the host after a user part ending in '@'
  StringBuffer path;     // network: from the first '/' on; file: the local path
  int32_t port = 80;     // 80 by default; -1 for rtmp without a port
  UrlKind kind = kUrlFile;
  bool converted = false;  // a code-page conversion changed a part

  void Reset();
  void Assign(const UrlString& other);
  // Parses text into the parts. A file URL whose path holds %00 gets an
  // empty path (it names no file) instead of a path cut at the NUL.
  void Parse();
  // Sets text (alone, or joined with the base when joinWithBase) and parses;
  // the kind starts as the base's.
  void Resolve(const char* text, const UrlString* base, bool joinWithBase);
  void FromLocalPath(const char* path, bool dbcs);
  bool IsAbsolute() const;
  const StringBuffer& SecurityHost() const { return kind == kUrlFtp ? ftpHost : host; }
  // New MemAlloc copy of the path for opening a file: from version 6 a path
  // that is not pure ASCII is converted from UTF-8 to the system code page.
  char* PathForFileOpen(int version) const;
  // Code-page conversions of text, host and path (each replaced only when the
  // conversion gives a text).
  void ToUtf8(bool markConverted);
  void ToCodePage(bool markConverted);
};

// Prefix test ignoring ASCII case; the text after it, or null.
const char* SkipUrlPrefix(const char* text, const char* prefix);

// The relative text joined to a base (see the rules in the .cpp).
void JoinUrl(const char* base, const char* relative, bool replaceLastSegment, StringBuffer* out);
void LocalPathToFileUrl(const char* path, StringBuffer* out, bool dbcs);
// False (out emptied) for an empty or null url, and for a %00 in a file URL.
bool FileUrlToPath(const char* url, StringBuffer* out, bool forComparison);
void DecodeEncodedDots(const char* text, StringBuffer* out);
bool PathEscapesRoot(const char* path, bool strict);
bool NormalizeUrlPath(const char* text, StringBuffer* out);
void RemoveDefaultPort(const char* text, StringBuffer* out);

}  // namespace vxm
