// Whether the session runs an input method, as the environment names it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/window/input_method.h"

namespace vxm {
namespace {

TEST(InputMethod, TheSessionsVariablesNameIt) {
  const char* const kVariables[] = {"XMODIFIERS", "GTK_IM_MODULE", "QT_IM_MODULE", "SDL_IM_MODULE"};
  std::string saved[4];
  bool had[4];
  // Each variable is remembered and cleared, so a row sees only what it sets itself. The flag in
  // had[] is needed because a variable set to "" and one that is absent both leave an empty string
  // in saved[].
  for (int i = 0; i < 4; ++i) {
    const char* v = getenv(kVariables[i]);
    had[i] = v != nullptr;
    saved[i] = v != nullptr ? v : "";
    unsetenv(kVariables[i]);
  }
  struct Case {
    const char* variable;
    const char* value;
    bool running;
  };
  const Case cases[] = {
      {nullptr, nullptr, false},
      {"XMODIFIERS", "@im=ibus", true},
      {"XMODIFIERS", "@im=none", false},
      {"XMODIFIERS", "@im=", false},
      {"GTK_IM_MODULE", "fcitx", true},
      {"GTK_IM_MODULE", "", false},
      {"QT_IM_MODULE", "none", false},
      {"SDL_IM_MODULE", "ibus", true},
  };
  // The null row sets nothing and so asks with all four variables absent.
  for (const Case& c : cases) {
    if (c.variable != nullptr) setenv(c.variable, c.value, 1);
    EXPECT_EQ(InputMethodRunning(), c.running) << (c.variable ? c.variable : "none") << "=" << (c.value ? c.value : "");
    if (c.variable != nullptr) unsetenv(c.variable);
  }
  // Variables that were absent need no step here, as the loops above already left them unset.
  for (int i = 0; i < 4; ++i) {
    if (had[i]) setenv(kVariables[i], saved[i].c_str(), 1);
  }
}

}  // namespace
}  // namespace vxm
