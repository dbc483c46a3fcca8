/*
 * Splits a URL text into kind, host, port and path, and converts these between encodings. Parse
 * derives the other fields from text, so it has to run again after text is changed. Resolve and
 * FromLocalPath follow one order: Reset, build text through JoinUrl or LocalPathToFileUrl, then
 * Parse. ToUtf8 and ToCodePage instead rewrite text, host and path in place without parsing again.
 */
#include "net/url_string.h"

#include <cstring>
#include <string>

#include "core/base/code_pages.h"
#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/base/text_conversion.h"
#include "net/security_domains.h"

namespace vxm {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWithDrive(const char* t) { return IsAsciiLetter(t[0]) && (t[1] == ':' || t[1] == '|'); }

void Set(StringBuffer* buffer, const std::string& value) { buffer->SetTextN(value.data(), value.size()); }

// The local path of a file URL's part after "file://" (false: %00 met).
bool ExtractFilePath(const char* rest, std::string* out) {
  const char* slash = std::strchr(rest, '/');
  // Skips an empty or named host, so "/C|/a%20b" ends up as "C:\a b". With two slashes in a row
  // nothing is skipped, and the path keeps the double separator that Parse looks for in a share.
  if (slash != nullptr && slash[1] != '/' && std::strcspn(rest, ":\\|") > size_t(slash - rest)) rest = slash + 1;
  bool barSeen = false;
  for (const char* p = rest; *p != 0; ++p) {
    const uint8_t c = uint8_t(*p);
    // A trail byte may equal '|' or another character tested below, so the pair is copied whole.
    if (IsDbcsLeadByte(c) && uint8_t(p[1]) >= 64) {
      out->push_back(char(c));
      out->push_back(*++p);
    } else if (c == '|' && !barSeen) {
      barSeen = true;
      out->push_back(':');
    } else if (c == '/') {
      out->push_back('\\');
    } else if (c == '%') {
      const int high = HexValue(p[1]);
      // The second digit is read only after a valid first one, which keeps the read inside the
      // text.
      const int low = high < 0 ? -1 : HexValue(p[2]);
      if (low < 0) return true;  // a bad digit ends the path
      if (high == 0 && low == 0) return false;
      out->push_back(char(high * 16 + low));
      p += 2;
    } else {
      out->push_back(char(c));
    }
  }
  return true;
}

}  // namespace

// Callers use the result both as the test and as the start of the remaining text; null means no
// match.
const char* SkipUrlPrefix(const char* text, const char* prefix) { return StartsWithNoCase(text, prefix); }

void UrlString::Reset() {
  text.SetText("");
  host.SetText("");
  ftpHost.SetText("");
  path.SetText("");
  port = 80;
  kind = kUrlFile;
  converted = false;
}

// A field added to the class needs a line here and in Reset.
void UrlString::Assign(const UrlString& other) {
  text = other.text;
  host = other.host;
  ftpHost = other.ftpHost;
  path = other.path;
  port = other.port;
  kind = other.kind;
  converted = other.converted;
}

void UrlString::Parse() {
  host.SetText("");
  ftpHost.SetText("");
  path.SetText("");
  port = 80;
  // Parsing works on a copy, so the pointers into it stay good while the fields are rewritten.
  std::string t = text.Data() != nullptr ? text.Data() : "";
  if (StartsWithDrive(t.c_str())) {
    t = "file:///" + t;
    Set(&text, t);
  }
  const char* s = t.c_str();
  const char* after = nullptr;
  if ((after = SkipUrlPrefix(s, "file://")) != nullptr) {
    std::string local;
    // An encoded NUL leaves an empty path rather than a shortened one.
    if (!ExtractFilePath(after, &local)) local.clear();
    Set(&path, local);
    kind = kUrlFile;
  } else {
    if ((after = SkipUrlPrefix(s, "http://")) != nullptr || (after = SkipUrlPrefix(s, "https://")) != nullptr) {
      kind = kUrlHttp;
    } else if ((after = SkipUrlPrefix(s, "rtmp://")) != nullptr || (after = SkipUrlPrefix(s, "rtmpt://")) != nullptr ||
               (after = SkipUrlPrefix(s, "rtmps://")) != nullptr) {
      kind = kUrlRtmp;
      // Stays -1 unless the host part below names a port.
      port = -1;
    } else if ((after = SkipUrlPrefix(s, "ftp://")) != nullptr) {
      kind = kUrlFtp;
      const char* start = after;
      const char* end = nullptr;
      bool atSeen = false;
      const char* p = after;
      for (; *p != 0 && *p != '/'; ++p) {
        if (*p == '@') {
          start = p + 1;
          end = nullptr;
          atSeen = true;
        } else if (*p == ':' && atSeen && end == nullptr) {
          end = p;
        }
      }
      if (end == nullptr) end = p;
      ftpHost.SetTextN(start, size_t(end - start));
    } else {
      // No known scheme: the whole text is the path, and kind keeps the value it had before the
      // call.
      Set(&path, t);
      return;
    }
    const char* hostEnd = nullptr;
    const char* p = after;
    for (; *p != 0 && *p != '/'; ++p) {
      if (*p == ':') {
        port = ParseDecimalInt(p + 1);
        hostEnd = p;
      }
    }
    if (hostEnd == nullptr) hostEnd = p;
    host.SetTextN(after, size_t(hostEnd - after));
    path.SetText(p);
  }
  // A share: two separators, then a dotted or numeric host that is not a
  // private address.
  const char* q = path.Data();
  const auto separator = [](char c) { return c == '/' || c == '\\'; };
  // "//example.com/a" becomes a share with host "example.com" and path "/a". A plain name such as
  // "//server/a" has neither a dot nor digits only, so its kind and path stay.
  if (path.Length() >= 3 && separator(q[0]) && separator(q[1])) {
    const char* start = q + 2;
    while (separator(*start)) ++start;
    const char* end = start;
    bool dot = false, digitsOnly = true;
    while (*end != 0 && !separator(*end)) {
      if (IsDbcsLeadByte(uint8_t(*end)) && end[1] != 0) {
        digitsOnly = false;
        end += 2;
        continue;
      }
      if (*end == '.') dot = true;
      if (*end < '0' || *end > '9') digitsOnly = false;
      ++end;
    }
    if (end > start && (dot || digitsOnly) && !IsPrivateIpv4(start, end)) {
      // Both parts are copied before path is set, because start and end point into its buffer.
      std::string shareHost(start, end);
      std::string rest(end);
      kind = kUrlNetworkShare;
      Set(&host, shareHost);
      Set(&path, rest);
    }
  }
}

// Reset clears this object first, so base must be another object and relative must not point into
// this one's text.
void UrlString::Resolve(const char* relative, const UrlString* base, bool joinWithBase) {
  Reset();
  // Parse leaves kind alone for a text without a known scheme, so such a text takes the kind of
  // its base.
  if (base != nullptr) kind = base->kind;
  if (base == nullptr || !joinWithBase) {
    text.SetText(relative != nullptr ? relative : "");
  } else {
    // An absolute base has its last segment replaced; any other base is treated as a directory and
    // extended.
    JoinUrl(base->text.Data(), relative, base->IsAbsolute(), &text);
  }
  Parse();
}

void UrlString::FromLocalPath(const char* localPath, bool dbcs) {
  Reset();
  LocalPathToFileUrl(localPath, &text, dbcs);
  Parse();
}

bool UrlString::IsAbsolute() const {
  if (kind != kUrlFile) return host.Length() > 0;
  const char* t = text.Data() != nullptr ? text.Data() : "";
  return std::strstr(t, "file://") != nullptr || (t[0] == '\\' && t[1] == '\\') || StartsWithDrive(t);
}

char* UrlString::PathForFileOpen(int version) const {
  const char* p = path.Data() != nullptr ? path.Data() : "";
  bool ascii = true;
  for (const char* c = p; *c != 0; ++c) ascii = ascii && uint8_t(*c) < 128;
  // ASCII bytes are the same in both encodings, so only other paths need converting, and only from
  // version 6 on.
  if (version >= 6 && !ascii) return Utf8ToMultiByte(p);
  return StrDup(p);
}

void UrlString::ToUtf8(bool markConverted) {
  StringBuffer* parts[] = {&text, &host, &path};
  for (StringBuffer* part : parts) {
    if (part->Data() == nullptr) continue;
    char* utf8 = ConvertTextToUtf8(reinterpret_cast<const uint8_t*>(part->Data()), part->Length(), kEncodingSystem);
    // A failed conversion, null or empty from a non-empty part, keeps the old bytes of that part
    // while the others are still converted.
    if (utf8 == nullptr || (utf8[0] == 0 && part->Length() > 0)) {
      MemFree(utf8);
      continue;
    }
    // The flag is set only when bytes really changed, and this method never clears it.
    if (std::strcmp(utf8, part->Data()) != 0 && markConverted) converted = true;
    part->SetText(utf8);
    MemFree(utf8);
  }
}

void UrlString::ToCodePage(bool markConverted) {
  StringBuffer* parts[] = {&text, &host, &path};
  for (StringBuffer* part : parts) {
    if (part->Data() == nullptr) continue;
    char* narrow = Utf8ToMultiByte(part->Data());
    // As in ToUtf8, a part that cannot be converted stays as it was.
    if (narrow == nullptr || (narrow[0] == 0 && part->Length() > 0)) {
      MemFree(narrow);
      continue;
    }
    if (std::strcmp(narrow, part->Data()) != 0 && markConverted) converted = true;
    part->SetText(narrow);
    MemFree(narrow);
  }
}

}  // namespace vxm
