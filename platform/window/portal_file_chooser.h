// The desktop portal's file chooser: the open, save and folder dialogs of
// the desktop asked over the session bus (org.freedesktop.portal.FileChooser),
// which also reach the user from inside a sandbox. The answer comes as a
// signal from the portal, which alone may send it; a portal that goes away
// before it answers counts as a cancel.
#pragma once

#include <string>
#include <vector>

#include "platform/window/file_chooser.h"

namespace vxm {

enum class PortalChoice {
  kChosen,      // the paths of the chosen files
  kCancelled,   // the user cancelled, or the portal failed or went away
  kUnavailable  // no session bus, no portal, or one too old for the request
};

// Shows the portal's dialog for the request and waits for the answer.
PortalChoice RunPortalFileChooser(const FileChooserRequest& request, std::vector<std::string>* paths);

}  // namespace vxm
