// Building the right-click menu: the built-in items by menu kind and movie
// state, the edit and link menus over text, and a movie's ContextMenu (its
// onSelect call, built-in switches and checked custom items).
#include <cstdio>
#include <cstring>

#include "core/script/conversions.h"
#include "core/base/cstring_utils.h"
#include "player/interpreter/action_interpreter.h"
#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "player/movie/character.h"
#include "player/input/context_menu.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/input/input_dispatch.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "player/input/text_field_input.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {
namespace {

// Assembles the menu for one right click or key press. BuildRightClickMenu resets the item table
// and the custom list, chooses between the text, link and movie menus, and for version 7 and up
// lets ApplyCustomMenu find the ContextMenu object that applies. BuildContextMenu runs that
// object's onSelect first and reads its members afterwards, so the handler can still change what
// appears. Accepted custom items are appended to input.menuItems, which is why the old list has to
// be emptied before a build starts.
constexpr int kSettingsPanelWidth = 215;
constexpr int kSettingsPanelHeight = 138;
constexpr const char* kForbiddenWords[] = {"Corvanta", "Vexil Player", "Settings"};

void Show(MenuItem* items, std::initializer_list<int> which, bool shown) {
  for (int i : which) items[i].shown = shown;
}

// The member as a script value (undefined when missing).
ScriptValue Member(Player& player, ScriptObject* object, const char* name) {
  ScriptValue v = ScriptValue::Undefined();
  // A null object reads as undefined too, so a caller needs no check of its own before asking for
  // a member.
  if (object == nullptr || GetMemberByCName(player, object, name, &v, 0, nullptr) == 0) return ScriptValue::Undefined();
  return v.LookThrough();
}

bool IsFunction(ScriptValue v) { return v.IsObject() && v.Object()->IsFunction(); }

// A boolean member; `fallback` when it is missing or not a boolean.
bool BoolMember(Player& player, ScriptObject* object, const char* name, bool fallback) {
  const ScriptValue v = Member(player, object, name);
  // Nothing is converted: a switch set to the number 0 keeps the fallback and does not turn the
  // item off.
  return v.TypeCode() == kTypeBool ? v.BoolValue() : fallback;
}

bool ContainsNoCase(const char* text, const char* word) {
  const size_t n = std::strlen(word);
  for (const char* p = text; *p != '\0'; ++p) {
    if (StrCompareNoCaseN(p, word, n) == 0) return true;
  }
  return false;
}

// The clip object of the first clip from `o` up whose script object has a menu.
ScriptObject* ClipWithMenu(Player& player, DisplayObject* o, ScriptValue* menu) {
  for (; o != nullptr; o = o->parent) {
    TimelineThread* t = o->timeline;
    // Objects without a timeline of their own, or with no script object yet, are passed over and
    // the search goes on with their parent.
    if (t == nullptr || t->displayObject != o || t->scriptObject == nullptr) continue;
    // The lookup runs under the clip's own security owner, and the scope ends before the next
    // parent is tried.
    SecurityScope scope(player, t->scriptObject->GetSecurityOwner());
    ScriptValue m = ScriptValue::Undefined();
    // Presence decides, not type: a "menu" member that holds no object still ends the search at
    // this clip.
    if (GetMemberByCName(player, t->scriptObject, "menu", &m, 0, nullptr) != 0) {
      *menu = m.LookThrough();
      return t->scriptObject;
    }
  }
  return nullptr;
}

}  // namespace

// Returns a new string that the caller must release with MemFree, or null when the caption is
// refused, empty after trimming, or memory runs out. `existing` is the list of items accepted so
// far.
char* Player::CheckMenuCaption(ScriptValue caption, const ContextMenuItem* existing, bool keepAmpersand) {
  char* text = caption.LookThrough().GetStringCopy(*this);
  if (text == nullptr) return nullptr;
  // Trim the controls, spaces and DEL at both ends.
  auto trimmed = [](unsigned char c) { return c <= 32 || c == 127; };
  char* start = text;
  while (*start != '\0' && trimmed(static_cast<unsigned char>(*start))) ++start;
  size_t n = std::strlen(start);
  while (n > 0 && trimmed(static_cast<unsigned char>(start[n - 1]))) --n;
  // At most 100 characters (UTF-8 continuation bytes do not count).
  size_t characters = 0, cut = 0;
  while (cut < n) {
    // Only a lead byte can stop the loop, so the cut falls between characters and never inside
    // one. With 150 two-byte characters, the 101st lead byte breaks out at cut = 200, which keeps
    // exactly 100.
    if ((static_cast<unsigned char>(start[cut]) & 0xC0) != 0x80 && ++characters > kMaxMenuCaptionUnits) break;
    ++cut;
  }
  char* shown = StrNDup(start, cut);
  MemFree(text);
  if (shown == nullptr || shown[0] == '\0') {
    MemFree(shown);
    return nullptr;
  }
  char* plain = StrDup(shown);
  if (plain == nullptr) {
    MemFree(shown);
    return nullptr;
  }
  // Removes the marks in place; w never gets ahead of r. "Zoom &In" becomes "Zoom In", so a mark
  // cannot carry a reserved caption past the checks below.
  char* w = plain;
  for (const char* r = plain; *r != '\0'; ++r) {
    if (*r != '&') *w++ = *r;
  }
  *w = '\0';
  bool refused = IsBuiltInMenuCaption(shown) || IsReservedMenuCaption(plain);
  for (const ContextMenuItem* item = existing; item != nullptr && !refused; item = item->next) {
    // The first item with a caption wins, and a later one that differs only in case is refused.
    refused = StrCompareNoCase(item->caption, shown) == 0;
  }
  // These words are refused anywhere in the caption, unlike the reserved captions, which match
  // from the start only: "My settings page" fails here.
  for (const char* word : kForbiddenWords) refused = refused || ContainsNoCase(plain, word);
  if (refused) {
    MemFree(shown);
    MemFree(plain);
    return nullptr;
  }
  if (keepAmpersand) {
    MemFree(shown);
    return plain;
  }
  MemFree(plain);
  return shown;
}

void Player::BuildContextMenu(ScriptObject* clicked, ScriptObject* menu, MenuItem* items, bool skipBuiltIns,
                              int kind, bool keepAmpersand) {
  if (menu == nullptr) return;
  const ScriptValue onSelect = Member(*this, menu, "onSelect");
  ScriptValue clickedValue = ScriptValue::Undefined();
  if (clicked != nullptr) clickedValue.SetObject(*this, clicked);
  if (IsFunction(onSelect)) {
    // The handler receives the clicked clip, or undefined when there is none, and then the menu
    // object. Its return value is not used.
    ScriptValue args[2] = {clickedValue, ScriptValue::Undefined()};
    args[1].SetObject(*this, menu);
    ScriptValue result;
    CallFunction(onSelect.Object(), nullptr, args, 2, &result);
  }
  if (!skipBuiltIns) {
    const ScriptValue builtIns = Member(*this, menu, "builtInItems");
    if (builtIns.IsObject()) {
      ScriptObject* b = builtIns.Object();
      // The current state is the fallback, so a switch the movie leaves out keeps what the menu
      // kind already decided.
      const bool zoom = BoolMember(*this, b, "zoom", items[kMenuZoomIn].shown);
      const bool quality = BoolMember(*this, b, "quality", items[kMenuHigh].shown);
      const bool print = BoolMember(*this, b, "print", items[kMenuPrint].shown);
      Show(items, {kMenuZoomIn, kMenuZoomOut, kMenu100, kMenuShowAll}, zoom);
      // A separator shows only when there is something on both sides of it. With zoom on and
      // quality off, this line would have nothing below it to divide.
      items[kMenuSep0].shown = zoom && quality;
      Show(items, {kMenuHigh, kMenuMed, kMenuLow}, quality);
      Show(items, {kMenuSep3a, kMenuPrint}, print);
      bool play = false, loop = false, rewind = false, forwardBack = false;
      // For a single-frame movie the playback items were hidden earlier and stay so. The four
      // flags then remain false, which keeps them out of the kMenuSep3 test below.
      if (kind == 3) {
        play = BoolMember(*this, b, "play", items[kMenuPlay].shown);
        loop = BoolMember(*this, b, "loop", items[kMenuLoop].shown);
        rewind = BoolMember(*this, b, "rewind", items[kMenuRewind].shown);
        forwardBack = BoolMember(*this, b, "forward_back", items[kMenuForward].shown);
        items[kMenuSep1].shown = (play || loop) && (zoom || quality);
        items[kMenuPlay].shown = play;
        items[kMenuLoop].shown = loop;
        // Each separator looks at all the groups above it. With zoom and quality off but play and
        // rewind on, kMenuSep1 is hidden because play comes first, while kMenuSep2 still divides
        // play from rewind.
        items[kMenuSep2].shown = (rewind || forwardBack) && (zoom || quality || play || loop);
        items[kMenuRewind].shown = rewind;
        Show(items, {kMenuForward, kMenuBack}, forwardBack);
      }
      items[kMenuSep3].shown = zoom || quality || play || loop || rewind || forwardBack;
    }
  }
  const ScriptValue custom = Member(*this, menu, "customItems");
  if (!custom.IsObject()) return;
  ScriptObject* list = custom.Object();
  const int32_t length = vxm::ValueToInt32(*this, Member(*this, list, "length"));
  // tail points at the link to fill, either the list head or the last item's next, so an empty
  // list needs no special case. Items already present count towards the limit.
  ContextMenuItem** tail = &input.menuItems;
  int added = 0;
  for (ContextMenuItem* i = input.menuItems; i != nullptr; i = i->next) {
    tail = &i->next;
    ++added;
  }
  // Only accepted items count: from 20 entries of which 5 are refused, the other 15 all get in. A
  // negative length adds nothing.
  for (int32_t i = 0; i < length && added < kMaxCustomMenuItems; ++i) {
    char index[16];
    std::snprintf(index, sizeof index, "%d", i);
    const ScriptValue element = Member(*this, list, index);
    if (!element.IsObject()) continue;
    ScriptObject* itemObject = element.Object();
    const ScriptValue caption = Member(*this, itemObject, "caption");
    if (!caption.IsStringOrName()) continue;
    // Each record is linked as soon as it is made, so this list also holds the earlier items of
    // the same menu and catches duplicates among them. Until a record takes the text over, every
    // way out of this pass has to free it.
    char* text = CheckMenuCaption(caption, input.menuItems, keepAmpersand);
    if (text == nullptr) continue;
    const ScriptValue handler = Member(*this, itemObject, "onSelect");
    if (!IsFunction(handler)) {
      MemFree(text);
      continue;
    }
    auto* record = new ContextMenuItem(collector());
    if (record == nullptr) {
      MemFree(text);
      return;
    }
    // From here the record's destructor frees the text.
    record->caption = text;
    record->onSelect = handler;
    record->item = element;
    record->clip = clickedValue;
    record->separatorBefore = BoolMember(*this, itemObject, "separatorBefore", false);
    record->enabled = BoolMember(*this, itemObject, "enabled", false);
    record->visible = BoolMember(*this, itemObject, "visible", true);
    *tail = record;
    tail = &record->next;
    ++added;
  }
}

// Gives 0 when level 0 is absent, failed to load or has no header yet, 1 when the movie turns its
// menu off, 2 for a movie of at most one frame and 3 for a longer one. The load test comes first,
// so a failed movie gives 0 whatever showMenu says.
int Player::MenuKind() {
  Sprite* level0 = levelZero();
  if (level0 == nullptr || level0->loadError != 0 || !level0->headerRead) return 0;
  if (!showMenu) return 1;
  return level0->movieFrameCount <= 1 ? 2 : 3;
}

// Returns 1 for the link menu and 0 for any other. `items` must have room for kMenuItemCount
// entries.
int Player::BuildRightClickMenu(bool fromKeyboard, int32_t x, int32_t y, MenuItem* items) {
  SetContextMenuItems(nullptr);  // the last menu's custom items go; this menu's are built below
  // Everything starts shown and enabled, and the steps below switch off what does not apply, so a
  // new built-in item appears in every menu kind unless it is hidden here.
  for (int i = 0; i < kMenuItemCount; ++i) items[i] = MenuItem{kMenuCaptions[i], true, true, 0};
  items[kMenuEditOn].shown = false;
  // A key press goes by the focused field, a click by what lies under the pointer.
  const bool textMenu = fromKeyboard ? input.textFocus != nullptr : input.overText != 0;
  if (textMenu) {
    items[kMenuEditOn].shown = true;
    if (!fromKeyboard && input.overText == 1) {
      // The link menu: its data is the URL and target of the link under the point.
      FreeLinkMenuData();
      const char* target = nullptr;
      if (const char* url = TextFieldLinkAt(TextFieldOf(input.objectUnderPointer), x, y, &target)) {
        // The link data outlives this call in input, so it is copied. When no link is found both
        // pointers stay null, yet the link menu is still reported.
        input.linkUrl = StrDup(url);
        if (target != nullptr) input.linkTarget = StrDup(target);
      }
      return 1;
    }
    // MenuKind is not asked over text; the fixed 3 gets past the kind test in ApplyCustomMenu.
    if (GetCurrentVersion() >= 7) ApplyCustomMenu(items, true, 3, fromKeyboard, x, y);
    return 0;
  }
  const int kind = MenuKind();
  if (kind == 0) {
    // The notice is shown greyed out. For kind 0 only it, kMenuSep5 and the last item remain.
    items[kMenuNotLoaded].enabled = false;
    Show(items, {kMenuSettings, kMenuSep3a}, false);
  } else {
    items[kMenuNotLoaded].shown = false;
  }
  if (kind <= 2) Show(items, {kMenuSep1, kMenuPlay, kMenuLoop, kMenuSep2, kMenuRewind, kMenuForward, kMenuBack}, false);
  if (kind <= 1) {
    Show(items, {kMenuZoomIn, kMenuZoomOut, kMenu100, kMenuShowAll, kMenuSep0, kMenuHigh, kMenuMed, kMenuLow,
                 kMenuSep3, kMenuPrint},
         false);
  }
  // Kind 1 is left with the settings item, kMenuSep3a and the last item, so a second separator
  // would follow the first directly.
  if (kind == 1) items[kMenuSep5].shown = false;
  SRect client;
  GetClientRect(&client);
  // The item is greyed out when the panel would not fit: a client area 214 wide disables it at any
  // height.
  items[kMenuSettings].enabled =
      client.Width() >= kSettingsPanelWidth && client.Height() >= kSettingsPanelHeight;
  Sprite* level0 = levelZero();
  // A movie can disable printing by carrying this frame label; a negative result means the label
  // is absent. level0 is tested again because kind 0 reaches this line too.
  items[kMenuPrint].enabled = level0 != nullptr && level0->headerRead && level0->loadError == 0 &&
                              level0->FindLabel("!#p", 0) < 0;
  if (GetCurrentVersion() >= 7) ApplyCustomMenu(items, false, kind, fromKeyboard, x, y);
  return 0;
}

void Player::ApplyCustomMenu(MenuItem* items, bool overText, int kind, bool fromKeyboard, int32_t x, int32_t y) {
  // Without a loaded movie, or with its menu turned off, custom items are never added.
  if (kind != 2 && kind != 3) return;
  DisplayObject* start = nullptr;
  if (fromKeyboard) {
    // From the keyboard without text, start stays null and level 0's menu is used.
    if (overText) start = input.textFocus;
  } else if (GetCurrentVersion() >= 8) {
    OnMouseMove(x, y, true);
    start = displayList().ObjectAtPoint(SPoint{x, y});
  } else {
    start = displayList().MouseTargetAtPoint(SPoint{x, y});
  }
  bool levelZeroMenu = start == nullptr;
  if (start != nullptr) {
    ScriptValue menu = ScriptValue::Undefined();
    ScriptObject* clip = ClipWithMenu(*this, start, &menu);
    if (clip != nullptr) {
      if (menu.IsObject()) BuildContextMenu(clip, menu.Object(), items, false, kind, false);
      // The nearest clip with a "menu" member settles the matter, so even a member that is not an
      // object keeps level 0's menu from being tried.
      return;
    }
    // When no clip up the chain has a menu, version 8 falls back to level 0 and version 7 adds
    // nothing. Version 7 uses level 0's menu only when nothing was hit at all.
    levelZeroMenu = GetCurrentVersion() >= 8;
  }
  if (!levelZeroMenu) return;
  Sprite* level0 = levelZero();
  if (level0 == nullptr || level0->scriptObject == nullptr) return;
  const ScriptValue menu = Member(*this, level0->scriptObject, "menu");
  if (menu.IsObject()) BuildContextMenu(level0->scriptObject, menu.Object(), items, false, kind, false);
}

}  // namespace vxm
