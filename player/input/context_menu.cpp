// The custom items of the open right-click menu and the captions a movie
// may not use.
#include "player/input/context_menu.h"

#include <cstring>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_string.h"
#include "player/player.h"

namespace vxm {
namespace {

// Holds the caption rules and the ownership of the open menu's custom items. IsReservedMenuCaption
// is the check that the menu builder applies to each custom caption. SetContextMenuItems hands the
// player a new list and deletes the old one, and FreeContextMenuItems is the same step with an
// empty list.
constexpr const char* kReservedCaptions[] = {
    "Save", "Zoom In", "Zoom Out", "100%", "Show All", "Quality", "Play", "Loop", "Rewind", "Forward", "Back",
    "Movie not loaded", "Settings", "About", "Print", "Show Redraw Regions", "Debugger", "Undo", "Cut", "Copy",
    "Paste", "Delete", "Select All", "Open", "Open in new window", "Copy link",
};

}  // namespace

// Entries are looked up by MenuItemIndex, so both lists must change together: "--sep0--" stands at
// 5, the value of kMenuSep0. One entry too few still compiles and leaves a null caption at the
// end.
const char* const kMenuCaptions[kMenuItemCount] = {
    "--edit on--", "Zoom In", "Zoom Out", "100%", "Show All", "--sep0--", "High", "Med", "Low", "--sep1--",
    "Play", "Loop", "--sep2--", "Rewind", "Forward", "Back", "Movie Not Loaded...", "--sep3--", "Settings...",
    "--sep3a--", "Print", "--sep5--", "About Corvanta Vexil Player 8...",
};

// The item owns both strings, so they must come from the allocator that MemFree serves.
ContextMenuItem::~ContextMenuItem() {
  MemFree(caption);
  MemFree(secondText);
}

bool IsReservedMenuCaption(const char* caption) {
  if (caption == nullptr) return false;
  const size_t n = std::strlen(caption);
  // The caption's own length bounds the compare, so "Sav" is refused because of "Save", while
  // "Save as" is longer than that entry and passes it.
  for (const char* reserved : kReservedCaptions) {
    if (n <= std::strlen(reserved) && StrCompareNoCaseN(caption, reserved, n) == 0) return true;
  }
  for (const char* word : {"Print", "Settings"}) {
    const char* rest = StartsWithNoCase(caption, word);
    if (rest != nullptr && *rest == '.') return true;
  }
  return false;
}

void Player::SetContextMenuItems(ContextMenuItem* items) {
  ContextMenuItem* item = input.menuItems;
  // Handing in the current list again must not delete it.
  if (item == items) return;
  input.menuItems = items;
  while (item != nullptr) {
    ContextMenuItem* next = item->next;
    delete item;
    item = next;
  }
}

void Player::FreeContextMenuItems() { SetContextMenuItems(nullptr); }

bool MenuCaptionToScriptString(Player& player, ScriptValue* out, const uint16_t* caption) {
  *out = ScriptValue::Undefined();
  if (caption == nullptr) return false;
  size_t n = 0;
  while (caption[n] != 0) ++n;
  auto* plain = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * (n + 1)));
  if (plain == nullptr) return false;
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    // The buffer is sized for the whole caption because dropping marks can only shorten it:
    // "&File" fills 4 of its 5 units.
    if (caption[i] != '&') plain[kept++] = caption[i];
  }
  plain[kept] = 0;
  ScriptString* text = NewStringFromWide(player, plain, player.GetCurrentVersion());
  MemFree(plain);
  if (text == nullptr) return false;
  out->SetString(text);
  return true;
}

void Player::FreeLinkMenuData() {
  MemFree(input.linkUrl);
  MemFree(input.linkTarget);
  // Cleared pointers let the next link menu call this again without a double free.
  input.linkUrl = nullptr;
  input.linkTarget = nullptr;
}

}  // namespace vxm
