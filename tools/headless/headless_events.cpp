/*
 * Turns lines of an event script into HeadlessEvent values and plays them on a headless player.
 * ReadEventScript splits the file and hands each line that is not blank or a comment to
 * ParseEventLine, which checks it completely, so that ApplyEvent can use the fields without
 * testing them again. A kind uses few of the event's fields: numbers and yes/no choices travel in
 * `x`, raw text in `bytes`, decoded characters in `text`, paths in `words`. Answers to dialogs are
 * only queued by ApplyEvent, so they must be applied before the event that opens the dialog.
 */
#include "tools/headless/headless_events.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/base/code_pages.h"
#include "core/base/utf8.h"
#include "host/win/desktop/key_event.h"
#include "host/win/dialogs/print_dialog.h"
#include "host/win/projector/frame_menu.h"
#include "host/win/projector/window_input.h"
#include "platform/window/clipboard_store.h"
#include "platform/window/file_chooser.h"
#include "platform/window/message_box.h"
#include "server/settings/storage_services.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_messages.h"
#include "player/player.h"
#include "tools/headless/headless_player.h"

namespace vxm::tools {
namespace {

// A key's name in the script and the Windows virtual key it stands for. Names are compared
// exactly, in lower case.
struct KeyName {
  const char* name;
  uint32_t virtualKey;
};
constexpr KeyName kKeyNames[] = {
    {"backspace", VK_BACK}, {"tab", VK_TAB},     {"enter", VK_RETURN}, {"shift", VK_SHIFT},
    {"control", VK_CONTROL}, {"escape", VK_ESCAPE}, {"space", VK_SPACE}, {"pageup", VK_PRIOR},
    {"pagedown", VK_NEXT},  {"end", VK_END},      {"home", VK_HOME},    {"left", VK_LEFT},
    {"up", VK_UP},          {"right", VK_RIGHT},  {"down", VK_DOWN},    {"insert", VK_INSERT},
    {"delete", VK_DELETE},
};

struct EditCommand {
  const char* name;
  uint32_t key;
};
// These keys are not typed: ApplyEvent sends them as character events, with no key going down or
// up.
constexpr EditCommand kEditCommands[] = {
    {"cut", kKeyCut}, {"copy", kKeyCopy}, {"paste", kKeyPaste}, {"selectall", kKeySelectAll}};

// The text of a line after its event name and one separator.
std::string RestOfLine(const std::string& line, const std::string& name) {
  // The name is the line's first word, so the first match is the name itself. One separator is
  // dropped and further blanks belong to the text: "char", two spaces and "a" give a space and an
  // "a".
  size_t start = line.find(name) + name.size();
  if (start < line.size()) ++start;
  return start < line.size() ? line.substr(start) : std::string();
}

// Splits at runs of spaces and tabs. There is no quoting, so a path with a space in it becomes two
// words; events that need such text use RestOfLine.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Blanks at the end of the line leave start equal to i, and no empty word is added for them.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Accepts a word only if all of it is a decimal number within low and high, both included. On
// failure *out keeps its value.
bool Number(const std::string& word, long low, long high, int32_t* out) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it, so an error left from earlier would
  // otherwise refuse a good number.
  errno = 0;
  const long n = std::strtol(word.c_str(), &end, 10);
  // The empty word needs its own test: strtol stops at once on its terminator, which looks like a
  // word read to the end.
  if (word.empty() || *end != '\0' || errno != 0 || n < low || n > high) return false;
  *out = int32_t(n);
  return true;
}

// Tries the names first, then a single letter or digit, then f1 to f24, then a key code. The order
// decides what "5" means: it is the key of the digit, and code 5 has to be written "05".
bool VirtualKey(const std::string& word, int32_t* out) {
  for (const KeyName& k : kKeyNames) {
    if (word == k.name) {
      *out = int32_t(k.virtualKey);
      return true;
    }
  }
  if (word.size() == 1 && ((word[0] >= 'a' && word[0] <= 'z') || (word[0] >= '0' && word[0] <= '9'))) {
    *out = word[0] >= 'a' ? word[0] - 32 : word[0];  // the key of the letter or digit
    return true;
  }
  // The size test leaves a lone "f" to be the letter. For "f5" Number gives 5, and adding VK_F1 -
  // 1 makes it VK_F5; "f25" is out of range and then fails as a number too.
  if (word.size() >= 2 && word[0] == 'f' && Number(word.substr(1), 1, 24, out)) {
    *out += int32_t(VK_F1) - 1;
    return true;
  }
  return Number(word, 1, 254, out);
}

}  // namespace

// Returns false with a message in *error for a line it does not accept. The event is reset at the
// start but may be partly filled after a failure, so it is to be used only on success.
bool ParseEventLine(const std::string& line, HeadlessEvent* event, std::string* error) {
  const std::vector<std::string> w = Words(line);
  *event = HeadlessEvent{};
  if (w.empty()) {
    *error = "empty event";
    return false;
  }
  const std::string& name = w[0];
  // The word list includes the event's name, hence n + 1. The message is written here, so callers
  // just return false.
  auto arguments = [&](size_t n) {
    if (w.size() == n + 1) return true;
    *error = name + " takes " + std::to_string(n) + (n == 1 ? " argument" : " arguments");
    return false;
  };
  if (name == "move") {
    event->kind = HeadlessEvent::kMove;
    if (!arguments(2)) return false;
    if (!Number(w[1], -1000000, 1000000, &event->x) || !Number(w[2], -1000000, 1000000, &event->y)) {
      *error = "bad position: " + w[1] + " " + w[2];
      return false;
    }
    return true;
  }
  // These carry no position: ApplyEvent presses and releases at the pointer's current place, so a
  // "move" normally comes first.
  if (name == "down" || name == "up" || name == "rightdown" || name == "caret") {
    event->kind = name == "down"        ? HeadlessEvent::kDown
                  : name == "up"        ? HeadlessEvent::kUp
                  : name == "rightdown" ? HeadlessEvent::kRightDown
                                        : HeadlessEvent::kCaret;
    return arguments(0);
  }
  if (name == "focus") {
    event->kind = HeadlessEvent::kFocus;
    if (!arguments(1)) return false;
    if (w[1] != "on" && w[1] != "off") {
      *error = "focus takes on or off: " + w[1];
      return false;
    }
    event->x = w[1] == "on" ? 1 : 0;
    return true;
  }
  if (name == "command") {
    event->kind = HeadlessEvent::kCommand;
    if (!arguments(1)) return false;
    for (const EditCommand& c : kEditCommands) {
      if (w[1] == c.name) {
        event->x = int32_t(c.key);
        return true;
      }
    }
    *error = "unknown command: " + w[1];
    return false;
  }
  if (name == "settings") {
    // "settings klimit N" or "settings ANSWER".
    event->kind = HeadlessEvent::kSettings;
    if (w.size() < 2 || w.size() > 3) {
      *error = "settings takes an answer and a number for klimit";
      return false;
    }
    event->bytes = w[1];
    // Both sides must agree: "settings klimit 100" and "settings allow" pass, while "settings
    // klimit" and "settings allow 5" are refused.
    if ((w[1] == "klimit") != (w.size() == 3)) {
      *error = "klimit takes one number, other answers none";
      return false;
    }
    if (w.size() == 3) {
      char* end = nullptr;
      const long n = std::strtol(w[2].c_str(), &end, 10);
      // Starts at -2 because -2 (no limit) and -1 (never store) are limits as well. A number too
      // large for long comes back as the largest long and fails the range test.
      if (end == w[2].c_str() || *end != 0 || n < -2 || n > 10000000) {
        *error = "bad limit: " + w[2];
        return false;
      }
      event->x = int32_t(n);
    }
    return true;
  }
  if (name == "clipboard") {
    event->kind = HeadlessEvent::kClipboard;
    const std::string text = RestOfLine(line, name);
    for (size_t i = 0; i < text.size(); ++i) {
      // A backslash escapes the next character: \n and \r become line breaks, and any other
      // character stands for itself, so a doubled backslash gives one. A backslash at the very end
      // has nothing to escape and is kept.
      if (text[i] != '\\' || i + 1 >= text.size()) {
        event->bytes.push_back(text[i]);
        continue;
      }
      const char next = text[++i];
      event->bytes.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : next);
    }
    return true;
  }
  if (name == "wheel") {
    event->kind = HeadlessEvent::kWheel;
    if (!arguments(1)) return false;
    if (!Number(w[1], -32768, 32767, &event->x)) {
      *error = "bad wheel delta: " + w[1];
      return false;
    }
    return true;
  }
  if (name == "key" || name == "hold" || name == "release") {
    event->kind = name == "key" ? HeadlessEvent::kKey : name == "hold" ? HeadlessEvent::kHold : HeadlessEvent::kRelease;
    if (!arguments(1)) return false;
    if (!VirtualKey(w[1], &event->x)) {
      *error = "unknown key: " + w[1];
      return false;
    }
    return true;
  }
  if (name == "dialog") {
    event->kind = HeadlessEvent::kDialog;
    if (w.size() < 2) {
      *error = "dialog takes paths or cancel";
      return false;
    }
    // "dialog cancel" leaves the list empty, and the empty list is what stands for cancelling.
    // With further words, "cancel" is taken as a path.
    if (!(w.size() == 2 && w[1] == "cancel")) event->words.assign(w.begin() + 1, w.end());
    return true;
  }
  if (name == "print") {
    // "print cancel" or "print PRINTER [copies N] [pages FROM-TO]".
    event->kind = HeadlessEvent::kPrint;
    if (w.size() < 2) {
      *error = "print takes a printer or cancel";
      return false;
    }
    // Cancels only when nothing follows; "print cancel copies 2" names a printer called "cancel".
    event->print.cancel = w[1] == "cancel" && w.size() == 2;
    if (event->print.cancel) return true;
    event->print.printer = w[1];
    // Options come in pairs of name and value, in either order. A missing value becomes an empty
    // string, which Number refuses, and an unknown name leaves ok false.
    for (size_t i = 2; i < w.size(); i += 2) {
      const std::string value = i + 1 < w.size() ? w[i + 1] : std::string();
      const size_t dash = value.find('-');
      bool ok = false;
      if (w[i] == "copies") {
        ok = Number(value, 1, PrintDialogForm::kMaxCopies, &event->print.copies);
      } else if (w[i] == "pages" && dash != std::string::npos) {
        // The first page is read before it serves as the lower bound of the last: "3-7" passes and
        // "7-3" is refused. "-5" fails too, because the part before the dash is empty.
        ok = Number(value.substr(0, dash), 1, 65535, &event->print.fromPage) &&
             Number(value.substr(dash + 1), event->print.fromPage, 65535, &event->print.toPage);
      }
      if (!ok) {
        *error = "print takes copies N and pages FROM-TO after the printer";
        return false;
      }
    }
    return true;
  }
  if (name == "filemenu") {
    event->kind = HeadlessEvent::kFileMenu;
    return arguments(0);
  }
  if (name == "drop") {
    event->kind = HeadlessEvent::kDrop;
    // Takes the rest of the line, not a word, so a path may contain spaces.
    event->bytes = RestOfLine(line, name);
    if (event->bytes.empty()) {
      *error = "drop takes a path";
      return false;
    }
    return true;
  }
  if (name == "menu") {
    event->kind = HeadlessEvent::kMenu;
    if (!arguments(1)) return false;
    if (!Number(w[1], 1, 65535, &event->x)) {
      *error = "bad menu command: " + w[1];
      return false;
    }
    return true;
  }
  if (name == "warning") {
    event->kind = HeadlessEvent::kWarning;
    if (!arguments(1)) return false;
    if (w[1] != "ok" && w[1] != "settings") {
      *error = "warning takes ok or settings";
      return false;
    }
    event->x = w[1] == "settings" ? 1 : 0;
    return true;
  }
  if (name == "stuck") {
    event->kind = HeadlessEvent::kStuck;
    if (!arguments(1)) return false;
    if (w[1] != "stop" && w[1] != "continue") {
      *error = "stuck takes stop or continue";
      return false;
    }
    event->x = w[1] == "stop" ? 1 : 0;
    return true;
  }
  if (name == "frames") {
    event->kind = HeadlessEvent::kFrames;
    if (!arguments(1)) return false;
    if (!Number(w[1], 0, 10000000, &event->x)) {
      *error = "bad frame count: " + w[1];
      return false;
    }
    return true;
  }
  if (name == "char") {
    event->kind = HeadlessEvent::kChar;
    const std::string text = RestOfLine(line, name);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t i = 0;
    while (i < text.size()) {
      uint16_t unit = 0;
      const int length = DecodeUtf8CharBounded(bytes + i, bytes + text.size(), &unit);
      // Refusing a length of 0 or less also guarantees that i advances. Since the replacement
      // character marks bad input here, a text that really contains it is refused as well.
      if (length <= 0 || unit == kReplacementChar) {
        *error = "char: the text is not UTF-8";
        return false;
      }
      event->text.push_back(unit);
      i += size_t(length);
    }
    if (event->text.empty()) {
      *error = "char takes a text";
      return false;
    }
    return true;
  }
  *error = "unknown event: " + name;
  return false;
}

// Names the kinds that ApplyEvent merely queues for a later dialog. "settings" is not among them:
// it answers a request that is already shown.
bool IsDialogAnswer(const HeadlessEvent& event) {
  return event.kind == HeadlessEvent::kDialog || event.kind == HeadlessEvent::kWarning ||
         event.kind == HeadlessEvent::kPrint;
}

// Appends to *events without clearing it and stops at the first bad line, so after a failure the
// events before that line are still in the list.
bool ReadEventScript(const char* path, std::vector<HeadlessEvent>* events, std::FILE* err) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::fprintf(err, "vxm-run: %s: cannot open: %s\n", path, std::strerror(errno));
    return false;
  }
  std::string line;
  int number = 0;
  bool ok = true;
  int c = 0;
  while (ok && c != EOF) {
    line.clear();
    while ((c = std::fgetc(f)) != EOF && c != '\n') line.push_back(char(c));
    // A file that ends in a newline has no further line after it, so this end is neither counted
    // nor parsed.
    if (c == EOF && line.empty()) break;
    // Counted before blank lines and comments are skipped, so that the number in an error message
    // is the line's place in the file.
    ++number;
    // The file is opened in binary mode, so the carriage return of a Windows line end is still
    // there.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    HeadlessEvent event;
    std::string error;
    if (!ParseEventLine(line.substr(first), &event, &error)) {
      std::fprintf(err, "vxm-run: %s:%d: %s\n", path, number, error.c_str());
      ok = false;
    } else {
      events->push_back(std::move(event));
    }
  }
  std::fclose(f);
  return ok;
}

void ApplyEvent(HeadlessPlayer& player, const HeadlessEvent& event) {
  // A reference, so the position used is the one the player holds at that moment, not one stored
  // in the event.
  SPoint& at = player.input.pointer;
  switch (event.kind) {
    case HeadlessEvent::kMove:
      player.OnMouseMove(event.x, event.y, false);
      break;
    case HeadlessEvent::kDown:
      player.OnMouseDown(at.x, at.y);
      break;
    case HeadlessEvent::kUp:
      player.OnMouseUp(at.x, at.y);
      break;
    case HeadlessEvent::kWheel:
      player.OnMouseWheel(event.x, at.x, at.y);
      break;
    case HeadlessEvent::kKey: {
      const uint32_t key = uint32_t(event.x);
      if (IsSystemKey(key, AltOnlyHeld())) {
        // As in the window: the frame window takes a system key, the player
        // never sees it; F10 opens the File menu.
        if (OpensFileMenu(WM_SYSKEYDOWN, key, false, true)) player.PrintFileMenu();
        break;
      }
      // A full press in the window's order: the key state is set before the player hears of the
      // key, so a script that asks finds it down, and it is cleared before the key-up event.
      SetKeyDown(key, true);
      KeyEvent down = KeyEvent::FromWindowsKey(key, true);
      player.OnKeyDown(down);
      // Some keys also reach the player as a character; for those the character event comes
      // between down and up.
      if (EchoesAsCharacter(down)) player.OnKeyChar(down, nullptr);
      SetKeyDown(key, false);
      player.OnKeyUp(KeyEvent::FromWindowsKey(key, true));
      break;
    }
    case HeadlessEvent::kChar: {
      // As the window gets them: the bytes of the keyboard's code page.
      std::vector<uint16_t> units(event.text.begin(), event.text.end());
      // Room for two bytes per unit, as double-byte code pages need, and one more.
      std::vector<char> bytes(units.size() * 2 + 1);
      const long n = Utf16ToCodePage(GetKeyboardCodePage(), units.data(), units.size(), bytes.data(), bytes.size());
      for (long i = 0; i < n; ++i) {
        KeyEvent e;
        // One event per byte, so a character of two bytes arrives as two events. A byte for which
        // CharacterKeyEvent returns false is passed over.
        if (CharacterKeyEvent(uint8_t(bytes[size_t(i)]), false, &e)) player.OnKeyChar(e, nullptr);
      }
      break;
    }
    case HeadlessEvent::kRightDown:
      player.RightClick();
      break;
    case HeadlessEvent::kMenu:
      player.RunMenuCommand(uint32_t(event.x));
      break;
    case HeadlessEvent::kFileMenu:
      player.PrintFileMenu();
      break;
    case HeadlessEvent::kDrop:
      player.DropFile(event.bytes);
      break;
    case HeadlessEvent::kHold:
    case HeadlessEvent::kRelease: {
      const uint32_t key = uint32_t(event.x);
      const bool down = event.kind == HeadlessEvent::kHold;
      // A system key (Alt, or one with Alt held) goes up and down for the
      // key state only, as in the window.
      const bool system = IsSystemKey(key, AltOnlyHeld());
      // The test above comes before this change, so the key is judged by the state in which it was
      // struck. A held key stays down for later events until its "release".
      SetKeyDown(key, down);
      if (system) break;
      if (down) {
        player.OnKeyDown(KeyEvent::FromWindowsKey(key, true));
      } else {
        player.OnKeyUp(KeyEvent::FromWindowsKey(key, true));
      }
      break;
    }
    case HeadlessEvent::kCommand: {
      KeyEvent e = KeyEvent::Make(uint32_t(event.x), true);
      e.keyDown = 1;
      player.OnKeyChar(e, nullptr);
      break;
    }
    case HeadlessEvent::kClipboard:
      ClipboardSetUtf8(event.bytes);
      break;
    case HeadlessEvent::kCaret:
      player.ToggleCaretBlink();
      break;
    case HeadlessEvent::kSettings:
      // Without storage services the event has no effect. For "klimit" the new limit is stored
      // first, since the answer only says that it changed.
      if (StorageServices* services = StorageServices::Of(player)) {
        // A limit is stored as the dialog stores it before it answers.
        if (event.bytes == "klimit") services->settings.StoreShownDomainLimit(event.x);
        services->settings.AnswerShownRequest(event.bytes);
      }
      break;
    case HeadlessEvent::kFocus:
      player.SetWindowFocus(event.x != 0);
      break;
    case HeadlessEvent::kDialog:
      // The choice waits in a queue until a file dialog asks for it; an empty list cancels that
      // dialog.
      QueueScriptedFileChoice(event.words);
      break;
    case HeadlessEvent::kWarning:
      QueueScriptedButton(event.x);
      break;
    case HeadlessEvent::kPrint:
      QueueScriptedPrintAnswer(event.print);
      break;
    // Neither kind acts on the player in this function; they are listed so that the switch names
    // them.
    case HeadlessEvent::kFrames:
    case HeadlessEvent::kStuck:
      break;
  }
}

}  // namespace vxm::tools
