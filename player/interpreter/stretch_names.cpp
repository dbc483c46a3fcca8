/*
 * Interns a site's inline text and stores the name with the sweep count, version and code page
 * rule that InlineNameHolds compares before reuse.
 */
#include "player/interpreter/stretch_names.h"

#include "core/script/conversions.h"

namespace vxm {

ScriptValue FindInlineName(ActionContext& cx, NameSite& site) {
  Player& player = cx.player;
  ScriptValue text;
  text.SetStringCopy(player, reinterpret_cast<const char*>(cx.block + site.text), cx.version);
  ScriptValue name = ValueToName(player, text);
  if (name.Tag() != kTagName) {
    // Zero makes InlineNameHolds fail, so the next push interns again.
    site.nameWord = 0;
    return text;
  }
  site.nameWord = name.word;
  site.sweeps = player.nameSweeps();
  site.version = cx.version;
  site.codePageRules = player.currentVersion() < 6;
  return name;
}

}  // namespace vxm
