// The multipart/form-data body of a file upload: the boundary, the
// content-type header, the part that announces the file (before its bytes)
// and the closing part (after them). Raw mode (the empty first request of
// a large upload) keeps the header and leaves both parts empty.
#pragma once

#include <cstdint>
#include <string>

namespace vxm {

class MultipartBody {
 public:
  // Forty characters from the clock value (only while no boundary is set).
  void MakeBoundary(uint32_t clockMs);
  const std::string& boundary() const { return boundary_; }

  // "Content-Type: multipart/form-data; boundary=B" (no line break).
  std::string ContentTypeHeader() const;
  // The Filename field and the head of the Filedata part, up to its bytes.
  std::string FilePart(const std::string& fileName, bool raw) const;
  // The line break after the bytes, the Upload field and the last boundary
  // (no closing "--", no line break behind it).
  std::string UploadPart(bool raw) const;

 private:
  std::string boundary_;
};

// A file name as it may stand inside a quoted header value and a field of
// its own: the double quote, CR and LF become %22, %0D and %0A, so a name
// can never end the quotes or start a header or a part.
std::string MultipartSafeFileName(const std::string& name);

}  // namespace vxm
