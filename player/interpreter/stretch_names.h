// The names that the name pushes of a pre-decoded stretch give: a pool
// entry's, or the interned name of an inline text that only an instruction
// taking it as a name consumes (kStretchPushName), kept per entry.
#pragma once

#include "core/bytecode/constant_pool.h"
#include "core/script/script_value.h"
#include "player/interpreter/action_context.h"
#include "player/interpreter/stretch_code.h"
#include "player/player.h"

namespace vxm {

// Interns the site's text as the push and its consumer would between them
// (a new string of the text for the running movie's version, then the name
// of that string) and keeps the name. The value the push gives: the name,
// or the string when interning gives none. May allocate.
ScriptValue FindInlineName(ActionContext& cx, NameSite& site);

// Whether the site's kept name is the one interning its text finds now.
inline bool InlineNameHolds(const ActionContext& cx, const NameSite& site) {
  return site.nameWord != 0 && site.sweeps == cx.player.nameSweeps() && site.version == cx.version &&
         site.codePageRules == (cx.player.currentVersion() < 6);
}

// The site's kept name while it holds, else FindInlineName.
inline ScriptValue InlineName(ActionContext& cx, NameSite& site) {
  return InlineNameHolds(cx, site) ? ScriptValue::FromWord(site.nameWord) : FindInlineName(cx, site);
}

// The name a push of a pool entry (kStretchPushConstant) or of inline text
// (kStretchPushName) gives; undefined for a pool entry without a pool. May
// allocate.
inline ScriptValue PushedName(ActionContext& cx, StretchCode& code, const StretchOp& op) {
  if (op.kind == kStretchPushName) return InlineName(cx, code.names[op.word]);
  const auto* pool = static_cast<const ConstantPool*>(cx.context->constantPool);
  return pool != nullptr ? pool->At(static_cast<uint32_t>(op.word)) : ScriptValue::Undefined();
}

}  // namespace vxm
