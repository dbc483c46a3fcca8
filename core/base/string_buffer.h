// StringBuffer: a growable narrow text in MemAlloc storage with a compact
// formatter and URL encoding. A buffer either has storage holding a
// 0-terminated text of Length() bytes, or none at all (Data() null).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace vxm {

class ScriptObject;
class ScriptRuntime;

class StringBuffer {
 public:
  StringBuffer() = default;  // no storage
  explicit StringBuffer(const char* text);  // null gives an empty text with storage
  StringBuffer(const StringBuffer& other);
  StringBuffer& operator=(const StringBuffer& other) {
    CopyFrom(other);
    return *this;
  }
  ~StringBuffer();

  const char* Data() const { return data_; }
  size_t Length() const { return length_; }
  size_t Capacity() const { return capacity_; }
  bool HasStorage() const { return data_ != nullptr; }

  // Frees the storage and reserves capacity bytes holding an empty text (none for 0).
  void InitCapacity(size_t capacity);
  void SetText(const char* text);
  StringBuffer& AssignText(const char* text) {
    SetText(text);
    return *this;
  }
  void SetTextN(const char* text, size_t n);
  void CopyFrom(const StringBuffer& other);

  // Appends; a failed allocation leaves the buffer as it was.
  void AppendChar(char byte);
  void AppendText(const char* text);
  void AppendBuffer(const StringBuffer& other);
  void AppendThreeChars(const char* three);
  // Nothing for a radix outside 2..36; negative values print their full magnitude.
  void AppendInt(int32_t value, int radix);

  void Truncate(size_t n);
  void ToLower();
  bool Equals(const StringBuffer& other) const;
  // The byte as a signed char, NaN outside 0..Length()-1.
  double CharCodeAt(int64_t index) const;
  // Bytes from..to inclusive (to = -1: the last byte); otherwise out has no storage.
  static void Substring(const StringBuffer& source, StringBuffer* out, int64_t from, int64_t to);

  // Directives: %d int, %2 int with a leading '0' below 10, %s C string,
  // %c int's low byte, %3 three bytes, %b 't' or 'f'; others print nothing.
  void AppendFormat(const char* format, ...);
  void AppendFormatV(const char* format, va_list arguments);
  void Format(const char* format, ...);

  // Letters and digits stay, a space may become '+', every other byte %XX.
  // From version 6 with convert set the UTF-8 text is first converted to the
  // system code page.
  void AppendUrlEncoded(const char* text, int version, bool space_as_plus, bool convert);
  // A query string of the object's enumerable properties ("?a=1&b=2"): '&'
  // throughout when the text already holds '=', '&' or '?', or when
  // no_leading_question_mark is set. Names starting with '$' are left out.
  // use_code_page is the player's setting for converting to the code page.
  void AppendUrlVariables(ScriptRuntime& rt, ScriptObject* object, int version,
                          bool no_leading_question_mark, bool use_code_page);

 private:
  void Release();
  bool Reserve(size_t capacity);  // grows to exactly capacity, keeping the text

  char* data_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
};

// %XX-escapes each byte of multi-byte UTF-8 sequences (and, with escape_ascii,
// every byte except letters, digits, '.' and '-'). New MemAlloc text; null for
// an empty buffer.
char* EscapeUrlText(const StringBuffer& buffer, bool escape_ascii);

}  // namespace vxm
