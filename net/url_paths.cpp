// Joins, local-path conversions and normalisations of URL texts.
#include <cstring>
#include <string>
#include <vector>

#include "core/base/code_pages.h"
#include "net/url_string.h"

namespace vxm {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for anything but a hex digit, the terminating NUL included, which lets callers stop
// before reading past the end.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void Set(StringBuffer* buffer, const std::string& value) { buffer->SetTextN(value.data(), value.size()); }

// Removes bytes back to the last '/' (kept), never before pathStart.
void TrimToLastSlash(std::string* s, size_t pathStart) {
  // The slash at pathStart - 1 counts as the last one and leaves an empty path. A slash further
  // left belongs to the scheme or host, so the text is cut at pathStart instead.
  const size_t slash = s->rfind('/');
  if (slash == std::string::npos || slash + 1 < pathStart) {
    if (s->size() > pathStart) s->resize(pathStart);
  } else {
    s->resize(slash + 1);
  }
}

// The tests go left to right and stop at the first mismatch, so a '%' at the end of the text is
// never read past.
bool IsEncodedDot(const char* p) { return p[0] == '%' && p[1] == '2' && (p[2] == 'e' || p[2] == 'E'); }
bool IsEncodedSeparator(const char* p) {
  return p[0] == '%' && ((p[1] == '5' && (p[2] == 'c' || p[2] == 'C')) || (p[1] == '2' && (p[2] == 'f' || p[2] == 'F')));
}

}  // namespace

// A relative text that is complete by itself replaces the base. Otherwise it is joined at the
// root, in place of the last segment, or after the whole base.
void JoinUrl(const char* baseText, const char* relativeText, bool replaceLastSegment, StringBuffer* out) {
  const std::string relative0 = relativeText != nullptr ? relativeText : "";
  const char* r = relative0.c_str();
  const size_t firstBreak = std::strcspn(r, "/?");
  const char* colon = std::strchr(r, ':');
  if ((r[0] == '\\' && r[1] == '\\') || (colon != nullptr && size_t(colon - r) < firstBreak)) {
    Set(out, relative0);
    return;
  }
  std::string copy = baseText != nullptr ? baseText : "";
  std::string relative = relative0;
  size_t pathStart = 0;
  const size_t hostMark = copy.find("//");
  const bool hasHost = hostMark != std::string::npos;
  if (hasHost) {
    size_t slash = copy.find('/', hostMark + 2);
    if (slash == std::string::npos) {
      copy.push_back('/');
      slash = copy.size() - 1;
    }
    pathStart = slash + 1;
  }
  if (!relative.empty() && relative[0] == '/') {
    copy.resize(pathStart);
    // With a host the base already ends in '/', so the leading one is dropped. Without a host the
    // base is now empty and the slash stays.
    if (hasHost) relative.erase(0, 1);
  } else {
    // The query goes before the trimming, since a '/' inside it would be taken for the last path
    // separator.
    const size_t query = copy.find('?');
    if (query != std::string::npos) copy.resize(query);
    if (replaceLastSegment) {
      TrimToLastSlash(&copy, pathStart);
      while (relative.compare(0, 3, "../") == 0) {
        if (copy.size() > pathStart && copy.back() == '/') copy.pop_back();
        TrimToLastSlash(&copy, pathStart);
        relative.erase(0, 3);
      }
    }
  }
  if (!replaceLastSegment && !copy.empty() && !relative.empty() && copy.back() != '/' && relative.back() != '/') {
    copy.push_back('/');
  }
  copy += relative;
  Set(out, copy);
}

void LocalPathToFileUrl(const char* path, StringBuffer* out, bool dbcs) {
  static const char* const kKeptPrefixes[] = {
      "http://", "https://", "ftp://", "file://", "mk:@MSITStore:", "Ms-its:", "mhtml:",
      "wmhtml:", "vnd.ms.wmhtml:", "etc:", "ms-help:", "hcp:", "msencdata:"};
  const char* p = path != nullptr ? path : "";
  for (const char* prefix : kKeptPrefixes) {
    if (SkipUrlPrefix(p, prefix) != nullptr) {
      out->SetText(p);
      return;
    }
  }
  if (std::strchr(p, ':') == nullptr && p[0] != '\\') {
    std::string url = std::string("file://") + p;
    Set(out, url);
    return;
  }
  std::string url = "file:///";
  if (p[0] == '\\' && p[1] == '\\') ++p;
  static const char kHex[] = "0123456789ABCDEF";
  for (; *p != 0; ++p) {
    const uint8_t c = uint8_t(*p);
    // Both bytes are copied as a pair, because a trail byte can have the value of '\\' and must
    // not become a slash.
    if (dbcs && IsDbcsLeadByte(c) && uint8_t(p[1]) >= 64) {
      url.push_back(char(c));
      url.push_back(*++p);
    } else if (c >= 128) {
      url.push_back(char(c));  // UTF-8 sequences and other high bytes stay whole
    } else if (c == ':') {
      url.push_back('|');
    } else if (c == '\\') {
      url.push_back('/');
    } else if (IsDigit(char(c)) || IsAsciiLetter(char(c)) || c == '.') {
      url.push_back(char(c));
    } else {
      url.push_back('%');
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 15]);
    }
  }
  Set(out, url);
}

// The output is emptied first, so it holds "" whenever the result is false. For comparison the
// slashes stay '/' and ASCII capitals are lowered; otherwise the path gets backslashes.
bool FileUrlToPath(const char* url, StringBuffer* out, bool forComparison) {
  out->SetText("");
  if (url == nullptr || url[0] == 0) return false;
  std::string s = url;
  for (char& c : s) {
    if (c == '\\') c = '/';
    if (forComparison && c >= 'A' && c <= 'Z') c = char(c + 32);
  }
  if (const char* afterScheme = SkipUrlPrefix(s.c_str(), "file://")) {
    std::string rest = afterScheme;
    const size_t slash = rest.find('/', 1);
    // A slash before any ':' or '|' ends a host, which is dropped: "localhost/C:/x" becomes
    // "/C:/x" and, after the next step, "C:/x".
    if (slash != std::string::npos && rest.find_first_of(":|") > slash) rest.erase(0, slash);
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    if (rest.size() >= 2 && IsAsciiLetter(rest[0]) && (rest[1] == ':' || rest[1] == '|')) rest[1] = ':';
    std::string decoded;
    for (size_t i = 0; i < rest.size(); ++i) {
      // A '%' without two hex digits after it is kept as it stands.
      const int high = rest[i] == '%' && i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
      const int low = high >= 0 ? HexValue(rest[i + 2]) : -1;
      if (low >= 0) {
        if (high == 0 && low == 0) return false;  // a NUL would cut the path
        decoded.push_back(char(high * 16 + low));
        i += 2;
      } else {
        decoded.push_back(rest[i]);
      }
    }
    s = decoded;
  }
  if (!s.empty() && s.back() == '/') s.pop_back();
  if (!forComparison) {
    for (char& c : s) {
      if (c == '/') c = '\\';
    }
  }
  Set(out, s);
  return true;
}

// Decodes in a single pass and does not look at its output again, so "%252e" stays as it is.
void DecodeEncodedDots(const char* text, StringBuffer* out) {
  std::string s;
  for (const char* p = text != nullptr ? text : ""; *p != 0; ++p) {
    if (IsEncodedDot(p)) {
      s.push_back('.');
      p += 2;
    } else if (p[0] == '%' && p[1] == '2' && (p[2] == 'f' || p[2] == 'F')) {
      s.push_back('/');
      p += 2;
    } else {
      s.push_back(*p);
    }
  }
  Set(out, s);
}

// Walks the segments and counts how many names deep the path is. Empty and single-dot segments
// leave the depth alone, and dots mixed with other characters make an ordinary name.
bool PathEscapesRoot(const char* path, bool strict) {
  if (path == nullptr) return false;
  int depth = 0;
  const char* p = path;
  while (true) {
    int dots = 0;
    bool ordinary = false;
    // One segment, up to a separator, the end, or (strict) a '?'.
    while (*p != 0 && *p != '/' && *p != '\\' && !IsEncodedSeparator(p)) {
      if (strict && *p == '?') return false;
      if (*p == '.') {
        ++dots;
        ++p;
      } else if (IsEncodedDot(p)) {
        ++dots;
        p += 3;
      } else {
        ordinary = true;
        ++p;
      }
    }
    if (ordinary || dots >= 3) {
      ++depth;
    } else if (dots == 2) {
      // Without strict the first name cannot be undone: "a/../b" is at depth 1 and gives true,
      // while "a/b/../c" goes from 2 to 1 and passes. With strict the depth does not matter here.
      if (strict || depth <= 1) return true;
      --depth;
    }
    if (*p == 0) return false;
    // An encoded separator takes three bytes, a plain one takes one.
    p += (*p == '%') ? 3 : 1;
  }
}

bool NormalizeUrlPath(const char* text, StringBuffer* out) {
  if (text == nullptr) return false;
  const char* mark = std::strstr(text, "://");
  if (mark == nullptr) return false;
  const std::string prefix(text, size_t(mark + 3 - text));
  std::vector<std::string> segments;
  const char* p = mark + 3;
  while (true) {
    const char* end = std::strchr(p, '/');
    if (end == nullptr) end = p + std::strlen(p);
    if (segments.size() >= 99) return false;  // 100 or more segments
    segments.emplace_back(p, end);
    if (*end == 0) break;
    p = end + 1;
  }
  // The pointers stay valid because segments no longer grows from here on.
  std::vector<const std::string*> stack;
  for (const std::string& segment : segments) {
    int dots = 0;
    bool onlyDots = true;
    for (size_t i = 0; i < segment.size() && onlyDots;) {
      if (segment[i] == '.') {
        ++dots;
        ++i;
      } else if (IsEncodedDot(segment.c_str() + i)) {
        ++dots;
        i += 3;
      } else {
        onlyDots = false;
      }
    }
    // Empty segments and single dots are kept, so doubled and trailing slashes survive the joining
    // below.
    if (onlyDots && dots == 2) {
      if (stack.size() < 2) return false;  // the host segment stays
      stack.pop_back();
    } else {
      stack.push_back(&segment);
    }
  }
  std::string result = prefix;
  for (size_t i = 0; i < stack.size(); ++i) {
    if (i > 0) result.push_back('/');
    result += *stack[i];
  }
  Set(out, result);
  return true;
}

void RemoveDefaultPort(const char* text, StringBuffer* out) {
  UrlString url;
  url.text.SetText(text != nullptr ? text : "");
  url.Parse();
  const char* t = url.text.Data();
  const char* prefix = nullptr;
  // Parse also sets port 80 when the text names none, so the text itself must contain ":80" before
  // anything is rewritten.
  if (SkipUrlPrefix(t, "http:") != nullptr && url.port == 80 && std::strstr(t, ":80") != nullptr) {
    prefix = "http://";
  } else if (SkipUrlPrefix(t, "https:") != nullptr && url.port == 443 && std::strstr(t, ":443") != nullptr) {
    prefix = "https://";
  }
  if (prefix == nullptr) {
    out->SetText(t);
    return;
  }
  std::string s = prefix;
  s += url.host.Data();
  s += url.path.Data();
  Set(out, s);
}

}  // namespace vxm
