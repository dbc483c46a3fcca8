/*
 * Each call chooses anew between SDL's clipboard and a string in the process, so text stored
 * before SDL's video starts is not carried over to the desktop. The in-process text and its flag
 * are guarded by storeLock.
 */
#include "platform/window/clipboard_store.h"

#include <SDL2/SDL.h>

#include <mutex>

#include "platform/window/window_backend.h"

namespace vxm {
namespace {

std::mutex storeLock;
std::string storedText;
bool storeHasText = false;

bool DesktopClipboard() { return !HeadlessRequested() && SDL_WasInit(SDL_INIT_VIDEO) != 0; }

}  // namespace

bool ClipboardSetUtf8(const std::string& text) {
  if (DesktopClipboard()) return SDL_SetClipboardText(text.c_str()) == 0;
  std::lock_guard<std::mutex> guard(storeLock);
  storedText = text;
  // The flag, not the string's length, says whether there is text, so a stored empty string still
  // counts.
  storeHasText = true;
  return true;
}

bool ClipboardGetUtf8(std::string* text) {
  if (DesktopClipboard()) {
    if (!SDL_HasClipboardText()) return false;
    char* value = SDL_GetClipboardText();
    if (value == nullptr) return false;
    *text = value;
    // SDL allocated the returned string, so SDL_free has to release it after the copy.
    SDL_free(value);
    return true;
  }
  std::lock_guard<std::mutex> guard(storeLock);
  if (!storeHasText) return false;
  *text = storedText;
  return true;
}

void ClipboardClear() {
  if (DesktopClipboard()) {
    SDL_SetClipboardText("");
    return;
  }
  std::lock_guard<std::mutex> guard(storeLock);
  storedText.clear();
  storeHasText = false;
}

bool ClipboardHasText() {
  if (DesktopClipboard()) return SDL_HasClipboardText() == SDL_TRUE;
  std::lock_guard<std::mutex> guard(storeLock);
  return storeHasText;
}

}  // namespace vxm
