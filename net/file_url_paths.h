// How local file URLs meet POSIX paths. A file URL's path is kept in the
// movies' local form ("tmp\a b\m.vxm": the part after "file:///", '\'
// separators, no root); here it maps to the absolute POSIX path "/" + that
// path with '/' separators, and back. Drive ("C:") and share ("\\host")
// forms name nothing on this system and are refused, as is a path whose
// ".." segments climb above "/"; "." and ".." are resolved by text.
#pragma once

#include "core/base/string_buffer.h"
#include "net/url_string.h"

namespace vxm {

// "file://" + the absolute POSIX path, every byte other than letters,
// digits, '.', '-', '_', '~', '/' and bytes >= 128 %XX-escaped. False for a
// path that is not absolute, or holds a '\' (no file URL can name it).
bool PosixPathToFileUrl(const char* posixPath, StringBuffer* out);
// The POSIX path of a local-form path; false for an empty, drive, share or
// root-escaping path.
bool LocalPathToPosixPath(const char* localPath, StringBuffer* out);
// The POSIX path of a parsed file URL (kind File, non-empty path).
bool FileUrlToPosixPath(const UrlString& url, StringBuffer* out);
// The path is root itself or lies below it ("/a/bc" is not below "/a/b").
bool PosixPathIsAtOrBelow(const char* path, const char* root);

}  // namespace vxm
