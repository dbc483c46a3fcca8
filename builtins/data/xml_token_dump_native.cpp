// Table 300: the token dump. A movie reaches it only through XSnative(300,
// i): it tokenizes a text and writes one object per token into a target
// object ({type, value, empty, attrs}) and returns 0 or the code that
// stopped the tokenizer.
#include "builtins/language/native_dispatchers.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "player/actions/use_codepage.h"
#include "core/memory/mem_alloc.h"
#include <cstring>

#include "core/script/security_scope.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "net/xml_tokenizer.h"
#include "player/player.h"

namespace vxm {

// Takes the text, the target object and a flag for the tokenizer rules. A wrong argument count, a
// target that is no object or a text that cannot be converted returns with call->result untouched.
void XmlToObjectNative(NativeCall* call) {
  Player& player = *call->player;
  if (call->argc != 3 || !call->argv[1].LookThrough().IsObject()) return;
  ScriptObject* target = call->argv[1].LookThrough().Object();
  const ScriptValue self = call->thisValue.LookThrough();
  SecurityScope scope(player, self.IsObject() ? self.Object()->GetSecurityOwner() : nullptr);
  const int version = player.GetCurrentVersion();
  char* text = ValueToCString(player, call->argv[0].LookThrough());
  if (text == nullptr) return;
  XmlTokenizerRules rules{version, IsUseCodepage(player), ToBoolean(player, call->argv[2].LookThrough()), false};
  XmlTokenizer tokenizer(text, std::strlen(text), rules);
  XmlToken token;
  int code;
  // The token number is the property name, so the third token lands under index 2 of target. A
  // code other than kXmlTokenRead ends the loop and is kept for the result.
  for (int32_t i = 0; (code = tokenizer.NextToken(&token)) == kXmlTokenRead; ++i) {
    ScriptObject* entry = NewScriptObject(player, 4);
    ScriptObject* attrs = NewScriptObject(player, uint32_t(token.attributes.size()));
    // Tokens stored in earlier rounds stay in target; replacing code makes the result report the
    // memory failure.
    if (entry == nullptr || attrs == nullptr) {
      code = kXmlOutOfMemory;
      break;
    }
    target->PutProperty(player, player.InternIndex(i), ScriptValue::Tagged(entry, kTagObject), 0);
    entry->PutNumberByName(player, "type", token.kind);
    ScriptValue value;
    value.SetStringForVersion(player, token.text.c_str(), version);
    entry->PutByName(player, "value", value, 0);
    entry->PutBoolByName(player, "empty", token.selfClosing);
    // Goes from last to first, so when a name occurs twice the put for its first occurrence comes
    // last.
    for (auto it = token.attributes.rbegin(); it != token.attributes.rend(); ++it) {
      ScriptValue v;
      v.SetStringForVersion(player, it->second.c_str(), version);
      attrs->PutProperty(player, player.InternNarrow(it->first.c_str(), version), v, 0);
    }
    entry->PutByName(player, "attrs", ScriptValue::Tagged(attrs, kTagObject), 0);
  }
  // Freed only after the loop, since the tokenizer was given this pointer.
  MemFree(text);
  // The normal end of input becomes 0; other codes go out unchanged.
  call->result.SetNumber(player, code == kXmlEndOfInput ? 0 : code);
}

}  // namespace vxm
