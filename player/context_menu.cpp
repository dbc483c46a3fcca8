// The custom items of the open right-click menu and the captions a movie
// may not use.
#include "player/context_menu.h"

#include <cstring>

#include "core/cstring_utils.h"
#include "core/mem_alloc.h"
#include "player/player.h"

namespace vxm {
namespace {

constexpr const char* kReservedCaptions[] = {
    "Save", "Zoom In", "Zoom Out", "100%", "Show All", "Quality", "Play", "Loop", "Rewind", "Forward", "Back",
    "Movie not loaded", "Settings", "About", "Print", "Show Redraw Regions", "Debugger", "Undo", "Cut", "Copy",
    "Paste", "Delete", "Select All", "Open", "Open in new window", "Copy link",
};

}  // namespace

// Indexed by menu item number, so the order must match the numbering. An entry too many does not
// compile, while one too few leaves a null caption at the end.
const char* const kMenuCaptions[kMenuItemCount] = {
    "--edit on--", "Zoom In", "Zoom Out", "100%", "Show All", "--sep0--", "High", "Med", "Low", "--sep1--",
    "Play", "Loop", "--sep2--", "Rewind", "Forward", "Back", "Movie Not Loaded...", "--sep3--", "Settings...",
    "--sep3a--", "Print", "--sep5--", "About Corvanta Vexil Player 8...",
};

ContextMenuItem::~ContextMenuItem() {
  MemFree(caption);
  MemFree(secondText);
}

bool IsReservedMenuCaption(const char* caption) {
  if (caption == nullptr) return false;
  const size_t n = std::strlen(caption);
  for (const char* reserved : kReservedCaptions) {
    // A caption is reserved when it begins a listed one, not the reverse: "Sav" and "Open in" are
    // refused, "Save as" is not.
    if (n <= std::strlen(reserved) && StrCompareNoCaseN(caption, reserved, n) == 0) return true;
  }
  // Catches the forms with dots, which are longer than the listed words and so pass the loop
  // above: "Print..." is refused, "Printer" is not.
  for (const char* word : {"Print", "Settings"}) {
    const char* rest = StartsWithNoCase(caption, word);
    if (rest != nullptr && *rest == '.') return true;
  }
  return false;
}

void Player::FreeContextMenuItems() {
  ContextMenuItem* item = input.menuItems;
  // Detached before the deletes, so input does not point at freed items.
  input.menuItems = nullptr;
  while (item != nullptr) {
    ContextMenuItem* next = item->next;
    delete item;
    item = next;
  }
}

void Player::FreeLinkMenuData() {
  MemFree(input.linkUrl);
  MemFree(input.linkTarget);
  // Cleared so that a second call does not free the same strings again.
  input.linkUrl = nullptr;
  input.linkTarget = nullptr;
}

}  // namespace vxm
