// The right-click menu: built-in items by menu kind and movie state, the
// reserved and checked captions of custom items, and a movie's ContextMenu
// object from version 7 (its built-in switches and at most 15 items).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "input_player_fixture.h"
#include "player/input/context_menu.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::PushItem;

struct ReservedCase {
  const char* caption;
  bool reserved;
};

class ReservedCaptions : public ::testing::TestWithParam<ReservedCase> {};

TEST_P(ReservedCaptions, AreLeadingPartsOfTheReservedOnesOrPrintAndSettingsWithADot) {
  EXPECT_EQ(IsReservedMenuCaption(GetParam().caption), GetParam().reserved) << GetParam().caption;
}

INSTANTIATE_TEST_SUITE_P(Table, ReservedCaptions,
                         ::testing::Values(ReservedCase{"Zoo", true}, ReservedCase{"zoom in", true},
                                           ReservedCase{"Zoom Inside", false}, ReservedCase{"Print.", true},
                                           ReservedCase{"Printer", false}, ReservedCase{"settings.more", true},
                                           ReservedCase{"C", true}, ReservedCase{"Open in new window", true},
                                           ReservedCase{"Hello", false}, ReservedCase{"Movie", true}));

class ContextMenuTest : public InputPlayerTest {
 protected:
  ScriptValue Text(const char* text) {
    ScriptValue v;
    v.SetStringCopy(*player_, text, 8);
    return v;
  }
  std::string Checked(const char* caption, bool keepAmpersand = false) {
    char* text = player_->CheckMenuCaption(Text(caption), player_->input.menuItems, keepAmpersand);
    std::string s = text != nullptr ? text : "(refused)";
    MemFree(text);
    return s;
  }
  // The captions of the shown items that are not separators.
  static std::vector<std::string> ShownItems(const MenuItem* items) {
    std::vector<std::string> out;
    for (int i = 0; i < kMenuItemCount; ++i)
      if (items[i].shown && std::string(items[i].caption).rfind("--", 0) != 0) out.push_back(items[i].caption);
    return out;
  }
  std::vector<std::string> CustomCaptions() {
    std::vector<std::string> out;
    for (ContextMenuItem* i = player_->input.menuItems; i != nullptr; i = i->next) out.push_back(i->caption);
    return out;
  }
  // Frame actions that set `menu` on the root to a ContextMenu-like object:
  // builtInItems {zoom: false, print: false} and `count` custom items
  // "Item 0".. each with an onSelect function, plus the extra captions.
  static tools::Bytes MenuScript(int count, const std::vector<std::string>& extra) {
    ActionAssembler a;
    a.Push(PushItem::String("menu"));
    a.Push(PushItem::String("builtInItems"));
    a.Push({PushItem::String("zoom"), PushItem::Boolean(false), PushItem::String("print"), PushItem::Boolean(false),
            PushItem::Integer(2)})
        .Op(0x43);
    a.Push(PushItem::String("customItems"));
    std::vector<std::string> captions;
    for (int i = 0; i < count; ++i) captions.push_back("Item " + std::to_string(i));
    captions.insert(captions.begin(), extra.begin(), extra.end());
    // Elements are pushed last first.
    for (auto c = captions.rbegin(); c != captions.rend(); ++c) {
      a.Push({PushItem::String("caption"), PushItem::String(*c), PushItem::String("onSelect")});
      a.BeginFunction("", {});
      a.EndFunction();
      a.Push(PushItem::Integer(2)).Op(0x43);
    }
    a.Push(PushItem::Integer(int32_t(captions.size()))).Op(0x42);
    a.Push(PushItem::Integer(2)).Op(0x43);
    a.Op(0x1D).Op(0x00);
    return a.Finish();
  }
  void PlayMenuMovie(int version, int frames, int count, const std::vector<std::string>& extra = {}) {
    tools::MovieBuilder b = Movie(version, frames);
    b.tags().Tag(tools::EncodeFrameActions(MenuScript(count, extra)));
    for (int i = 0; i < frames; ++i) b.tags().FrameEnd();
    Play(b.Build());
  }
  MenuItem items_[kMenuItemCount];
};

TEST_F(ContextMenuTest, CaptionsAreTrimmedCutAndChecked) {
  const std::string longCaption = "  " + std::string(120, 'x') + "  ";
  EXPECT_EQ(Checked("  Hello world \t"), "Hello world");
  EXPECT_EQ(Checked(longCaption.c_str()), std::string(100, 'x'));
  EXPECT_EQ(Checked("   "), "(refused)");
  EXPECT_EQ(Checked("Zoo"), "(refused)");
  EXPECT_EQ(Checked("&Save"), "(refused)") << "the & marks go before the reserved test";
  EXPECT_EQ(Checked("Print."), "(refused)");
  EXPECT_EQ(Checked("Printer"), "Printer");
  EXPECT_EQ(Checked("About corvanta things"), "(refused)");
  EXPECT_EQ(Checked("My settings page"), "(refused)");
  EXPECT_EQ(Checked("Buy &Now"), "Buy &Now");
  EXPECT_EQ(Checked("Buy &Now", true), "Buy Now");
}

TEST_F(ContextMenuTest, WithoutAMovieOnlyTheDisabledNotLoadedItemAndAboutShow) {
  player_->BuildRightClickMenu(false, 10, 10, items_);
  EXPECT_EQ(ShownItems(items_), (std::vector<std::string>{"Movie Not Loaded...", "About Corvanta Vexil Player 8..."}));
  EXPECT_FALSE(items_[kMenuNotLoaded].enabled);
}

TEST_F(ContextMenuTest, ShowMenuOffLeavesSettingsAndAbout) {
  tools::MovieBuilder b = Movie(8, 10);
  for (int i = 0; i < 10; ++i) b.tags().FrameEnd();
  Play(b.Build());
  player_->showMenu = false;
  player_->BuildRightClickMenu(false, 10, 10, items_);
  EXPECT_EQ(ShownItems(items_), (std::vector<std::string>{"Settings...", "About Corvanta Vexil Player 8..."}));
  EXPECT_FALSE(items_[kMenuSettings].enabled) << "a 100x100 window cannot hold the settings panel";
}

TEST_F(ContextMenuTest, PlaybackItemsShowOnlyForMoviesOfSeveralFramesAndPrintFollowsTheLabel) {
  struct Case {
    int frames;
    bool noPrintLabel;
    bool play;
    bool printEnabled;
  } cases[] = {{1, false, false, true}, {3, false, true, true}, {3, true, true, false}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    player_->view = SRect{0, 300, 0, 200};
    tools::MovieBuilder b = Movie(8, c.frames);
    if (c.noPrintLabel) b.tags().Tag(tools::EncodeFrameLabel("!#p"));
    for (int i = 0; i < c.frames; ++i) b.tags().FrameEnd();
    Play(b.Build());
    player_->BuildRightClickMenu(false, 10, 10, items_);
    EXPECT_EQ(items_[kMenuPlay].shown, c.play) << c.frames;
    EXPECT_EQ(items_[kMenuRewind].shown, c.play);
    EXPECT_TRUE(items_[kMenuZoomIn].shown);
    EXPECT_TRUE(items_[kMenuPrint].shown);
    EXPECT_EQ(items_[kMenuPrint].enabled, c.printEnabled);
    EXPECT_TRUE(items_[kMenuSettings].enabled) << "300x200 holds the settings panel";
  }
}

TEST_F(ContextMenuTest, AMovieMenuSwitchesBuiltInsAndAddsAtMostFifteenCheckedItems) {
  PlayMenuMovie(8, 3, 16, {"Zoom", "  Extra  "});
  player_->BuildRightClickMenu(false, 10, 10, items_);
  EXPECT_FALSE(items_[kMenuZoomIn].shown);
  EXPECT_FALSE(items_[kMenuShowAll].shown);
  EXPECT_FALSE(items_[kMenuSep0].shown) << "zoom is off";
  EXPECT_TRUE(items_[kMenuHigh].shown) << "quality is not switched";
  EXPECT_FALSE(items_[kMenuPrint].shown);
  std::vector<std::string> expected{"Extra"};
  for (int i = 0; i < 14; ++i) expected.push_back("Item " + std::to_string(i));
  EXPECT_EQ(CustomCaptions(), expected) << "the reserved caption is dropped; 15 at most";
  ASSERT_NE(player_->input.menuItems, nullptr);
  EXPECT_FALSE(player_->input.menuItems->enabled) << "enabled defaults to false";
  EXPECT_TRUE(player_->input.menuItems->visible);
  player_->FreeContextMenuItems();
  EXPECT_EQ(player_->input.menuItems, nullptr);
}

TEST_F(ContextMenuTest, ABelowVersion7MovieGetsThePlainBuiltInMenu) {
  PlayMenuMovie(6, 3, 2);
  player_->BuildRightClickMenu(false, 10, 10, items_);
  EXPECT_TRUE(items_[kMenuZoomIn].shown);
  EXPECT_EQ(player_->input.menuItems, nullptr);
}

}  // namespace
}  // namespace vxm::test
