// Table 301: load, send and sendAndLoad of LoadVars, XML and style sheets
// become URL requests of the player's queue; decode reads URL-encoded
// variables into an object. A POST with custom headers waits for the
// target's consent (its policy file) before it is queued; a refusal tells
// the target through onData(undefined).
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "builtins/language/native_dispatchers.h"
#include "core/base/code_pages.h"
#include "core/script/conversions.h"
#include "core/base/cstring_utils.h"
#include "player/interpreter/native_call.h"
#include "player/actions/url_requests.h"
#include "player/actions/use_codepage.h"
#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "core/base/string_buffer.h"
#include "player/security/access_request.h"
#include "net/request_headers.h"
#include "net/url_variables.h"
#include "player/player.h"
#include "player/loading/url_request_queue.h"

namespace vxm {

namespace {

// Compared with the call's methodIndex; the range check in LoadVarsNatives needs kLoad to
// kSendAndLoad to stay consecutive.
enum LoadVarsMethod { kLoad = 0, kSend = 1, kSendAndLoad = 2, kDecode = 3 };
// These values go straight into the request's flags, where further bits are or-ed to them.
enum RequestMethod : uint32_t { kMethodGet = 1, kMethodPost = 2 };

constexpr const char* kFormContentType = "application/x-www-form-urlencoded";

bool IsPrintableAscii(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    // Control characters are refused above all for CR and LF: inside a content type they would
    // begin a new line of the header block.
    if (*p < 0x20 || *p > 0x7E) return false;
  }
  return true;
}

// A member read through getters and prototypes, as narrow text (null when
// absent or undefined). The caller frees it.
char* MemberText(Player& player, ScriptObject* object, const char* name) {
  // Stays undefined if the lookup finds nothing. A member that is script null is still converted
  // to text.
  ScriptValue v = ScriptValue::Undefined();
  if (object == nullptr || GetMemberByCName(player, object, name, &v, 0, nullptr) == 0) return nullptr;
  v = v.LookThrough();
  return v.IsUndefined() ? nullptr : ValueToCString(player, v);
}

// The text form of `this` that send and sendAndLoad transmit, by the
// version and code-page rules of the running movie.
char* VariablesText(Player& player, ScriptValue self) {
  ScriptString* s = ValueToScriptString(player, self.LookThrough());
  if (s == nullptr) return nullptr;
  // Up to version 5 the text is sent narrow; later versions send UTF-8, unless the movie asks for
  // the code page. The caller frees the copy in each case.
  if (player.GetCurrentVersion() <= 5) return s->ToNarrowCopy();
  char* utf8 = s->ToUtf8Copy();
  if (utf8 == nullptr || !IsUseCodepage(player)) return utf8;
  char* narrow = Utf8ToMultiByte(utf8);
  MemFree(utf8);
  return narrow;
}

}  // namespace

// The content type (a printable-ASCII text replaces the form type) and the
// custom header pairs of a headers array, as a request's header block.
std::string BuildPostHeaders(Player& player, const char* contentType, ScriptObject* customHeaders) {
  // The result begins with the bare content type, without a header name, and each further header
  // follows behind a line break: "text/xml\r\nX-A: 1". CustomHeaderNames depends on this shape.
  std::string type = kFormContentType;
  if (contentType != nullptr && contentType[0] != 0 && IsPrintableAscii(contentType)) type = contentType;
  RequestHeaderList list;
  if (customHeaders != nullptr) {
    const int32_t length = customHeaders->GetLength(player);
    // Names and values alternate, so a last name without a value is left out: five elements give
    // two pairs.
    for (int32_t i = 0; i + 1 < length; i += 2) {
      ScriptValue name = ScriptValue::Undefined(), value = ScriptValue::Undefined();
      customHeaders->GetElement(player, i, &name);
      customHeaders->GetElement(player, i + 1, &value);
      // Both halves must be strings; a pair with, say, a number in it is dropped as a whole and
      // the next pair is still read.
      if (!name.LookThrough().IsStringOrName() || !value.LookThrough().IsStringOrName()) continue;
      char* n = ValueToCString(player, name.LookThrough());
      char* v = ValueToCString(player, value.LookThrough());
      if (n != nullptr && v != nullptr) list.Add(n, v);
      MemFree(n);
      MemFree(v);
    }
  }
  std::string lines;
  for (const RequestHeader* h = list.first(); h != nullptr; h = h->next) {
    // A content type among the custom headers wins over the contentType argument, and the last one
    // wins over earlier ones. It never becomes a line of its own, so it does not count as a custom
    // header in Submit.
    if (StrEqualNoCase(h->name, "Content-type")) {
      type = h->value;
    } else {
      lines += std::string("\r\n") + h->name + ": " + h->value;
    }
  }
  return type + lines;
}

namespace {

// The names of the header lines behind the block's first line.
std::vector<std::string> CustomHeaderNames(const char* block) {
  std::vector<std::string> names;
  // Starts at the first line break, which skips the content type. A null block, or one that holds
  // just the content type, gives no names.
  const char* line = block != nullptr ? std::strstr(block, "\r\n") : nullptr;
  while (line != nullptr) {
    line += 2;
    const char* end = std::strstr(line, "\r\n");
    const char* colon = std::strchr(line, ':');
    // The colon must lie before the line's end; strchr would otherwise find the one of a later
    // line and return a name that spans both.
    if (colon != nullptr && (end == nullptr || colon < end)) names.emplace_back(line, size_t(colon - line));
    line = end;
  }
  return names;
}

void PresetTarget(Player& player, ScriptObject* target) {
  // Set before the request is queued, so a script that polls the target right after the call sees
  // a load in progress and not the values of an earlier one.
  target->PutProperty(player, player.InternNarrow("loaded", 8), ScriptValue::Bool(false), 3);
  target->PutProperty(player, player.InternNarrow("_bytesLoaded", 8), ScriptValue::InlineInt(0), 3);
  target->PutProperty(player, player.InternNarrow("_bytesTotal", 8), ScriptValue::Undefined(), 3);
}

// Queues the request, or first asks the target whether it takes the custom
// headers.
void Submit(Player& player, UrlRequest* request) {
  std::vector<std::string> names = CustomHeaderNames(request->headerBlock);
  // Without custom headers there is nothing to ask for, and the request is queued at once.
  if (names.empty()) {
    EnqueueUrlRequest(player, request);
    return;
  }
  const SecurityContext* context = request->security;
  // The continuation takes the request over; an unanswered access request
  // (shutdown) frees it.
  auto owned = std::make_shared<UrlRequest*>(request);
  // Both callbacks share one pointer to the request. Whichever takes it sets it to null, so the
  // request is queued or freed once and releaseOwned finds nothing left after an answer.
  auto* access = new AccessRequest(
      &player, context,
      [owned](AccessRequest& a, bool allowed) {
        UrlRequest* r = *owned;
        *owned = nullptr;
        if (allowed) {
          EnqueueUrlRequest(*a.player(), r);
          return;
        }
        // Must come before FreeUrlRequest, since the target is read from the request.
        if (r->targetObject != nullptr) CallOnDataUndefined(*a.player(), r->targetObject);
        FreeUrlRequest(r);
      },
      UrlOfContext(context), request->url, kAccessExact, false, true);
  access->headerNames = std::move(names);
  // Has to be set before CheckDataAccess, as the names above, because the access request is handed
  // over there.
  access->releaseOwned = [owned] {
    if (*owned != nullptr) FreeUrlRequest(*owned);
    *owned = nullptr;
  };
  // The request must not be touched after this call: the continuation may queue or free it.
  CheckDataAccess(access, player.policyLoader());
}

// The arguments are load(url), send(url, window, method) and sendAndLoad(url, target, method).
// False means nothing was submitted; true only means that the request was handed to Submit, as a
// refusal of the custom headers is reported later through the target.
bool StartRequest(NativeCall* call) {
  Player& player = *call->player;
  const int method = call->methodIndex;
  const ScriptValue self = call->thisValue.LookThrough();
  if (call->argc < 1) return false;
  // Checked here because the target is taken from argv[1] further down without another test.
  if (method == kSendAndLoad && (call->argc < 2 || !call->argv[1].LookThrough().IsObject())) return false;
  char* url = ValueToCString(player, call->argv[0].LookThrough());
  if (url == nullptr) return false;
  if (StartsWithNoCase(url, "xsfunction:") != nullptr) {
    MemFree(url);
    return false;
  }
  std::string fullUrl = url;
  MemFree(url);
  // POST is the default; only the text "GET" as third argument changes it, and load ignores that
  // argument.
  uint32_t flags = kMethodPost;
  if (method != kLoad && call->argc > 2) {
    char* m = ValueToCString(player, call->argv[2].LookThrough());
    if (m != nullptr && StrEqualNoCase(m, "GET")) flags = kMethodGet;
    MemFree(m);
  }
  std::string post, headers;
  bool hasPost = false;
  if (method != kLoad) {
    char* variables = VariablesText(player, self);
    if (flags == kMethodGet) {
      // For a GET the variables travel in the URL: "a.php" and "x=1" become "a.php?x=1". No header
      // block is built on this path, so contentType and _customHeaders have no effect.
      if (variables != nullptr) fullUrl += std::string("?") + variables;
    } else {
      post = variables != nullptr ? variables : "";
      // Kept apart from the text, because a POST with an empty body is still a POST.
      hasPost = true;
      ScriptObject* object = self.IsObject() ? self.Object() : nullptr;
      char* contentType = MemberText(player, object, "contentType");
      ScriptValue list = ScriptValue::Undefined();
      if (object != nullptr) GetMemberByCName(player, object, "_customHeaders", &list, 0, nullptr);
      list = list.LookThrough();
      headers = BuildPostHeaders(player, contentType, list.IsObject() ? list.Object() : nullptr);
      MemFree(contentType);
    }
    MemFree(variables);
  }
  const char* window = nullptr;
  char* windowText = nullptr;
  // An undefined or null window argument counts as none, instead of becoming the text "undefined"
  // or "null".
  if (method == kSend && call->argc > 1 && !call->argv[1].LookThrough().IsUndefined() &&
      !call->argv[1].LookThrough().IsNull()) {
    windowText = ValueToCString(player, call->argv[1].LookThrough());
    window = windowText;
  }
  UrlRequest* request = NewUrlRequest(fullUrl.c_str(), window);
  // window points to the same memory, so from here on it may only be compared with null, as the
  // send branch below does.
  MemFree(windowText);
  if (request == nullptr) return false;
  ScriptObject* target = nullptr;
  if (method == kLoad) {
    // An assignment and not an or: load carries neither method bit. The other two methods keep
    // theirs.
    flags = 0xC0;
    if (self.IsObject()) target = self.Object();
  } else if (method == kSend) {
    if (window == nullptr) flags |= 0x40;
  } else {
    flags |= 0xC0;
    target = call->argv[1].LookThrough().Object();
  }
  request->flags = flags;
  if (hasPost) {
    request->postData = StrDup(post.c_str());
    // If the copy fails the length is 0, so it never describes bytes that are not there.
    request->postLength = request->postData != nullptr ? int32_t(post.size()) : 0;
    request->headerBlock = StrDup(headers.c_str());
  }
  if (target != nullptr) {
    PresetTarget(player, target);
    if (!SetUrlRequestObjects(player, request, target, nullptr)) {
      // The request was not submitted yet and still belongs to this function. The target keeps the
      // preset values.
      FreeUrlRequest(request);
      return false;
    }
  }
  // Has to precede Submit, which reads the context for the access check.
  request->security = player.currentContext;
  Submit(player, request);
  return true;
}

void Decode(NativeCall* call) {
  Player& player = *call->player;
  if (call->argc < 1) return;
  // The variables are set on this object itself; when it, the argument or its text is absent,
  // nothing changes.
  ScriptObject* object = ToObject(player, call->thisValue.LookThrough());
  if (object == nullptr) return;
  char* text = ValueToCString(player, call->argv[0].LookThrough());
  if (text == nullptr) return;
  DecodeUrlVariables(player, object, text, IsUseCodepage(player), player.GetCurrentVersion(), false, false);
  MemFree(text);
}

}  // namespace

void LoadVarsNatives(NativeCall* call) {
  // decode is split off because it gives no result; for an index outside the known methods the
  // result is left as it was, too.
  if (call->methodIndex == kDecode) {
    Decode(call);
    return;
  }
  if (call->methodIndex < kLoad || call->methodIndex > kSendAndLoad) return;
  call->result.SetBool(StartRequest(call));
}

}  // namespace vxm
