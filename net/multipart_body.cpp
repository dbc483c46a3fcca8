/*
 * Builds the text that surrounds an uploaded file's bytes. MakeBoundary has to run first, since
 * the header and both parts copy the boundary as it stands at the time of the call.
 */
#include "net/multipart_body.h"

#include "core/base/random.h"

namespace vxm {

void MultipartBody::MakeBoundary(uint32_t clockMs) {
  if (!boundary_.empty()) return;
  boundary_.assign(10, '-');
  int32_t v = NoiseHash(int32_t(clockMs & 0x7FFFFFFF));
  // Each group takes three bits of the hash and adds two letters and a digit: 5 gives "Ij5", 2
  // gives "cH2". Ten dashes and ten such groups make the forty characters.
  for (int group = 0; group < 10; ++group) {
    const int b = v & 7;
    boundary_.push_back(char((b & 1) == 0 ? 'a' + b : 'D' + b));
    boundary_.push_back(char((b & 2) == 0 ? 'e' + b : 'F' + b));
    boundary_.push_back(char('0' + b));
    v >>= 3;
  }
}

std::string MultipartBody::ContentTypeHeader() const {
  return "Content-Type: multipart/form-data; boundary=" + boundary_;
}

std::string MultipartBody::FilePart(const std::string& fileName, bool raw) const {
  if (raw) return std::string();
  // The name stands in two places below, so it is escaped once for both.
  const std::string name = MultipartSafeFileName(fileName);
  return "--" + boundary_ + "\r\n" + "Content-Disposition: form-data; name=\"Filename\"\r\n\r\n" + name + "\r\n" +
         "--" + boundary_ + "\r\n" + "Content-Disposition: form-data; name=\"Filedata\"; filename=\"" + name +
         "\"\r\n" + "Content-Type: application/octet-stream\r\n\r\n";
}

std::string MultipartBody::UploadPart(bool raw) const {
  if (raw) return std::string();
  return "\r\n--" + boundary_ + "\r\n" + "Content-Disposition: form-data; name=\"Upload\"\r\n" + "Submit Query\r\n" +
         "--" + boundary_;
}

std::string MultipartSafeFileName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c == '"') {
      out += "%22";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace vxm
