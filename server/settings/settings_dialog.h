// The settings dialog on screen: the built-in dialog movie in a hidden top
// level, centred in the window at its own size whatever the movie's
// scaling, given the question as "inputState" and answering through its
// "AlertResponse" function.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

class Player;
class ScriptObject;
class Sprite;

extern const uint8_t kSettingsDialogMovie[];
extern const size_t kSettingsDialogMovieSize;

constexpr int32_t kSettingsDialogLevel = 2130706430;
constexpr int32_t kSettingsDialogWidth = 215;
constexpr int32_t kSettingsDialogHeight = 138;

// The dialog's top-left corner in window pixels; false when the window is
// too small for it.
bool SettingsDialogOrigin(Player& player, int32_t* x, int32_t* y);
// Loads the dialog for a question (the input object is kept on its clip);
// null when it cannot be shown.
Sprite* ShowSettingsDialog(Player& player, ScriptObject* inputState);
// Places the dialog's clip (when it is shown).
void LayoutSettingsDialog(Player& player);
void CloseSettingsDialog(Player& player);

}  // namespace vxm
