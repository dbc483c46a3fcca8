/*
 * Builds the popup for a right click and runs the command picked from it. BuildRightClickPopup
 * chooses a base menu, fits the player menu to the items the player reports, puts the movie's own
 * items on top and applies the command states last. RunPlayerMenuCommand later receives the chosen
 * id and hands custom ids to SelectCustomMenuItem. Both custom-item functions walk the list at
 * player.input.menuItems with the same counting, so that list must stay unchanged between building
 * the menu and the selection, which then frees it.
 */
#include "host/win/dialogs/context_menus.h"

#include <string>

#include "core/base/utf8.h"
#include "core/memory/mem_alloc.h"
#include "host/win/desktop/clipboard.h"
#include "host/win/desktop/key_event.h"
#include "host/win/dialogs/menu_captions.h"
#include "host/win/dialogs/menu_ids.h"
#include "player/input/context_menu.h"
#include "player/input/menu_command_states.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "server/settings/storage_services.h"

namespace vxm {
namespace {

// The item of "Movie Not Loaded...", which runs no command.
constexpr uint32_t kMenuIdNotLoaded = 20199;
// The factors run against the magnification: zooming in passes the one below 1, zooming out the
// one above it. In 16.16 the value 0x10000 is 1.0.
constexpr int32_t kZoomInFactor = 0x8000;    // 0.5 in 16.16
constexpr int32_t kZoomOutFactor = 0x20000;  // 2.0

// The converted buffer belongs to this function: its text is copied into the string before
// MemFree. A failed conversion gives an empty caption.
std::string Utf8Of(const char16_t* caption) {
  char* text = Utf16ToUtf8(reinterpret_cast<const uint16_t*>(caption), false);
  std::string out = text != nullptr ? text : "";
  MemFree(text);
  return out;
}

PopupMenuItem Command(uint32_t id, const char16_t* caption) {
  PopupMenuItem item;
  item.id = id;
  item.caption = Utf8Of(caption);
  return item;
}

PopupMenuItem Separator() {
  PopupMenuItem item;
  item.separator = true;
  return item;
}

// The player menu's captions by their place in kPlayerMenuCaptions.
enum PlayerCaption : int {
  // Each value is an index into kPlayerMenuCaptions, so the order must match that array:
  // kCaptionPlay is 8, and entry 8 there is "&Play". Adding or moving a caption means changing
  // both.
  kCaptionZoomIn, kCaptionZoomOut, kCaption100, kCaptionShowAll, kCaptionQuality, kCaptionHigh, kCaptionMedium,
  kCaptionLow, kCaptionPlay, kCaptionLoop, kCaptionRewind, kCaptionForward, kCaptionBack, kCaptionNotLoaded,
  kCaptionSettings, kCaptionPrint, kCaptionAbout,
};

const char16_t* PlayerCaptionText(int which) { return kPlayerMenuCaptions[which]; }

// The special key of an edit command, 0 for the others.
uint32_t EditCommandKey(uint32_t id) {
  // 0 doubles as "not an edit command", which RunPlayerMenuCommand tests before its own switch.
  switch (id) {
    case kMenuIdDelete: return kKeyClear;
    case kMenuIdCut: return kKeyCut;
    case kMenuIdCopy: return kKeyCopy;
    case kMenuIdPaste: return kKeyPaste;
    case kMenuIdSelectAll: return kKeySelectAll;
    default: return 0;
  }
}

}  // namespace

// The order of the entries, separators included, is a contract with BuildRightClickPopup, which
// pairs them by position with the player's items from entry 1 on. Zoom In is entry 1, the first
// separator 5, the quality submenu 6 to 8, and Play 10.
PopupMenu PlayerMenu() {
  PopupMenu menu;
  auto add = [&](uint32_t id, int caption) { menu.items.push_back(Command(id, PlayerCaptionText(caption))); };
  add(kMenuIdZoomIn, kCaptionZoomIn);
  add(kMenuIdZoomOut, kCaptionZoomOut);
  add(kMenuIdActualSize, kCaption100);
  add(kMenuIdShowAll, kCaptionShowAll);
  menu.items.push_back(Separator());
  // The submenu's opener has id 0 because it runs no command itself.
  PopupMenuItem quality = Command(0, PlayerCaptionText(kCaptionQuality));
  quality.submenu = {Command(kMenuIdQualityHigh, PlayerCaptionText(kCaptionHigh)),
                     Command(kMenuIdQualityMedium, PlayerCaptionText(kCaptionMedium)),
                     Command(kMenuIdQualityLow, PlayerCaptionText(kCaptionLow))};
  menu.items.push_back(quality);
  menu.items.push_back(Separator());
  add(kMenuIdPlay, kCaptionPlay);
  add(kMenuIdLoop, kCaptionLoop);
  menu.items.push_back(Separator());
  add(kMenuIdRewind, kCaptionRewind);
  add(kMenuIdForward, kCaptionForward);
  add(kMenuIdBack, kCaptionBack);
  add(kMenuIdNotLoaded, kCaptionNotLoaded);
  menu.items.push_back(Separator());
  add(kMenuIdSettings, kCaptionSettings);
  menu.items.push_back(Separator());
  add(kMenuIdPrint, kCaptionPrint);
  menu.items.push_back(Separator());
  add(kMenuIdAboutPlayer, kCaptionAbout);
  return menu;
}

PopupMenu EditMenu() {
  // Runs parallel to kEditMenuCaptions: the id and the caption at one index make one item.
  static constexpr uint32_t kIds[] = {kMenuIdCut, kMenuIdCopy, kMenuIdPaste, kMenuIdDelete, kMenuIdSelectAll};
  PopupMenu menu;
  for (int i = 0; i < 5; ++i) {
    // Sets Select All, the last item, apart from the four before it.
    if (i == 4) menu.items.push_back(Separator());
    menu.items.push_back(Command(kIds[i], kEditMenuCaptions[i]));
  }
  return menu;
}

PopupMenu LinkMenu() {
  PopupMenu menu;
  menu.items.push_back(Command(kMenuIdOpenLink, u"&Open"));
  menu.items.push_back(Command(kMenuIdCopyLink, u"&Copy link"));
  return menu;
}

// p is the insert position, and also the number that goes into the id. Hidden items and those
// without a caption take no position. SelectCustomMenuItem repeats this counting, so the two must
// change together.
void InsertCustomMenuItems(PopupMenu* menu, const ContextMenuItem* first) {
  size_t p = 0;
  for (const ContextMenuItem* item = first; item != nullptr; item = item->next) {
    if (!item->visible || item->caption == nullptr || item->caption[0] == '\0') continue;
    PopupMenuItem entry;
    entry.id = kMenuIdFirstCustom + uint32_t(p);
    entry.caption = item->caption;
    entry.grayed = !item->enabled;
    menu->Insert(p, entry);
    // The separator goes in at the item's own position and pushes the item down, but the id keeps
    // the number from before. With items A, B (separator before) and C, the ids are 20059, 20060
    // and 20062, while B stands at position 2. The topmost item gets no separator.
    if (item->separatorBefore && p > 0) menu->InsertSeparator(p++);
    ++p;
  }
  // Divides the custom items from the host's menu, and is left out when no custom item was
  // inserted.
  if (p > 0) menu->InsertSeparator(p);
}

// The same list runs for whichever menu was built, so many of its ids have no item in the menu at
// hand. The two flags choose which half of a state is applied: the quality items are only checked,
// the edit items only enabled or grayed.
void UpdateMenuStates(PopupMenu* menu, const MenuCommandStates& states) {
  auto apply = [&](uint32_t id, int command, bool enable, bool check) {
    const MenuCommandStates::State& s = states.commands[command];
    if (enable) menu->Enable(id, s.enabled != 0);
    if (check) menu->Check(id, s.checked != 0);
  };
  apply(kMenuIdCut, kCommandCut, true, false);
  apply(kMenuIdCopy, kCommandCopy, true, false);
  apply(kMenuIdDelete, kCommandDelete, true, false);
  apply(kMenuIdPaste, kCommandPaste, true, false);
  apply(kMenuIdSelectAll, kCommandSelectAll, true, false);
  apply(kMenuIdQualityHigh, kCommandQualityHigh, false, true);
  apply(kMenuIdQualityMedium, kCommandQualityMedium, false, true);
  apply(kMenuIdQualityLow, kCommandQualityLow, false, true);
  apply(kMenuIdZoomOut, kCommandZoomOut, true, false);
  apply(kMenuIdZoomInCentre, kCommandZoomIn, true, false);
  apply(kMenuIdActualSize, kCommandActualSize, true, true);
  apply(kMenuIdShowAll, kCommandShowAll, true, true);
  apply(kMenuIdPlay, kCommandPlay, true, true);
  apply(kMenuIdLoop, kCommandLoop, true, true);
  apply(kMenuIdRewind, kCommandRewind, true, false);
  apply(kMenuIdForward, kCommandForward, true, false);
  apply(kMenuIdBack, kCommandBack, true, false);
  apply(kMenuIdPrint, kCommandPrint, true, false);
}

// The player must build its items first, since they decide which base menu is used. The command
// states come last, so for the ids they cover they replace what the positional pass set.
bool BuildRightClickPopup(Player& player, int32_t x, int32_t y, PopupMenu* out) {
  player.ShowMouseCursor(true);
  player.FocusTextFieldAt(x, y);
  MenuItem items[kMenuItemCount];
  const int kind = player.BuildRightClickMenu(false, x, y, items);
  // This one item decides between the menus: when it is shown, kind 1 means the link menu and any
  // other kind the edit menu; otherwise the player menu is used.
  if (items[kMenuEditOn].shown) {
    *out = kind == 1 ? LinkMenu() : EditMenu();
  } else {
    *out = PlayerMenu();
    // The entries after the first stand for the menu's positions; the
    // quality submenu stands for the three quality entries.
    size_t position = 0;
    for (int entry = 1; entry < kMenuItemCount; ++entry) {
      if (position >= out->items.size()) break;
      PopupMenuItem& item = out->items[position];
      if (!items[entry].shown) {
        const bool submenu = item.IsSubmenu();
        // Erasing moves the next menu item to this position, so position stays while entry goes
        // on. If entry 1 is hidden, Zoom In goes and entry 2 meets Zoom Out at position 0.
        out->items.erase(out->items.begin() + long(position));
        // The submenu stands for three entries: two are skipped here and the third by the loop's
        // own step.
        if (submenu) entry += 2;
        continue;
      }
      if (item.IsSubmenu()) {
        out->Check(kMenuIdQualityHigh, items[kMenuHigh].extra != 0);
        out->Check(kMenuIdQualityMedium, items[kMenuMed].extra != 0);
        out->Check(kMenuIdQualityLow, items[kMenuLow].extra != 0);
        entry += 2;
      } else if (!item.separator) {
        item.grayed = !items[entry].enabled;
        item.checked = items[entry].extra != 0;
      }
      ++position;
    }
  }
  // Must follow the pairing above, since items added on top would shift the positions it relies
  // on.
  InsertCustomMenuItems(out, player.input.menuItems);
  MenuCommandStates states;
  player.GetMenuCommandStates(&states);
  UpdateMenuStates(out, states);
  return !out->items.empty();
}

// Compares n before counting an item's separator, as the ids were given out. For A, B (separator
// before) and C, the matching values are 0, 1 and 3; 2 finds nothing and returns false, and the
// list is then kept.
bool SelectCustomMenuItem(Player& player, int n) {
  int position = 0;
  ContextMenuItem* chosen = nullptr;
  for (ContextMenuItem* item = player.input.menuItems; item != nullptr; item = item->next) {
    if (!item->visible || item->caption == nullptr || item->caption[0] == '\0') continue;
    if (position == n) {
      chosen = item;
      break;
    }
    if (item->separatorBefore && position > 0) ++position;
    ++position;
  }
  if (chosen == nullptr) return false;
  if (chosen->onSelect.IsObject()) {
    // The handler gets the clip first and the menu item second.
    ScriptValue args[2] = {chosen->clip, chosen->item};
    ScriptValue result;
    player.CallFunction(chosen->onSelect.Object(), nullptr, args, 2, &result);
    player.RunPendingActions();
  }
  // Comes after the call and the queued actions because chosen points into this list. It also runs
  // when the item has no handler.
  player.FreeContextMenuItems();
  return true;
}

// Edit commands are turned into key events and leave early, before the switch. Commands that need
// the root sprite do nothing without one but still count as used up.
bool RunPlayerMenuCommand(Player& player, uint32_t id, SPoint rightClick, MenuCommandHost* host) {
  Sprite* root = player.levelZero();
  if (const uint32_t key = EditCommandKey(id); key != 0) {
    KeyEvent event = KeyEvent::Make(key, true);
    event.keyDown = 1;
    player.OnKeyChar(event, nullptr);
    return false;
  }
  switch (id) {
    case kMenuIdRewind:
      player.GotoRootFrame(0);
      return true;
    case kMenuIdZoomOut:
      player.ZoomByFactor(kZoomOutFactor, nullptr);
      return true;
    case kMenuIdZoomInCentre:
      player.ZoomByFactor(kZoomInFactor, nullptr);
      return true;
    case kMenuIdZoomIn:
      // Unlike the centre variant, this passes the clicked point along.
      player.ZoomByFactor(kZoomInFactor, &rightClick);
      return true;
    case kMenuIdShowAll:
      // Scale mode and zoom rectangle are reset before RecalcView, so that the view is worked out
      // from the new values.
      if (player.scaleMode == 3) player.scaleMode = 0;
      player.zoomRect = SRect{};
      player.RecalcView(2);
      return true;
    case kMenuIdQualityLow:
    case kMenuIdQualityMedium:
    case kMenuIdQualityHigh:
      // Relies on the three ids being consecutive: low gives 0, medium 1, high 2.
      player.SetQuality(int32_t(id - kMenuIdQualityLow));
      return true;
    case kMenuIdPlay:
      if (root != nullptr) {
        // One command serves both ways: it starts a stopped root and stops a playing one.
        if ((root->flags & kTlPlaying) == 0) {
          root->Play(true);
        } else {
          root->StopPlaying();
        }
      }
      return true;
    case kMenuIdForward:
      if (root != nullptr) player.GotoRootFrame(root->currentFrame + 1);
      return true;
    case kMenuIdBack:
      if (root != nullptr) player.GotoRootFrame(root->currentFrame - 1);
      return true;
    case kMenuIdLoop:
      if (root != nullptr) root->flags ^= kTlLoop;
      return true;
    case kMenuIdAboutPlayer:
      if (host != nullptr) host->ShowAbout();
      return true;
    case kMenuIdActualSize:
      player.ShowActualSize();
      return true;
    case kMenuIdPrint:
      player.PrintFrames(nullptr, 2);
      return true;
    case kMenuIdSettings:
      if (StorageServices* services = StorageServices::Of(player)) services->settings.OpenSettings(-1);
      return true;
    case kMenuIdOpenLink:
      if (player.input.linkUrl != nullptr) player.OpenUrlInWindow(player.input.linkUrl, "_blank", true);
      return false;
    case kMenuIdCopyLink:
      if (player.input.linkUrl != nullptr) ClipboardSetText(player.input.linkUrl, player.GetCurrentVersion());
      return false;
    default:
      // Turns the id back into the number InsertCustomMenuItems gave it: 20062 becomes 3. The
      // result is ignored, so the command goes on to the frame window either way.
      if (id >= kMenuIdFirstCustom && id <= kMenuIdLastCustom) SelectCustomMenuItem(player, int(id - kMenuIdFirstCustom));
      return false;
  }
}

}  // namespace vxm
