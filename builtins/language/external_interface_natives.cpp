// Table 14 (ExternalInterface): the registry of the script functions the
// host may call, and the text escaping of the values that cross to the
// host. The standalone player has no host script bridge: `available` is
// false, and the natives that would talk to the host only run their
// script-access test.
#include <cstring>
#include <string>

#include "builtins/language/external_interface_text.h"
#include "builtins/language/native_dispatchers.h"
#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "player/host_callback.h"
#include "player/interpreter/native_call.h"
#include "player/loading/url_request_queue.h"
#include "player/player.h"

namespace vxm {
namespace {

enum ExternalMethod : int {
  kInitJs = 0, kObjectId = 1, kAddCallback = 2, kEvalJs = 3, kCallOut = 4, kEscapeXml = 5, kUnescapeXml = 6,
  kJsQuoteString = 7, kAvailableGet = 100, kAvailableSet = 101,
};

// The argument's string form; empty without an argument or a string form.
std::string ArgumentText(NativeCall* call, int index) {
  // The converted text is copied and freed here, so callers own only the std::string. A failed
  // conversion and a missing argument look the same to them.
  if (index >= call->argc) return std::string();
  char* text = ValueToCString(*call->player, call->argv[index]);
  std::string out = text != nullptr ? text : "";
  MemFree(text);
  return out;
}

// A text result, or null for an empty one.
void SetTextOrNull(NativeCall* call, const std::string& text) {
  // Scripts therefore get null, not "", when they escape an empty string.
  if (text.empty()) {
    call->result = ScriptValue::Null();
    return;
  }
  call->result.SetStringCopy(*call->player, text.c_str(), call->player->GetCurrentVersion());
}

bool ScriptAccessAllowed(Player& player) { return AllowScriptUrl(player, player.currentContext, 0); }

}  // namespace

// Each input character is looked at once, so the ampersands of the entities added here are not
// escaped again.
std::string EscapeXmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// A single pass that moves past each entity it replaces, so its output is never decoded again:
// "&amp;lt;" ends as "&lt;", not as "<".
std::string UnescapeXmlText(const std::string& text) {
  static constexpr struct {
    const char* entity;
    char c;
  } kEntities[] = {{"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& e : kEntities) {
        const size_t n = std::strlen(e.entity);
        // compare() shortens the range at the end of the text, so a cut-off entity such as "&am"
        // simply fails to match and is copied character by character.
        if (text.compare(i, n, e.entity) == 0) {
          out.push_back(e.c);
          i += n;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out.push_back(text[i++]);
  }
  return out;
}

std::string JsQuoteText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

void ExternalInterfaceNatives(NativeCall* call) {
  Player& player = *call->player;
  ExternalInterfaceState* state = player.GetExternalInterfaceState();
  switch (call->methodIndex) {
    case kInitJs:
      // The initialised flag limits the script-access test to the first call on a state; without a
      // state nothing runs.
      if (state != nullptr && state->initialised == 0) {
        ScriptAccessAllowed(player);
        state->initialised = 1;
      }
      return;
    case kObjectId:
      call->result = ScriptValue::Null();
      return;
    case kAddCallback: {
      // Set before the checks, so every early return below reports false to the script.
      call->result.SetBool(false);
      // Two arguments are needed, the name and the function, and the access test comes before
      // either is read.
      if (call->argc < 2 || !ScriptAccessAllowed(player)) return;
      const std::string name = ArgumentText(call, 0);
      if (name.empty()) return;
      // References are looked through first, as the object test must see the function itself.
      ScriptValue function = call->argv[1].LookThrough();
      if (!function.IsObject()) return;
      // The callback keeps the context current at registration and the call's this value along
      // with the function, so a later call from the host has what it needs to run.
      auto* callback = new HostCallback(&player, name.c_str(), player.currentContext, function, call->thisValue);
      if (callback == nullptr) return;
      call->result.SetBool(RegisterHostCallback(player, callback));
      return;
    }
    case kEvalJs:
    case kCallOut:
      // No host script to evaluate or call.
      call->result = ScriptValue::Null();
      // Reading the argument converts it to a string, and the access test runs only when that
      // string has text.
      if (call->argc > 0 && !ArgumentText(call, 0).empty()) ScriptAccessAllowed(player);
      return;
    case kEscapeXml:
      if (call->argc < 1) {
        call->result = ScriptValue::Null();
        return;
      }
      SetTextOrNull(call, EscapeXmlText(ArgumentText(call, 0)));
      return;
    case kUnescapeXml:
      SetTextOrNull(call, call->argc < 1 ? std::string() : UnescapeXmlText(ArgumentText(call, 0)));
      return;
    case kJsQuoteString:
      // Needs no count test: a missing argument reads as empty text, which becomes null.
      SetTextOrNull(call, JsQuoteText(ArgumentText(call, 0)));
      return;
    case kAvailableGet:
      call->result.SetBool(false);
      return;
    // Writing is ignored, so available keeps reading false.
    case kAvailableSet:
    default:
      return;
  }
}

}  // namespace vxm
