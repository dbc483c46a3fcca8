// The plain-text clipboard, in UTF-8: the desktop's clipboard while an SDL
// window is open, otherwise (headless) a store inside the process.
#pragma once

#include <string>

namespace vxm {

bool ClipboardSetUtf8(const std::string& text);
// False when the clipboard holds no text.
bool ClipboardGetUtf8(std::string* text);
bool ClipboardHasText();
// Empties the clipboard.
void ClipboardClear();

}  // namespace vxm
