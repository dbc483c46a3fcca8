// The settings dialog's frame script, as assembly text: it picks the
// texts of the system's language, shows the question of its "inputState"
// (or the settings panels), writes the user's choices into the settings
// objects itself and tells the player what changed through "AlertResponse".
#pragma once

#include <string>

namespace vxm::tools::dialog {

std::string SettingsDialogScript();

// The actions of the controls: the answer buttons ("left", "right", or
// "escape" for the right one's key), a
// tab, a check box, the device and volume steps, and the slider.
std::string AnswerButtonActions(const char* which);
std::string TabActions(int panel);
std::string BoxActions(int box);
std::string StepActions(const char* function, int delta);
std::string SliderActions();  // a press on the storage limit's track

}  // namespace vxm::tools::dialog
