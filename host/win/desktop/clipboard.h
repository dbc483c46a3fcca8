// The player's clipboard: plain text only. Movies of version 6 and later
// exchange UTF-8, older movies text in the system code page; the desktop
// clipboard holds UTF-8.
#pragma once

#include <cstdint>

namespace vxm {

// Name of the rich-text format: counted as text by HasText, never read or written.
extern const char kRichTextFormatName[];

class Clipboard {
 public:
  Clipboard() = default;
  ~Clipboard();
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  // The clipboard's text without carriage returns, owned by this object
  // until the next call; null when it holds no text.
  const char* GetText(int movieVersion);
  bool HasText() const;

 private:
  char* lastText_ = nullptr;
};

// Replaces the clipboard's text; nothing for a null or empty text.
void ClipboardSetText(const char* text, int movieVersion);

// Lead byte of a double-byte character in the keyboard layout's code page.
bool IsKeyboardLeadByte(uint8_t byte);
uint32_t GetKeyboardAnsiCodePage();

}  // namespace vxm
