#include "core/base/string_buffer.h"

#include <cmath>
#include <cstring>

#include "core/base/code_pages.h"
#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/base/utf8.h"

namespace vxm {

StringBuffer::StringBuffer(const char* text) { SetText(text); }

StringBuffer::StringBuffer(const StringBuffer& other) { CopyFrom(other); }

StringBuffer::~StringBuffer() { Release(); }

void StringBuffer::Release() {
  MemFree(data_);
  data_ = nullptr;
  length_ = 0;
  capacity_ = 0;
}

bool StringBuffer::Reserve(size_t capacity) {
  char* storage = static_cast<char*>(MemAlloc(capacity));
  if (storage == nullptr) return false;
  if (data_ != nullptr) {
    std::memcpy(storage, data_, length_ + 1);
    MemFree(data_);
  } else {
    storage[0] = 0;
  }
  data_ = storage;
  capacity_ = capacity;
  return true;
}

void StringBuffer::InitCapacity(size_t capacity) {
  Release();
  if (capacity > 0) Reserve(capacity);
}

void StringBuffer::SetTextN(const char* text, size_t n) {
  // The text may lie in this buffer's own storage: copy before freeing.
  const size_t length = text ? strnlen(text, n) : 0;
  char* storage = static_cast<char*>(MemAlloc(length + 1));
  if (storage != nullptr && length > 0) std::memcpy(storage, text, length);
  Release();
  if (storage == nullptr) return;
  storage[length] = 0;
  data_ = storage;
  length_ = length;
  capacity_ = length + 1;
}

void StringBuffer::SetText(const char* text) { SetTextN(text, text ? std::strlen(text) : 0); }

void StringBuffer::CopyFrom(const StringBuffer& other) {
  if (&other == this) return;
  if (!other.HasStorage()) {
    Release();
    return;
  }
  SetTextN(other.data_, other.length_);
}

void StringBuffer::AppendChar(char byte) {
  // A buffer without storage has capacity 0: it grows too (length + 1 >= 0 - 1 would wrap).
  if (length_ + 1 >= capacity_) {
    if (!Reserve(capacity_ + 256)) return;
  }
  data_[length_++] = byte;
  data_[length_] = 0;
}

void StringBuffer::AppendText(const char* text) {
  if (text == nullptr) return;
  const uintptr_t address = reinterpret_cast<uintptr_t>(text);
  const uintptr_t own = reinterpret_cast<uintptr_t>(data_);
  if (data_ != nullptr && address >= own && address < own + capacity_) {
    StringBuffer copy(text);  // growing would free the text being appended
    if (copy.HasStorage()) AppendText(copy.data_);
    return;
  }
  const size_t text_length = std::strlen(text);
  const size_t needed = length_ + text_length + 1;
  if (needed >= capacity_ || data_ == nullptr) {
    const size_t capacity = capacity_ >= 1024 ? needed + capacity_ / 2 : needed + 256;
    if (!Reserve(capacity)) return;
  }
  std::memcpy(data_ + length_, text, text_length + 1);
  length_ += text_length;
}

void StringBuffer::AppendBuffer(const StringBuffer& other) {
  if (!other.HasStorage()) return;
  AppendText(other.data_);
}

void StringBuffer::AppendThreeChars(const char* three) {
  for (int i = 0; i < 3; ++i) AppendChar(three[i]);
}

void StringBuffer::AppendInt(int32_t value, int radix) {
  if (radix < 2 || radix > 36) return;
  char digits[40];
  char* p = digits + sizeof(digits);
  *--p = 0;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    const uint32_t digit = magnitude % static_cast<uint32_t>(radix);
    *--p = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    magnitude /= static_cast<uint32_t>(radix);
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  AppendText(p);
}

void StringBuffer::Truncate(size_t n) {
  if (data_ != nullptr && n < length_) {
    length_ = n;
    data_[n] = 0;
  }
}

void StringBuffer::ToLower() {
  if (data_ == nullptr) return;
  for (size_t i = 0; i < length_; ++i) data_[i] = static_cast<char>(FoldByte(static_cast<uint8_t>(data_[i])));
}

bool StringBuffer::Equals(const StringBuffer& other) const {
  if (&other == this) return true;
  if (!HasStorage() || !other.HasStorage()) return HasStorage() == other.HasStorage();
  return length_ == other.length_ && std::memcmp(data_, other.data_, length_) == 0;
}

double StringBuffer::CharCodeAt(int64_t index) const {
  if (data_ == nullptr || index < 0 || static_cast<uint64_t>(index) >= length_) return std::nan("");
  return static_cast<signed char>(data_[index]);
}

void StringBuffer::Substring(const StringBuffer& source, StringBuffer* out, int64_t from, int64_t to) {
  const int64_t length = static_cast<int64_t>(source.length_);
  if (to == -1) to = length - 1;
  if (source.HasStorage() && from >= 0 && from <= to && to < length) {
    out->SetTextN(source.data_ + from, static_cast<size_t>(to - from + 1));
    return;
  }
  out->Release();
}

void StringBuffer::AppendFormatV(const char* format, va_list arguments) {
  if (format == nullptr) return;
  for (const char* p = format; *p != 0; ++p) {
    if (*p != '%') {
      AppendChar(*p);
      continue;
    }
    ++p;
    switch (*p) {
      case 0:
        return;
      case 'd':
        AppendInt(va_arg(arguments, int32_t), 10);
        break;
      case '2': {
        const int32_t value = va_arg(arguments, int32_t);
        if (value < 10) AppendChar('0');
        AppendInt(value, 10);
        break;
      }
      case 's':
        AppendText(va_arg(arguments, const char*));
        break;
      case 'c':
        AppendChar(static_cast<char>(va_arg(arguments, int32_t)));
        break;
      case '3':
        AppendThreeChars(va_arg(arguments, const char*));
        break;
      case 'b':
        AppendChar(va_arg(arguments, int32_t) != 0 ? 't' : 'f');
        break;
      default:
        break;
    }
  }
}

void StringBuffer::AppendFormat(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  AppendFormatV(format, arguments);
  va_end(arguments);
}

void StringBuffer::Format(const char* format, ...) {
  Release();
  va_list arguments;
  va_start(arguments, format);
  AppendFormatV(format, arguments);
  va_end(arguments);
}

void StringBuffer::AppendUrlEncoded(const char* text, int version, bool space_as_plus, bool convert) {
  if (text == nullptr) return;
  char* converted = nullptr;
  if (version > 5 && convert) {
    converted = Utf8ToMultiByte(text);
    if (converted != nullptr) text = converted;
  }
  for (const char* p = text; *p != 0; ++p) {
    const uint8_t c = static_cast<uint8_t>(*p);
    if ((c >= '0' && c <= '9') || IsAsciiLetter(c)) {
      AppendChar(static_cast<char>(c));
    } else if (c == ' ' && space_as_plus) {
      AppendChar('+');
    } else {
      AppendChar('%');
      AppendChar(HexDigitChar(c >> 4));
      AppendChar(HexDigitChar(c));
    }
  }
  MemFree(converted);
}

char* EscapeUrlText(const StringBuffer& buffer, bool escape_ascii) {
  if (buffer.Length() == 0) return nullptr;
  const uint8_t* text = reinterpret_cast<const uint8_t*>(buffer.Data());
  const size_t length = buffer.Length();
  StringBuffer out("");
  auto escape = [&out](uint8_t c) {
    out.AppendChar('%');
    out.AppendChar(HexDigitChar(c >> 4));
    out.AppendChar(HexDigitChar(c));
  };
  for (size_t i = 0; i < length;) {
    const uint8_t c = text[i];
    if (c >= 0xC0) {
      const size_t sequence = static_cast<size_t>(Utf8SequenceLength(c));
      for (size_t k = 0; k < sequence && i < length; ++k) escape(text[i++]);
      continue;
    }
    const bool keep = !escape_ascii || IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (keep) {
      out.AppendChar(static_cast<char>(c));
    } else {
      escape(c);
    }
    ++i;
  }
  return StrDup(out.Data() ? out.Data() : "");
}

}  // namespace vxm
