/*
 * Checks the text that surrounds a file in a multipart form upload: the boundary made from a clock
 * value, the parts before and after the bytes, and the escaping of the file name. MakeBoundary
 * comes first in each test that builds parts, since they carry that boundary.
 */
#include "net/multipart_body.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vxm {
namespace {

TEST(MultipartBodyTest, TheBoundaryIsFortyCharactersOfTheClockAndKeptOnceMade) {
  std::set<std::string> seen;
  for (uint32_t clock : {0u, 1u, 12345u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    MultipartBody body;
    body.MakeBoundary(clock);
    const std::string b = body.boundary();
    ASSERT_EQ(b.size(), 40u) << clock;
    EXPECT_EQ(b.substr(0, 10), std::string(10, '-'));
    // After ten dashes come ten groups of two letters and a digit from 0 to 7, and the digit
    // decides both letters. For 5, bit 0 is set and gives 'D' + 5 = 'I', bit 1 is clear and gives
    // 'e' + 5 = 'j', so the group reads "Ij5".
    for (size_t group = 10; group < 40; group += 3) {
      const int digit = b[group + 2] - '0';
      ASSERT_TRUE(digit >= 0 && digit <= 7) << b;
      EXPECT_EQ(b[group], (digit & 1) == 0 ? char('a' + digit) : char('D' + digit)) << b;
      EXPECT_EQ(b[group + 1], (digit & 2) == 0 ? char('e' + digit) : char('F' + digit)) << b;
    }
    body.MakeBoundary(clock + 99);
    EXPECT_EQ(body.boundary(), b) << "a boundary is made once";
    seen.insert(b);
  }
  // The top bit of the clock is masked off.
  MultipartBody a, c;
  a.MakeBoundary(5);
  c.MakeBoundary(0x80000005u);
  EXPECT_EQ(a.boundary(), c.boundary());
  // Five clocks give four boundaries, because 0xFFFFFFFF without its top bit equals 0x7FFFFFFF.
  EXPECT_GE(seen.size(), 4u) << "different clocks give different boundaries";
}

TEST(MultipartBodyTest, ThePartsAroundTheFileBytes) {
  MultipartBody body;
  body.MakeBoundary(777);
  const std::string b = body.boundary();
  EXPECT_EQ(body.ContentTypeHeader(), "Content-Type: multipart/form-data; boundary=" + b);
  EXPECT_EQ(body.FilePart("photo.jpg", false),
            "--" + b + "\r\nContent-Disposition: form-data; name=\"Filename\"\r\n\r\nphoto.jpg\r\n--" + b +
                "\r\nContent-Disposition: form-data; name=\"Filedata\"; filename=\"photo.jpg\"\r\n"
                "Content-Type: application/octet-stream\r\n\r\n");
  EXPECT_EQ(body.UploadPart(false),
            "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"Upload\"\r\nSubmit Query\r\n--" + b);
  // With true as the argument both parts are empty, so nothing is put around the file bytes.
  EXPECT_EQ(body.FilePart("photo.jpg", true), "");
  EXPECT_EQ(body.UploadPart(true), "");
}

// Quotes, CR and LF are percent-escaped, since raw ones would end the quoted name or start a new
// header line. The percent sign itself stays as it is, so the escaping can't be undone
// unambiguously.
TEST(MultipartBodyTest, AFileNameCannotBreakOutOfItsQuotesOrLines) {
  const struct {
    const char* name;
    const char* sent;
  } kCases[] = {
      {"plain.txt", "plain.txt"},
      {"a\"b.txt", "a%22b.txt"},
      {"evil\r\nContent-Type: text/html\r\n\r\nx", "evil%0D%0AContent-Type: text/html%0D%0A%0D%0Ax"},
      {"100%.txt", "100%.txt"},
  };
  MultipartBody body;
  body.MakeBoundary(1);
  for (const auto& c : kCases) {
    EXPECT_EQ(MultipartSafeFileName(c.name), c.sent) << c.name;
    const std::string part = body.FilePart(c.name, false);
    EXPECT_NE(part.find(std::string("filename=\"") + c.sent + "\"\r\n"), std::string::npos) << part;
    // Exactly the lines the part has: four CRLF-separated header lines, two blank lines.
    size_t lines = 0;
    // The first part has four line ends (boundary, header, blank line, name) and the second four
    // more (boundary, two headers, blank line). A raw line break in the name would raise the
    // count.
    for (size_t at = part.find("\r\n"); at != std::string::npos; at = part.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 8u) << c.name;
  }
}

}  // namespace
}  // namespace vxm
