/*
 * Holds the caption tables of the host's menus and checks a caption against them. Both sides are
 * made script strings and lowercased before comparing, so "copy" matches "&Copy".
 */
#include "host/win/dialogs/menu_captions.h"

#include "core/script/script_string.h"
#include "core/script/script_value.h"
#include "player/input/context_menu.h"
#include "player/player.h"

namespace vxm {

namespace {

// The order is shared with the id list in EditMenu, and the closing null ends the search loop.
const char16_t* const kEditMenu[] = {u"Cu&t", u"&Copy", u"&Paste", u"&Delete", u"Select &All", nullptr};
// Indexed by PlayerCaption in the context menu code, so entries must keep their places.
const char16_t* const kPlayerMenu[] = {
    u"Zoom &In", u"Zoom &Out", u"100%",    u"Show &All",    u"&Quality", u"&High",
    u"&Medium",  u"&Low",      u"&Play",   u"&Loop",        u"&Rewind",  u"&Forward",
    u"&Back",    u"Movie Not Loaded...",   u"&Settings...", u"&Print",   u"&About Corvanta Vexil Player 8...",
    nullptr};

}  // namespace

const MenuCaptions kEditMenuCaptions = kEditMenu;
const MenuCaptions kPlayerMenuCaptions = kPlayerMenu;

bool MenuHasCaption(Player& player, const char* caption, MenuCaptions menu) {
  if (caption == nullptr || menu == nullptr) return false;
  ScriptString* wanted = NewStringFromNarrow(player, caption, player.GetCurrentVersion());
  // A string that can't be made counts as no match.
  if (wanted == nullptr) return false;
  ScriptString* foldedWanted = wanted->ToLower(player.collector());
  if (foldedWanted == nullptr) return false;
  ScriptValue keep;  // the folded caption stays reachable while items are made
  keep.SetString(foldedWanted);
  for (MenuCaptions item = menu; *item != nullptr; ++item) {
    ScriptValue text = ScriptValue::Undefined();
    // An entry that fails to convert is passed over, and the search goes on.
    if (!MenuCaptionToScriptString(player, &text, reinterpret_cast<const uint16_t*>(*item))) continue;
    if (text.String()->length() == 0) continue;
    ScriptString* folded = text.String()->ToLower(player.collector());
    if (folded != nullptr && ScriptString::Equals(folded, keep.String())) return true;
  }
  return false;
}

bool IsHostMenuCaption(Player& player, const char* caption) {
  return MenuHasCaption(player, caption, kEditMenuCaptions) || MenuHasCaption(player, caption, kPlayerMenuCaptions);
}

}  // namespace vxm
