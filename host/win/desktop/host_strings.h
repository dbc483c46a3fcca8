// The host's string resources by id (UTF-8): window title, questions,
// dialog captions and file-type descriptions.
#pragma once

namespace vxm {

enum HostStringId : int {
  kStringWindowTitle = 2,
  kStringChooseFile = 168,
  kStringAboutTitle = 401,
  kStringAboutText = 402,
  kStringChooseFiles = 169,
  kStringSaveDownload = 170,
  kStringWarningTitle = 9101,
  kStringWarningText = 9102,
  kStringWarningSettings = 9103,
  kStringChooseMovie = 9105,
  kStringMovieFiles = 9106,
  kStringProgramFiles = 9107,
  kStringAllFiles = 9108,
  kStringSaveProjector = 9109,
  kStringChooseFolder = 9110,
};

// The text of a string resource; null when there is none.
const char* HostString(int id);

}  // namespace vxm
