// ProductDownload: one download of a companion program of the maker, from a
// successful System.Product download call until the settings panel ends it.
// The panel (in its product mode) asks for the description, starts the load,
// polls its progress and asks for the install; the listener object hears the
// end as an onStatus event ("Download.Complete", "Download.Cancelled",
// "Download.Failed"). The player has at most one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/script/script_value.h"
#include "player/loading/url_stream.h"
#include "server/settings/product_panel.h"

namespace vxm {

class GcRoot;
class Player;

// The maker's download site; its domain is the only one a configured base
// URL may name.
extern const char kProductDownloadHost[];
extern const char kProductDownloadUrl[];

// 1 to 31 characters, each a digit or an ASCII letter.
bool IsValidProductName(const std::string& name);
// "<root>/<download host>/bin/<name>/<name>" with the name in lower case;
// empty for an invalid name or without a root.
std::string GetProductInstallPath(const std::string& root, const std::string& name);

class ProductDownload : public UrlStreamClient, public ProductPanel {
 public:
  explicit ProductDownload(Player& player);
  ~ProductDownload() override;
  ProductDownload(const ProductDownload&) = delete;
  ProductDownload& operator=(const ProductDownload&) = delete;

  // listener, name [, param]: keeps them and asks for the panel; false when
  // an argument is wrong or the panel cannot be opened.
  bool Start(const ScriptValue* argv, int32_t argc);
  std::string BuildDownloadUrl() const;
  // The panel's calls (message 0 describe, 1 the rest); 1 when the download
  // is over (the caller then deletes it).
  int HandlePanelCall(int32_t message, ScriptValue* value) override;

  const std::string& name() const { return name_; }
  int32_t received() const { return received_; }
  int32_t expected() const { return expected_; }

  // UrlStreamClient
  bool CheckStreamOpen(UrlStream& stream) override;
  void DeliverStreamData(UrlStream& stream, const uint8_t* data, int32_t count) override;
  void SetStreamLength(UrlStream& stream, int32_t total) override;
  void CompleteStream(UrlStream& stream) override;
  void FailStream(UrlStream& stream) override;
  void ResolveTargetSprite(UrlStream& stream) override { stream.SetTargetSprite(this); }

 protected:
  // Where the program goes, and its installation (a status of product_install.h).
  virtual std::string GetInstallPath() const;
  virtual int Install();

 private:
  void SendStatus(int32_t level, const char* code);
  void StartLoad();
  void StopLoad();
  void FailLoad();
  std::string InstallRoot() const;

  Player& player_;
  ScriptValue listener_ = ScriptValue::Undefined();
  GcRoot* listenerRoot_ = nullptr;
  std::string name_;
  std::string param_;
  int32_t received_ = 0;
  int32_t expected_ = 0;
  bool hasData_ = false;
  std::vector<uint8_t> data_;
  std::vector<uint8_t> incoming_;
  uint32_t streamId_ = 0;
};

}  // namespace vxm
