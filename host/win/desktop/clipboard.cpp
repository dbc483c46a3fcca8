#include "host/win/desktop/clipboard.h"

#include <cstring>
#include <string>

#include "core/base/code_pages.h"
#include "core/memory/mem_alloc.h"
#include "platform/window/clipboard_store.h"

namespace vxm {

const char kRichTextFormatName[] = "Corvanta Vexil Player Rich Text";

namespace {

// Copies the text without its carriage returns. CR (13) never occurs inside a
// UTF-8 sequence or a trail byte of the double-byte code pages' text that we
// keep, so dropping the byte drops whole characters.
char* WithoutCarriageReturns(const char* text) {
  const size_t length = strlen(text);
  char* out = static_cast<char*>(MemAlloc(length + 1));
  if (out == nullptr) return nullptr;
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != '\r') out[n++] = text[i];
  }
  out[n] = 0;
  return out;
}

}  // namespace

Clipboard::~Clipboard() { MemFree(lastText_); }

const char* Clipboard::GetText(int movieVersion) {
  std::string utf8;
  MemFree(lastText_);
  lastText_ = nullptr;
  if (!ClipboardGetUtf8(&utf8)) return nullptr;
  if (movieVersion >= 6) {
    lastText_ = WithoutCarriageReturns(utf8.c_str());
  } else {
    char* narrow = Utf8ToMultiByte(utf8.c_str());
    if (narrow == nullptr) return nullptr;
    lastText_ = WithoutCarriageReturns(narrow);
    MemFree(narrow);
  }
  return lastText_;
}

bool Clipboard::HasText() const { return ClipboardHasText(); }

void ClipboardSetText(const char* text, int movieVersion) {
  if (text == nullptr || text[0] == 0) return;
  if (movieVersion >= 6) {
    ClipboardSetUtf8(text);
    return;
  }
  char* utf8 = MultiByteToUtf8(text, 6);
  if (utf8 == nullptr) return;
  if (utf8[0] != 0) ClipboardSetUtf8(utf8);
  MemFree(utf8);
}

uint32_t GetKeyboardAnsiCodePage() { return GetKeyboardCodePage(); }

bool IsKeyboardLeadByte(uint8_t byte) { return IsCodePageLeadByte(GetKeyboardAnsiCodePage(), byte); }

}  // namespace vxm
