// The file-reference dialogs and transfers of one player, served once per
// frame by the frame driver; the natives that make them install it.
#pragma once

namespace vxm {

class FileJobService {
 public:
  virtual ~FileJobService() = default;
  // Takes dialog results, fires their events and polls the transfers.
  virtual void Service() = 0;
};

}  // namespace vxm
