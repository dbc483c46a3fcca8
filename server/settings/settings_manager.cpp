/*
 * Decides what the user's stored settings allow and queues a question when they leave something
 * open. Requests enter requests_ as kWaiting; ServiceDialog shows the front one,
 * AnswerShownRequest applies the reply and marks it kAnswered, and a later ServiceDialog pass
 * removes it and commits its domain's settings. A settings or product panel jumps to the front,
 * and the question it displaces goes back to kWaiting. Limits, privacy answers and standing
 * cross-domain answers are read from and written to store, so a reply to one question can also
 * settle others that still wait.
 */
#include "server/settings/settings_manager.h"

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "core/script/security_scope.h"
#include "player/security/security_scopes.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/capture/camera_object.h"
#include "player/capture/microphone_object.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"
#include "player/player_globals.h"
#include "server/settings/settings_dialog.h"
#include "server/shared_objects/shared_object_usage.h"
#include "media/sound/wave_in_device.h"
#include "server/amf/script_method_call.h"
#include "server/settings/storage_services.h"
#include "server/settings/trust_files.h"

namespace vxm {

int32_t SettingsManager::AdminStorageLimit() const {
  PlayerGlobals* globals = services_.player.globals();
  // With no globals the level reads as 0, which falls to the default and means no administrator
  // limit.
  switch (globals != nullptr ? globals->settings.localStorageLimit : 0) {
    case 1: return 0;
    case 2: return 10240;
    case 3: return 102400;
    case 4: return 1024000;
    case 5: return 10240000;
    default: return -2;
  }
}

// Combines the domain's "klimit", kept in KB, with the administrator's limit in bytes; the smaller
// one wins. With "klimit" 100 and administrator level 2, 102400 is compared with 10240 and 10240
// is returned.
int32_t SettingsManager::GetStorageLimit(SecurityContext* context) {
  const int32_t admin = AdminStorageLimit();
  // The system context has no user limit. An administrator limit of 0 becomes -2 here, so that the
  // player's own objects, the settings among them, still have room.
  if (context != nullptr && context->system) return admin == 0 ? -2 : admin;
  const std::string domain = SettingsStore::DomainOf(context);
  store.InitDomain(domain);
  const double klimit = ValueToNumber(services_.player, store.GetSetting(domain, "klimit"));
  // A stored limit that is no number reads as 0 (no room).
  int32_t limit = klimit == klimit && klimit > -1e9 && klimit < 1e9 ? int32_t(klimit) : 0;
  // Only positive values are scaled, so -1 and -2 keep their special meaning. Anything above
  // 2097151 KB would overflow the multiplication and becomes INT32_MAX.
  if (limit > 0) limit = limit > INT32_MAX / 1024 ? INT32_MAX : limit * 1024;
  if (admin == -2) return limit;
  // A user limit of -2 gives way to the administrator's, while -1 is below every administrator
  // limit and so stays "never".
  return limit > -2 && limit < admin ? limit : admin;
}

// Passes on the serial and the byte count but no verdict. Limits of -1 and -2 fail the first test
// and are queued too; ServiceDialog then settles them without a question. With a limit of 102400,
// a need of 50000 is answered here and a need of 200000 is queued, unless the administrator's
// limit is below it.
void SettingsManager::RequestStorage(SecurityContext* context, uint32_t needed, uint32_t serial) {
  const int32_t limit = GetStorageLimit(context);
  const int32_t admin = AdminStorageLimit();
  if ((limit >= 0 && int64_t(needed) <= limit) || (admin != -2 && int64_t(needed) > admin)) {
    SystemScriptScope scope(services_.player);
    services_.registry.StorageDecided(serial, needed);
    return;
  }
  SettingsRequest request;
  request.kind = SettingsRequest::kStorage;
  request.context = context;
  request.serial = serial;
  request.neededBytes = needed;
  requests_.push_back(request);
}

// The queued request keeps the raw waiting pointer until AnswerCrossDomain settles it, so the
// domain record must live at least that long.
void SettingsManager::RequestCrossDomainAccess(SecurityDomain* waiting, const std::string& requester,
                                               const std::string& provider) {
  if (waiting == nullptr) return;
  Player& player = services_.player;
  store.InitGlobals();
  bool standing = false, allow = false;
  {
    SystemScriptScope scope(player);
    standing = ToBoolean(player, store.GetSetting("", "crossdomainAlways"));
    // "crossdomainAllow" counts only beside a standing answer; alone, its stored value decides
    // nothing.
    allow = standing && ToBoolean(player, store.GetSetting("", "crossdomainAllow"));
  }
  if (standing) {
    waiting->SettleWaiting(allow);
    return;
  }
  SettingsRequest request;
  request.kind = SettingsRequest::kCrossDomain;
  // The question is filed under the level-0 movie: its domain's settings are the ones opened for
  // the dialog and committed afterwards.
  Sprite* root = player.levelZero();
  request.context = root != nullptr ? &root->security : nullptr;
  request.waitingDomain = waiting;
  request.requesterDomain = requester;
  request.providerDomain = provider;
  requests_.push_back(request);
}

// "always_allow" stores and grants a standing permission, "always_deny" stores a standing refusal,
// and "allow" grants this one time. Any other text, the empty string included, refuses once and
// stores nothing.
void SettingsManager::AnswerCrossDomain(SettingsRequest& request, const std::string& answer) {
  // "always_" (in any case) makes the answer standing; the rest must be
  // "allow" exactly.
  constexpr size_t kPrefix = 7;
  const bool standing = answer.size() >= kPrefix && StrEqualNoCase(answer.substr(0, kPrefix).c_str(), "always_");
  const bool allow = (standing ? answer.substr(kPrefix) : answer) == "allow";
  if (standing) {
    store.SetSetting(std::string(), "crossdomainAlways", ScriptValue::Bool(true), true);
    store.SetSetting(std::string(), "crossdomainAllow", ScriptValue::Bool(allow), true);
  }
  SecurityDomain* waiting = request.waitingDomain;
  // The pointer is taken out of the request before settling, so the same request cannot settle its
  // domain twice. The request is not touched after SettleWaiting, which keeps this valid even if
  // the queue changes during that call.
  request.waitingDomain = nullptr;
  if (waiting != nullptr) waiting->SettleWaiting(allow);
}

void SettingsManager::OpenSettings(int32_t panel) {
  Player& player = services_.player;
  if (panel == 4) {
    PlayerGlobals* globals = player.globals();
    SecurityRegistry* registry = player.securityRegistry();
    std::string url = globals != nullptr && globals->settingsPageUrl != nullptr ? globals->settingsPageUrl : "";
    url += "/go/player_settings_" + (registry != nullptr ? registry->uiLanguageCode : std::string("en"));
    player.OpenUrlInWindow(url.c_str(), "_blank", true);
    return;
  }
  // The panel number is stored before the queue is checked, so it is remembered even when a panel
  // is already at the front and no new request is made.
  if (panel != -1) {
    ScriptValue value = ScriptValue::Undefined();
    value.AssignNumber(player, panel);
    store.SetSetting(std::string(), "panel", value, true);
    value.Clear();
  }
  if (!requests_.empty() && (requests_.front().kind == SettingsRequest::kPanel ||
                             requests_.front().kind == SettingsRequest::kProductPanel)) {
    return;
  }
  // The front question is only marked here; ServiceDialog closes its dialog and returns it to
  // kWaiting. The panel then goes in before it and is shown first.
  if (!requests_.empty()) requests_.front().state = SettingsRequest::kInterrupted;
  SettingsRequest request;
  request.kind = SettingsRequest::kPanel;
  request.panel = panel;
  Sprite* root = player.levelZero();
  request.context = root != nullptr ? &root->security : nullptr;
  requests_.insert(requests_.begin(), request);
}

namespace {

// A number property the product download filled in (-1 when absent).
double NumberMember(Player& player, ScriptObject* object, const char* name) {
  // A property that is present but not numeric may give NaN, which callers must expect besides -1.
  PropEntry* entry = object->GetPropertyByName(player, name);
  return entry != nullptr ? ValueToNumber(player, entry->value) : -1;
}

}  // namespace

bool SettingsManager::RequestProductPanel() {
  int32_t x = 0, y = 0;
  // The origin is computed only to learn whether the window has room; the coordinates are not
  // used. Scripted answers need no room, as their requests wait without a dialog.
  const bool canShow = scriptedAnswers_ || (showDialogs_ && SettingsDialogOrigin(services_.player, &x, &y));
  if (!canShow || services_.productDownload == nullptr) return false;
  // The whole queue is searched, not just the front, because a product panel may have been pushed
  // back by a settings panel.
  for (const SettingsRequest& r : requests_) {
    if (r.kind == SettingsRequest::kProductPanel) return false;
  }
  if (!requests_.empty()) requests_.front().state = SettingsRequest::kInterrupted;
  SettingsRequest request;
  request.kind = SettingsRequest::kProductPanel;
  Sprite* root = services_.player.levelZero();
  request.context = root != nullptr ? &root->security : nullptr;
  requests_.insert(requests_.begin(), request);
  return true;
}

// A return of 1 from HandlePanelCall means the download is over: it is released and the request
// becomes kAnswered. Callers that make several calls must check the state after each one, since
// the download may be gone.
void SettingsManager::CallProductDownload(SettingsRequest& request, int32_t message, ScriptValue* value) {
  ProductPanel* download = services_.productDownload.get();
  // With no download left the request ends as well; otherwise it would hold up the queue.
  if (download == nullptr) {
    request.state = SettingsRequest::kAnswered;
    return;
  }
  if (download->HandlePanelCall(message, value) == 1) {
    services_.productDownload.reset();
    request.state = SettingsRequest::kAnswered;
  }
}

// Both choices travel as message 1 and differ by the value: a plain number cancels, an object with
// "start" set begins the download.
void SettingsManager::AnswerProductPanel(SettingsRequest& request, bool install) {
  Player& player = services_.player;
  if (!install) {
    ScriptValue cancelled = ScriptValue::InlineInt(1);
    CallProductDownload(request, 1, &cancelled);
    return;
  }
  ScriptValue start = ScriptValue::Undefined();
  if (!start.AssignNewObject(player)) return;
  start.Object()->PutBoolByName(player, "start", true);
  // From here on ServiceDialog polls the download on each pass, and AnswerShownRequest ignores
  // further answers.
  request.downloading = true;
  CallProductDownload(request, 1, &start);
  start.Clear();
}

// Each pass sends an empty object for the download to fill with "position" and "length". When
// loading is over, a "finish" object follows, and then the error number it returned as a plain
// integer. An object that cannot be created ends the pass, and the next one tries again.
void SettingsManager::PollProductDownload(SettingsRequest& request) {
  Player& player = services_.player;
  ScriptValue query = ScriptValue::Undefined();
  if (!query.AssignNewObject(player)) return;
  CallProductDownload(request, 1, &query);
  if (request.state == SettingsRequest::kAnswered) return query.Clear();
  const double position = NumberMember(player, query.Object(), "position");
  const double length = NumberMember(player, query.Object(), "length");
  query.Clear();
  // Position 500 of 1000 is still loading and 1000 of 1000 is done. A missing position reads as -1
  // and counts as failed, yet still goes on to the finish step. An unknown length (0 or -1) keeps
  // the download waiting as long as the position is not negative.
  if (!(position < 0 || (length > 0 && position >= length))) return;  // still loading
  // Loaded (or failed): the install, then the end with its outcome.
  ScriptValue finish = ScriptValue::Undefined();
  if (!finish.AssignNewObject(player)) return;
  finish.Object()->PutBoolByName(player, "finish", true);
  CallProductDownload(request, 1, &finish);
  if (request.state == SettingsRequest::kAnswered) return finish.Clear();
  // Without an "error" property the outcome sent is -1.
  const int32_t error = int32_t(NumberMember(player, finish.Object(), "error"));
  finish.Clear();
  ScriptValue outcome = ScriptValue::InlineInt(error);
  CallProductDownload(request, 1, &outcome);
}

void SettingsManager::AnswerStorage(const SettingsRequest& request) {
  // The default serial of -1 means that no shared object waits; the field is 64 bits wide so that
  // every uint32_t serial fits beside it.
  if (request.serial < 0) return;
  services_.registry.StorageDecided(uint32_t(request.serial), request.neededBytes);
}

bool SettingsManager::AnswerDialogQuery(ScriptObject* query) {
  Player& player = services_.player;
  PropEntry* asked = query != nullptr ? query->GetPropertyByName(player, "query") : nullptr;
  if (asked == nullptr || ScriptValueText(player, asked->value) != "defaultmicrophone") return false;
  std::string name;
  // With no recording device the response is an empty string, and the query still counts as
  // answered.
  if (GetWaveInDeviceCount() > 0) {
    char text[256];
    GetWaveInDeviceName(GetPreferredWaveInDevice(PreferredRecordName().c_str()), text, sizeof text);
    name = text;
  }
  query->PutStringByName(player, "response", name.c_str());
  return true;
}

// Builds the input object for the dialog and opens it. On false the request is unchanged, and
// ServiceDialog chooses between waiting for a scripted answer and treating it as unanswered.
bool SettingsManager::ShowInDialog(SettingsRequest& request) {
  int32_t x = 0, y = 0;
  if (!showDialogs_ || !SettingsDialogOrigin(services_.player, &x, &y)) return false;
  Player& player = services_.player;
  SystemScriptScope scope(player);
  const std::string domain = SettingsStore::DomainOf(request.context);
  // The dialog works on the settings objects itself, so their defaults have to exist before it
  // opens.
  store.InitGlobals();
  store.InitDomain(domain);
  ScriptValue input = ScriptValue::Undefined();
  if (!input.AssignNewObject(player)) return false;
  ScriptObject* in = input.Object();
  // Rounds up to whole KB: 1024 bytes give 1 and 1025 give 2, so a request is never shown smaller
  // than it is.
  const auto kilobytes = [](uint64_t bytes) { return double((bytes + 1023) / 1024); };
  const bool crossDomain = request.kind == SettingsRequest::kCrossDomain;
  in->PutStringByName(player, "domain", crossDomain ? request.requesterDomain.c_str() : domain.c_str());
  switch (request.kind) {
    case SettingsRequest::kStorage:
      in->PutNumberByName(player, "kcurrent", kilobytes(GetDomainUsage(services_, request.context, nullptr)));
      in->PutNumberByName(player, "krequest", kilobytes(request.neededBytes));
      in->PutNumberByName(player, "mode", 1);
      break;
    case SettingsRequest::kPanel: {
      in->PutNumberByName(player, "kcurrent", kilobytes(GetDomainUsage(services_, request.context, nullptr)));
      in->PutNumberByName(player, "mode", 0);
      break;
    }
    case SettingsRequest::kCrossDomain:
      in->PutStringByName(player, "accessorDomain", request.requesterDomain.c_str());
      in->PutStringByName(player, "providerDomain", request.providerDomain.c_str());
      in->PutNumberByName(player, "mode", request.kind);
      break;
    case SettingsRequest::kProductPanel: {
      ScriptValue described = ScriptValue::Undefined();
      // Message 0 asks the download to describe itself. Without a download or an object in reply
      // there is nothing to show.
      if (services_.productDownload == nullptr) return false;
      services_.productDownload->HandlePanelCall(0, &described);
      if (!described.IsObject()) return false;
      // The download's object replaces the one built above, "domain" included, so "in" has to be
      // pointed at the new object before it is handed over.
      input.Clear();
      input = described;
      in = input.Object();
      break;
    }
    default:
      in->PutNumberByName(player, "mode", request.kind);
      break;
  }
  const bool shown = ShowSettingsDialog(player, in) != nullptr;
  input.Clear();
  if (!shown) return false;
  // Records that a dialog is open for this request; the later steps close the dialog only when
  // this flag is set.
  request.inDialog = true;
  ScriptValue panel = ScriptValue::Undefined();
  panel.AssignNumber(player, request.kind == SettingsRequest::kStorage ? 1 : 0);
  // Storage questions make panel 1 the stored one and privacy questions panel 0. The other kinds
  // leave the user's last panel as it was.
  if (request.kind == SettingsRequest::kStorage || request.kind == SettingsRequest::kPrivacy) {
    store.SetSetting(std::string(), "panel", panel, true);
  }
  panel.Clear();
  return true;
}

// One pass first cleans up the queue, then polls a running product download, then drops storage
// requests that need no question, and last shows the front request. At most one new question is
// opened per pass, and none while the front one is shown.
void SettingsManager::ServiceDialog() {
  // Answered requests go, their objects committed; interrupted ones wait
  // to be shown again.
  for (size_t i = 0; i < requests_.size();) {
    SettingsRequest& r = requests_[i];
    if (r.state == SettingsRequest::kInterrupted) {
      if (r.inDialog) CloseSettingsDialog(services_.player);
      r.inDialog = false;
      r.state = SettingsRequest::kWaiting;
    }
    if (r.state != SettingsRequest::kAnswered) {
      ++i;
      continue;
    }
    // The copy is needed because erase ends the life of the element that r refers to, while its
    // context and dialog flag are still used below.
    const SettingsRequest done = r;
    requests_.erase(requests_.begin() + long(i));
    if (done.inDialog) CloseSettingsDialog(services_.player);
    // The dialog may have changed the settings objects itself, so the global one and the domain's
    // are flushed when the question ends.
    store.Commit(SettingsStore::DomainOf(done.context));
    // The last question gone: the movie gets its keyboard focus back.
    if (requests_.empty()) services_.player.ResumeNavigationFocus();
  }
  if (!requests_.empty() && requests_.front().kind == SettingsRequest::kProductPanel &&
      requests_.front().state == SettingsRequest::kShown && requests_.front().downloading) {
    // The poll runs under the system scope and ends the pass, so no other question can open over a
    // running download.
    SystemScriptScope scope(services_.player);
    PollProductDownload(requests_.front());
    return;
  }
  if (requests_.empty() || requests_.front().state != SettingsRequest::kWaiting) return;
  // Requests that the settings now decide need no question.
  for (size_t i = 0; i < requests_.size();) {
    SettingsRequest& r = requests_[i];
    if (r.kind == SettingsRequest::kStorage && r.state == SettingsRequest::kWaiting) {
      const int32_t limit = GetStorageLimit(r.context);
      if (limit == -1 || limit == -2 || int64_t(r.neededBytes) <= limit) {
        const SettingsRequest decided = r;
        // Removed before it is answered, so the queue is already consistent if the decision leads
        // to new requests.
        requests_.erase(requests_.begin() + long(i));
        AnswerStorage(decided);
        continue;
      }
    }
    ++i;
  }
  // Checked again because the loop may have removed the front request or emptied the queue.
  if (requests_.empty() || requests_.front().state != SettingsRequest::kWaiting) return;
  SettingsRequest& head = requests_.front();
  // With scripted answers a request counts as shown even when no dialog opened; inDialog stays
  // false and AnswerShownRequest can still take its answer.
  if (ShowInDialog(head) || scriptedAnswers_) {
    head.state = SettingsRequest::kShown;
    // While the one question is open, keys go to the dialog alone.
    if (head.inDialog && requests_.size() == 1) services_.player.SuspendNavigationFocus();
    return;
  }
  // No dialog can be shown: the request counts as unanswered.
  head.state = SettingsRequest::kAnswered;
  if (head.kind == SettingsRequest::kPrivacy) {
    AnswerPrivacy(head, false);
    return;
  }
  if (head.kind == SettingsRequest::kStorage) {
    const SettingsRequest copy = head;
    AnswerStorage(copy);
  }
  // The empty answer refuses this once and leaves no standing answer.
  if (head.kind == SettingsRequest::kCrossDomain) AnswerCrossDomain(head, std::string());
  if (head.kind == SettingsRequest::kProductPanel) {
    // A product panel ends only when its download reports the end, so it goes back to kShown and
    // is cancelled; CallProductDownload then marks it answered.
    head.state = SettingsRequest::kShown;
    AnswerProductPanel(head, false);
  }
}

void SettingsManager::StoreShownDomainLimit(double klimitKb) {
  // Without a shown request there is no domain to store the limit for, so the call does nothing.
  if (requests_.empty() || requests_.front().state != SettingsRequest::kShown) return;
  ScriptValue value = ScriptValue::Undefined();
  value.AssignNumber(services_.player, klimitKb);
  store.SetSetting(SettingsStore::DomainOf(requests_.front().context), "klimit", value, true);
  value.Clear();
}

void SettingsManager::ApplyPanelLimit(const SettingsRequest& request) {
  Player& player = services_.player;
  SystemScriptScope scope(player);
  const int32_t limit = GetStorageLimit(request.context);
  uint64_t usage = GetDomainUsage(services_, request.context, nullptr);
  // With a limit of 10240 and a usage of 50000 the domain's objects are deleted, not trimmed to
  // fit. A limit of -1 is below any usage, so "never" always empties the domain.
  if (limit != -2 && int64_t(usage) > int64_t(limit)) {
    DeleteDomainObjects(services_, request.context, nullptr);
    usage = GetDomainUsage(services_, request.context, nullptr);
  }
  // The dialog shows the usage of its question.
  Sprite* dialog = request.inDialog ? player.FindLevel(kSettingsDialogLevel) : nullptr;
  PropEntry* input = dialog != nullptr && dialog->scriptObject != nullptr
                         ? dialog->scriptObject->GetPropertyByName(player, "inputState")
                         : nullptr;
  if (input != nullptr && input->value.IsObject()) {
    // The open panel reads this same object, so its usage figure is replaced with the one measured
    // after any deletion.
    input->value.Object()->PutNumberByName(player, "kcurrent", double((usage + 1023) / 1024));
  }
}

// Only the front request can be answered, and only while kShown. Storage, privacy and cross-domain
// questions end with any answer; the product panel ends through its download, and the settings
// panel ends with an answer that names none of its choices.
bool SettingsManager::AnswerShownRequest(const std::string& answer) {
  if (requests_.empty() || requests_.front().state != SettingsRequest::kShown) return false;
  SettingsRequest& head = requests_.front();
  Player& player = services_.player;
  if (head.kind == SettingsRequest::kStorage) {
    head.state = SettingsRequest::kAnswered;
    // The answer text plays no part: the limit the dialog has stored decides. The copy keeps the
    // values valid should the queue change during the call.
    const SettingsRequest copy = head;
    SystemScriptScope scope(player);
    AnswerStorage(copy);
    return true;
  }
  if (head.kind == SettingsRequest::kPrivacy) {
    head.state = SettingsRequest::kAnswered;
    // Only "1" allows; any other text denies.
    AnswerPrivacy(head, answer == "1");
    return true;
  }
  if (head.kind == SettingsRequest::kCrossDomain) {
    head.state = SettingsRequest::kAnswered;
    AnswerCrossDomain(head, answer);
    return true;
  }
  if (head.kind == SettingsRequest::kProductPanel) {
    if (head.downloading) return true;  // the download runs; the panel ends it
    SystemScriptScope scope(player);
    AnswerProductPanel(head, answer == "install" || answer == "1");
    return true;
  }
  // The panel's choices take effect and keep it open.
  if (answer == "klimit") {
    ApplyPanelLimit(head);
    return true;
  }
  if (answer == "allow") {
    const std::string domain = SettingsStore::DomainOf(head.context);
    store.InitDomain(domain);
    // The answer names the setting that changed and not its value, so the value is read back from
    // the store.
    SetPrivacyState(ToBoolean(player, store.GetSetting(domain, "allow")) ? 3 : 2);
    return true;
  }
  if (ApplyDeviceChoice(answer)) return true;
  // "ok" ends here, and so does any unknown text.
  head.state = SettingsRequest::kAnswered;
  return true;
}

// Returns true for a known choice even when the player has no device list, so that the panel stays
// open.
bool SettingsManager::ApplyDeviceChoice(const std::string& answer) {
  Player& player = services_.player;
  if (answer == "defaultcamera") {
    if (player.cameras() != nullptr) player.cameras()->ReselectDefault();
    return true;
  }
  if (answer == "defaultmicrophone") {
    if (player.microphones() != nullptr) player.microphones()->ReselectDefault();
    return true;
  }
  if (answer == "gain" || answer == "echosuppression") {
    // Makes sure that "gain" and "echosuppression" both have values, since the two are applied
    // together whichever one changed.
    store.InitGlobals();
    if (player.microphones() != nullptr) {
      player.microphones()->ApplySettings(ValueToNumber(player, store.GetSetting("", "gain")),
                                          ToBoolean(player, store.GetSetting("", "echosuppression")));
    }
    return true;
  }
  return false;
}

void SettingsManager::LoadTrustSettings() {
  // Set before the reading, so an absent or unusable list is not looked up again for every path
  // tested.
  trustLoaded_ = true;
  Player& player = services_.player;
  store.InitGlobals();
  SystemScriptScope scope(player);
  const ScriptValue list = store.GetSetting("", "trustedPaths");
  if (!list.IsObject() || list.Object() == nullptr) return;
  PropIterator it;
  it.Init(list.Object(), false);
  while (PropEntry* entry = it.Next()) {
    // Skips empty slots and hidden properties; only the enumerable names are paths.
    if (entry->IsFree() || entry->HasAttr(kAttrDontEnum)) continue;
    char* name = entry->NameString()->ToUtf8Copy();
    std::string path;
    if (name != nullptr && NormalizeTrustPath(name, &path)) trustedPaths_.insert(trustedPaths_.begin(), path);
    // ToUtf8Copy returns a buffer the caller owns, so it is released on every turn, also when the
    // path was rejected.
    MemFree(name);
  }
}

bool SettingsManager::IsTrustedPath(const std::string& posixPath) {
  if (!trustLoaded_) LoadTrustSettings();
  std::string path;
  // Entries and the tested path go through the same normalizing, so they are compared in one form.
  // A path that cannot be normalized is not trusted.
  return NormalizeTrustPath(posixPath, &path) && MatchTrustList(path, trustedPaths_);
}

void SettingsManager::AnswerPrivacy(SettingsRequest& request, bool allow) {
  const std::string domain = SettingsStore::DomainOf(request.context);
  // Stored for the domain as well as for this run; without "always", InitDomain takes a stored
  // permission back in the next run.
  store.SetSetting(domain, "allow", ScriptValue::Bool(allow), true);
  SetPrivacyState(allow ? 3 : 2);
}

void SettingsManager::SetPrivacyState(int state) {
  Player& player = services_.player;
  SystemScriptScope scope(player);
  MicrophoneList* microphones = player.microphones();
  if (microphones != nullptr) microphones->MarkCapturing(true);
  // The state changes after the microphones are marked and before anyone is told, so code that
  // asks for the state during the reports gets the new answer.
  privacyState_ = state;
  if (player.cameras() != nullptr) player.cameras()->ReportPrivacy();
  if (microphones != nullptr) {
    microphones->ReportPrivacy();
    microphones->MarkCapturing(false);
  }
}

// The checks go from strongest to weakest, and the first one that decides wins. The
// administrator's switch comes before the system exemption, so it binds system code too.
bool SettingsManager::IsCaptureDenied(SecurityContext* context, bool ask) {
  Player& player = services_.player;
  PlayerGlobals* globals = player.globals();
  if (globals != nullptr && globals->settings.avHardwareDisable != 0) return true;
  if (context != nullptr && context->system) return false;
  Sprite* root = player.levelZero();
  SecurityContext* rootContext = root != nullptr ? &root->security : nullptr;
  // The question belongs to the level-0 movie's domain; without that movie there is nobody to ask
  // for, and capture is denied.
  if (rootContext == nullptr) return true;
  if (context != nullptr && !CanAccessContext(player, context, rootContext, false)) return true;
  if (privacyState_ == 3) return false;
  // State 1 denies as well, so repeated calls while the question is open do not queue it again.
  if (privacyState_ == 1 || privacyState_ == 2) return true;
  const std::string domain = SettingsStore::DomainOf(rootContext);
  store.InitDomain(domain);
  if (ToBoolean(player, store.GetSetting(domain, "always"))) {
    const bool allow = ToBoolean(player, store.GetSetting(domain, "allow"));
    // A standing answer is copied into this run's state, so later calls do not read the store.
    privacyState_ = allow ? 3 : 2;
    return !allow;
  }
  if (!ask) return true;
  privacyState_ = 1;
  // After ForgetPrivacyAnswer the state is 0 again although the earlier question may still be
  // queued; this keeps a domain from being asked twice.
  for (const SettingsRequest& r : requests_)
    if (r.kind == SettingsRequest::kPrivacy && SettingsStore::DomainOf(r.context) == domain) return true;
  SettingsRequest request;
  request.kind = SettingsRequest::kPrivacy;
  request.context = rootContext;
  requests_.push_back(request);
  return true;
}

// The dialog has to be closed before the queue is cleared, because the front request holds the
// only note that it is open. The trust list is kept, as it is read once per player.
void SettingsManager::Reset() {
  if (!requests_.empty() && requests_.front().inDialog) CloseSettingsDialog(services_.player);
  if (!requests_.empty()) services_.player.ResumeNavigationFocus();
  requests_.clear();
  privacyState_ = 0;
  store.Reset();
}

}  // namespace vxm
