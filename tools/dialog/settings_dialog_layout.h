// Where the settings dialog's controls stand, in twips from its top-left
// corner (215 x 138 pixels), and the instance names its script uses.
#pragma once

#include <cstdint>

namespace vxm::tools::dialog {

constexpr int32_t kWidth = 215 * 20;
constexpr int32_t kHeight = 138 * 20;

// The two answer buttons ("leftButton", "rightButton") along the bottom.
constexpr int32_t kButtonWidth = 1700;
constexpr int32_t kButtonHeight = 440;
constexpr int32_t kButtonTop = kHeight - kButtonHeight - 200;
constexpr int32_t kButtonMargin = 300;

// The panels' tabs ("tab0" privacy, "tab1" storage, "tab2" microphone,
// "tab3" camera) below the title, and the bar under the chosen one ("tabMark").
constexpr int32_t kTabWidth = 1000;
constexpr int32_t kTabHeight = 300;
constexpr int32_t kTabTop = 500;
constexpr int32_t kTabLeft = 100;
constexpr int32_t kTabStep = 1040;
constexpr int32_t kTabCount = 4;

// Check boxes ("box0" .. "box4") with their labels to the right.
constexpr int32_t kBoxSize = 220;
constexpr int32_t kBoxWidth = 1900;  // box and label
constexpr int32_t kBoxCount = 5;

// Small square buttons of the device and volume rows.
constexpr int32_t kSmallSize = 280;

// The storage limit's slider ("slider", its thumb "thumb"): seven levels
// from "never" at the left to "unlimited" at the right.
constexpr int32_t kSliderLeft = 350;
constexpr int32_t kSliderStep = 600;
constexpr int32_t kSliderLevels = 7;
constexpr int32_t kSliderWidth = kSliderStep * (kSliderLevels - 1);
constexpr int32_t kSliderTop = 1560;
constexpr int32_t kSliderHeight = 300;
constexpr int32_t kThumbWidth = 160;

}  // namespace vxm::tools::dialog
