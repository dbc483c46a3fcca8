// The player's own menus: finding, graying and checking items, the printed
// form, the layout of rows, and moving through a shown menu with Tab,
// arrows, Enter, Escape, mnemonics and the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/window/popup_menu.h"
#include "platform/window/popup_menu_layout.h"
#include "platform/window/popup_menu_navigation.h"
#include "platform/window/popup_menu_painter.h"

namespace vxm {
namespace {

// An '&' in a caption marks the next letter as the mnemonic and is not shown; "&&" stands for one
// real ampersand.
PopupMenuItem Item(uint32_t id, const char* caption, bool grayed = false) {
  PopupMenuItem item;
  item.id = id;
  item.caption = caption;
  item.grayed = grayed;
  return item;
}

PopupMenuItem Separator() {
  PopupMenuItem item;
  item.separator = true;
  return item;
}

// Zoom In, -, Quality > (High, Low), Play (grayed), -, About.
PopupMenu SampleMenu() {
  // The tests below address rows by position: 0 Zoom In, 1 separator, 2 Quality, 3 Play, 4
  // separator, 5 About. Inserting or moving a row here shifts the numbers they expect.
  PopupMenu menu;
  PopupMenuItem quality = Item(0, "&Quality");
  quality.submenu = {Item(20037, "&High"), Item(20035, "&Low")};
  menu.items = {Item(20042, "Zoom &In"), Separator(), quality, Item(20039, "&Play", true), Separator(),
                Item(20044, "&About")};
  return menu;
}

TEST(PopupMenu, ItemsAreFoundGrayedCheckedAndPrinted) {
  PopupMenu menu = SampleMenu();
  // Item 20035 sits inside the Quality submenu, so the lookup by command has to descend into
  // submenus.
  menu.Check(20035, true);
  // Play starts out grayed; enabling it removes the "(grayed)" mark from the printed form, while
  // Zoom In gains one on the next line.
  menu.Enable(20039, true);
  menu.Enable(20042, false);
  // Positions count top-level rows: the new item goes before Zoom In, and the separator then goes
  // at 1, between the two.
  menu.Insert(0, Item(20059, "Mine && yours"));
  menu.InsertSeparator(1);
  EXPECT_EQ(menu.Find(0), nullptr) << "separators and submenus have no command";
  ASSERT_NE(menu.Find(20035), nullptr);
  EXPECT_EQ(DescribeMenu(menu),
            "20059 Mine & yours\n-\n20042 Zoom In (grayed)\n-\nQuality >\n  20037 High\n  20035 Low (checked)\n"
            "20039 Play\n-\n20044 About\n");
  // Both ends of the range are included: 20039, 20042 and 20044 go, while 20035, 20037 and 20059
  // lie outside it. Separators are left where they were, even when two of them end up side by
  // side.
  menu.RemoveIds(20038, 20044);
  EXPECT_EQ(DescribeMenu(menu), "20059 Mine & yours\n-\n-\nQuality >\n  20037 High\n  20035 Low (checked)\n-\n");
}

TEST(PopupMenuLayout, RowsAndTheItemUnderAPoint) {
  const PopupMenu menu = SampleMenu();
  // A fixed ten pixels a character stands in for a font, so the expected sizes can be worked out
  // by hand.
  const PopupMenuLayout layout = LayOutMenu(menu.items, [](const std::string& text) { return int(text.size()) * 10; });
  ASSERT_EQ(layout.tops.size(), menu.items.size());
  EXPECT_EQ(layout.tops[0], kMenuBorder);
  EXPECT_EQ(layout.tops[1], kMenuBorder + kMenuItemHeight);
  EXPECT_EQ(layout.tops[2], kMenuBorder + kMenuItemHeight + kMenuSeparatorHeight);
  // Four item rows and two separators, with the border counted once at the top and once at the
  // bottom. The submenu's own rows add nothing to this level.
  EXPECT_EQ(layout.height, kMenuBorder * 2 + 4 * kMenuItemHeight + 2 * kMenuSeparatorHeight);
  // The longest captions have seven characters, 70 pixels here, which with the columns and borders
  // stays under the minimum.
  EXPECT_EQ(layout.width, kMenuMinWidth) << "short captions";
  EXPECT_EQ(layout.ItemAt(menu.items, 5, kMenuBorder), 0);
  EXPECT_EQ(layout.ItemAt(menu.items, 5, layout.tops[1] + 1), -1) << "a separator";
  EXPECT_EQ(layout.ItemAt(menu.items, 5, layout.tops[2] + 3), 2);
  // A point beside or below the menu hits no row, even when its other coordinate lies within one.
  EXPECT_EQ(layout.ItemAt(menu.items, -1, layout.tops[2] + 3), -1);
  EXPECT_EQ(layout.ItemAt(menu.items, 5, layout.height + 4), -1);
  const PopupMenuLayout wide = LayOutMenu(menu.items, [](const std::string& text) { return int(text.size()) * 40; });
  // The '&' is taken out before measuring: "Quality" counts as seven characters, 280 pixels, not
  // eight.
  EXPECT_EQ(wide.width, kMenuCheckColumn + 7 * 40 + kMenuArrowColumn + 2 * kMenuBorder) << "\"Quality\" is widest";
}

TEST(PopupMenuNavigation, TabAndArrowsSkipSeparatorsAndWrap) {
  const PopupMenu menu = SampleMenu();
  PopupMenuNavigation nav(menu);
  EXPECT_EQ(nav.highlight(), -1);
  const int keys[] = {kMenuKeyTab, kMenuKeyTab, kMenuKeyDown, kMenuKeyDown, kMenuKeyTab, kMenuKeyBackTab, kMenuKeyUp};
  // From -1 Tab lights row 0, then passes the separator at 1 to reach 2. Down lights 3 although
  // Play is grayed, and then skips 4 for 5. Tab wraps to 0, BackTab wraps back to 5, and Up skips
  // 4 to land on 3.
  const int expected[] = {0, 2, 3, 5, 0, 5, 3};
  for (size_t i = 0; i < std::size(keys); ++i) {
    nav.Key(keys[i]);
    EXPECT_EQ(nav.highlight(), expected[i]) << "key " << i;
  }
  // Enter on the grayed item chooses nothing.
  nav.Key(kMenuKeyEnter);
  EXPECT_FALSE(nav.done());
  // The refused Enter left the menu running on row 3, so Down passes the separator at 4 and lights
  // About at 5.
  nav.Key(kMenuKeyDown);
  nav.Key(kMenuKeyEnter);
  EXPECT_TRUE(nav.done());
  EXPECT_EQ(nav.chosen(), 20044u);
}

TEST(PopupMenuNavigation, SubmenusOpenAndCloseThenEscapeDismisses) {
  const PopupMenu menu = SampleMenu();
  PopupMenuNavigation nav(menu);
  nav.Key(kMenuKeyTab);
  nav.Key(kMenuKeyTab);  // Quality
  // Opening a submenu by key lights its first row at once, and the keys that follow move within
  // the submenu.
  nav.Key(kMenuKeyRight);
  ASSERT_TRUE(nav.submenuOpen());
  EXPECT_EQ(nav.subHighlight(), 0);
  nav.Key(kMenuKeyTab);
  EXPECT_EQ(nav.subHighlight(), 1);
  nav.Key(kMenuKeyEscape);
  EXPECT_FALSE(nav.submenuOpen()) << "Escape closes the submenu first";
  EXPECT_FALSE(nav.done());
  // Enter on a row with a submenu opens it and chooses nothing. The first row is lit afresh, so
  // one Down reaches Low.
  nav.Key(kMenuKeyEnter);  // opens it again
  ASSERT_TRUE(nav.submenuOpen());
  nav.Key(kMenuKeyDown);
  nav.Key(kMenuKeyEnter);
  EXPECT_TRUE(nav.done());
  EXPECT_EQ(nav.chosen(), 20035u);

  PopupMenuNavigation dismissed(menu);
  dismissed.Key(kMenuKeyDown);
  // With no submenu open Escape ends the menu. A chosen value of 0 is how a caller tells a
  // dismissal from a command.
  dismissed.Key(kMenuKeyEscape);
  EXPECT_TRUE(dismissed.done());
  EXPECT_EQ(dismissed.chosen(), 0u);
}

TEST(PopupMenuNavigation, MnemonicsAndTheMouse) {
  const PopupMenu menu = SampleMenu();
  PopupMenuNavigation byLetter(menu);
  // Letters match in either case, 'q' for "&Quality" and 'H' for "&High". Once the submenu is open
  // the letter is looked up there, and a match on a plain item chooses it immediately.
  byLetter.Character('q');
  ASSERT_TRUE(byLetter.submenuOpen());
  byLetter.Character('H');
  EXPECT_EQ(byLetter.chosen(), 20037u);
  PopupMenuNavigation grayedLetter(menu);
  grayedLetter.Character('p');
  EXPECT_FALSE(grayedLetter.done());

  PopupMenuNavigation mouse(menu);
  // The first argument is the level, 0 for the menu and 1 for its open submenu; the second is the
  // row in that level.
  mouse.Hover(0, 1);
  EXPECT_EQ(mouse.highlight(), -1) << "separators are not lit";
  mouse.Hover(0, 2);
  EXPECT_TRUE(mouse.submenuOpen()) << "hovering a submenu opens it";
  mouse.Hover(1, 1);
  EXPECT_EQ(mouse.subHighlight(), 1);
  mouse.Click(1, 1);
  EXPECT_EQ(mouse.chosen(), 20035u);
  PopupMenuNavigation outside(menu);
  // A click on a grayed row leaves the menu up, whereas a click outside both levels, given as -1,
  // dismisses it without a choice.
  outside.Click(0, 3);
  EXPECT_FALSE(outside.done()) << "a grayed item";
  outside.Click(-1, -1);
  EXPECT_TRUE(outside.done());
  EXPECT_EQ(outside.chosen(), 0u);
}


// The darkest grey level in a row band of a level's picture, between the
// check column and the arrow column (the caption's place).
int DarkestCaptionLevel(const PopupMenuPicture& p, int top, int height) {
  // Starts from white, so a band without any darker pixel returns 255. The level is the plain mean
  // of the three colour channels.
  int darkest = 255;
  for (int y = top; y < top + height; ++y) {
    for (int x = kMenuBorder + kMenuCheckColumn; x < p.width - kMenuArrowColumn; ++x) {
      const uint32_t v = p.pixels[size_t(y) * size_t(p.width) + size_t(x)];
      const int level = int((v >> 16 & 0xFF) + (v >> 8 & 0xFF) + (v & 0xFF)) / 3;
      if (level < darkest) darkest = level;
    }
  }
  return darkest;
}

TEST(PopupMenuPainter, BorderRowsChecksGrayedTextAndTheLitRow) {
  std::unique_ptr<DeviceFont> font = CreatePopupMenuFont();
  ASSERT_NE(font, nullptr) << "no sans-serif face installed";
  PopupMenu menu = SampleMenu();
  menu.Check(20042, true);
  const PopupMenuLayout layout = LayOutPopupMenu(menu.items, font.get());
  // The last argument is the lit row, here Quality; -1 further down lights none.
  const PopupMenuPicture lit = PaintPopupMenu(menu.items, layout, font.get(), 2);
  ASSERT_EQ(lit.width, layout.width);
  ASSERT_EQ(lit.height, layout.height);
  ASSERT_EQ(lit.pixels.size(), size_t(lit.width) * size_t(lit.height));
  auto at = [&](const PopupMenuPicture& p, int x, int y) { return p.pixels[size_t(y) * size_t(p.width) + size_t(x)]; };
  // The reference colours are read from the picture itself, so a change of palette does not break
  // the comparisons. The second point is the first pixel inside the border, in row 0, which is not
  // lit.
  const uint32_t border = at(lit, 0, 0), background = at(lit, kMenuBorder, kMenuBorder);
  EXPECT_EQ(at(lit, lit.width - 1, lit.height - 1), border);
  EXPECT_NE(border, background);
  // The separator's line across its row; the lit row in the highlight.
  const int separatorY = layout.tops[1] + layout.heights[1] / 2;
  EXPECT_NE(at(lit, lit.width / 2, separatorY), background);
  EXPECT_EQ(at(lit, lit.width / 2, separatorY - 1), background);
  const uint32_t highlight = at(lit, kMenuBorder, layout.tops[2] + 1);
  EXPECT_NE(highlight, background);
  // The opposite corner of the same row: the highlight fills the row's full height and the full
  // width between the borders.
  EXPECT_EQ(at(lit, lit.width - kMenuBorder - 1, layout.tops[2] + layout.heights[2] - 1), highlight);
  // Nothing lit: that row is the background again.
  const PopupMenuPicture plain = PaintPopupMenu(menu.items, layout, font.get(), -1);
  EXPECT_EQ(at(plain, kMenuBorder, layout.tops[2] + 1), background);
  // Captions: dark text, grayed text (Play) never dark.
  EXPECT_LT(DarkestCaptionLevel(plain, layout.tops[0], kMenuItemHeight), 0x40);
  // Grayed text has to stay within a band: no pixel darker than 0x90, yet at least one below 0xE0
  // so that the caption can still be read.
  EXPECT_GE(DarkestCaptionLevel(plain, layout.tops[3], kMenuItemHeight), 0x90);
  EXPECT_LT(DarkestCaptionLevel(plain, layout.tops[3], kMenuItemHeight), 0xE0) << "the grayed caption shows";
  // The check mark of Zoom In in its column; About has none.
  auto checkColumnDarkest = [&](int row) {
    int darkest = 255;
    for (int y = layout.tops[size_t(row)]; y < layout.tops[size_t(row)] + kMenuItemHeight; ++y) {
      for (int x = kMenuBorder; x < kMenuBorder + kMenuCheckColumn; ++x) {
        const uint32_t v = at(plain, x, y);
        darkest = std::min(darkest, int((v >> 16 & 0xFF) + (v >> 8 & 0xFF) + (v & 0xFF)) / 3);
      }
    }
    return darkest;
  };
  EXPECT_LT(checkColumnDarkest(0), 0x40);
  // Equality with the background's own level means that not one pixel of this column is darker
  // than the background.
  EXPECT_EQ(checkColumnDarkest(5), int((background >> 16 & 0xFF) + (background >> 8 & 0xFF) + (background & 0xFF)) / 3);
  // An empty layout paints nothing.
  EXPECT_TRUE(PaintPopupMenu({}, PopupMenuLayout{}, font.get(), -1).pixels.empty());
}

}  // namespace
}  // namespace vxm
