// SettingsManager: what the player asks of the user's settings (storage
// limits, trusted paths, the standing cross-domain answer) and the queue of
// questions to the user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/script/script_value.h"
#include "server/settings/settings_store.h"

namespace vxm {

class ScriptObject;
class StorageServices;
struct SecurityContext;
struct SecurityDomain;

// A question waiting for the user.
struct SettingsRequest {
  enum Kind : int { kPanel = 0, kStorage = 1, kPrivacy = 2, kProductPanel = 3, kCrossDomain = 5 };
  enum State : int { kWaiting = 0, kShown = 1, kAnswered = 2, kInterrupted = 3 };
  int kind = kPanel;
  int state = kWaiting;
  SecurityContext* context = nullptr;
  int32_t panel = -1;
  int64_t serial = -1;  // kStorage: the shared object that waits
  uint32_t neededBytes = 0;
  // kCrossDomain: the record whose requests wait, and the two domains.
  SecurityDomain* waitingDomain = nullptr;
  std::string requesterDomain, providerDomain;
  bool inDialog = false;  // shown in the settings dialog
  bool downloading = false;  // kProductPanel: the user chose to install
};

class SettingsManager {
 public:
  explicit SettingsManager(StorageServices& services) : services_(services), store(services) {}

  // The administrator's level as bytes: 0, 10240, 102400, 1024000,
  // 10240000 for levels 1 to 5; -2 (no limit) otherwise.
  int32_t AdminStorageLimit() const;
  // The domain's limit in bytes, -1 (never store, never ask) or -2 (none).
  int32_t GetStorageLimit(SecurityContext* context);
  // A flush needs more room than the limit gives: answered at once when the
  // limit suffices or the administrator's never would, else queued.
  void RequestStorage(SecurityContext* context, uint32_t needed, uint32_t serial);

  // May the requester domain read the provider's data? Settled at once by
  // a standing answer ("crossdomainAlways"), else queued for the user; the
  // answer settles the record's waiting requests.
  void RequestCrossDomainAccess(SecurityDomain* waiting, const std::string& requester, const std::string& provider);

  // The settings: panel 4 is the settings web page; any other panel is
  // remembered as the global "panel" (-1 keeps the stored one) and asked
  // for as a settings panel request.
  void OpenSettings(int32_t panel);
  // The panel in its product-download mode, for the player's current
  // download: false when no panel can be shown (or one is open already).
  bool RequestProductPanel();

  // Each frame: answered requests go; the next one is shown (or, while no
  // dialog can be shown, answered as unanswered).
  void ServiceDialog();
  // A request is shown in the settings dialog when the window has room for
  // it and dialogs are on (the headless runner turns them off when its
  // script gives no answers); with scripted answers a request that cannot
  // be shown still waits for one; otherwise it goes unanswered.
  void UseScriptedAnswers(bool on) { scriptedAnswers_ = on; }
  void ShowDialogs(bool on) { showDialogs_ = on; }
  // A query of the dialog, answered in the object: "query" "defaultmicrophone"
  // gets the system's preferred recording device as "response". False for an
  // object that asks nothing.
  bool AnswerDialogQuery(ScriptObject* query);
  // The dialog's answer to the request shown. The dialog writes the user's
  // choices into the settings objects itself and names what it changed: a
  // storage request ends with any answer (the limit now stored decides it),
  // a panel with "ok"; on the panel "klimit" empties a domain that keeps
  // more than its new limit, "allow" takes the camera and microphone answer
  // now stored, "defaultcamera" and "defaultmicrophone" move the default
  // devices to the ones now chosen and "gain" and "echosuppression" apply
  // the recording settings, each leaving it open. False when no request is
  // shown.
  bool AnswerShownRequest(const std::string& answer);
  // Stores a storage limit in KB (-2 none, -1 never) for the domain of the
  // request shown, as the dialog does before it answers "klimit" (scripted
  // runs answer without the dialog).
  void StoreShownDomainLimit(double klimitKb);
  // The local paths the user trusts (the global "trustedPaths", each
  // property name a path or file URL), read once per player: true for one of
  // them or a path below one.
  bool IsTrustedPath(const std::string& posixPath);

  // Open questions go, the decisions of this run are forgotten.
  void Reset();

  // The camera and microphone decision for an object of this context: the
  // administrator's switch, access to the level-0 movie, this run's answer,
  // then the domain's standing answer; with ask, an undecided one queues
  // the privacy question (denied until it is answered).
  bool IsCaptureDenied(SecurityContext* context, bool ask);
  // 0 not asked, 1 asked, 2 denied, 3 allowed.
  int privacyState() const { return privacyState_; }
  // The user's camera and microphone answer (2 or 3) for this run: every
  // camera and microphone hears of it, and the microphones that were
  // capturing keep their messages while their captures follow it.
  void SetPrivacyState(int state);
  // System.showSettings(-2): a denied answer of this run is forgotten, so
  // that the question is asked again.
  void ForgetPrivacyAnswer() { privacyState_ = 0; }

  const std::vector<SettingsRequest>& requests() const { return requests_; }

 private:
  StorageServices& services_;

 public:
  SettingsStore store;

 private:
  void AnswerStorage(const SettingsRequest& request);
  void LoadTrustSettings();
  void AnswerPrivacy(SettingsRequest& request, bool allow);
  // The panel's new storage limit: a domain above it loses its objects.
  void ApplyPanelLimit(const SettingsRequest& request);
  void AnswerCrossDomain(SettingsRequest& request, const std::string& answer);
  // The product panel's steps: the user's answer, each frame's progress.
  void AnswerProductPanel(SettingsRequest& request, bool install);
  void PollProductDownload(SettingsRequest& request);
  // Hands a call to the current download; ends it (and the request) when it is over.
  void CallProductDownload(SettingsRequest& request, int32_t message, ScriptValue* value);
  // A device or recording choice of the settings panel; false for other answers.
  bool ApplyDeviceChoice(const std::string& answer);
  std::vector<SettingsRequest> requests_;
  bool scriptedAnswers_ = false;
  bool showDialogs_ = true;
  bool ShowInDialog(SettingsRequest& request);
  std::vector<std::string> trustedPaths_;
  bool trustLoaded_ = false;
  int privacyState_ = 0;
};

}  // namespace vxm
