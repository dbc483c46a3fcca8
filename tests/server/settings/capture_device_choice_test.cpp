// The settings panel's device and recording choices: once the user named
// another default camera or microphone, the default objects move to it
// (objects made for a device by index stay), and the recording gain and
// echo suppression reach the captures; the panel stays open until "ok".
#include <gtest/gtest.h>

#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "media/capture/capture_binding.h"
#include "media/capture/capture_device.h"
#include "platform/audio/wave_in.h"
#include "player/capture/camera_object.h"
#include "player/capture/microphone_object.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "server/settings/storage_services.h"
#include "tests/platform/system/environment_scope.h"
#include "tests/tools/script_movie.h"
#include "tests/server/temp_user_folders.h"

namespace vxm {
namespace {

// Plays a one-frame movie whose script gets two cameras and a microphone, then drives the settings
// panel's request and reads the effect back from those script objects. A choice takes two steps in
// order: the value goes into the global settings, then the shown request is answered with that
// setting's name. In the script, each block pushes the target variable first, so it lies under the
// call and WriteVariable finds it below the result. The "fixed" block also pushes the argument "0"
// and the count 1; the others pass no arguments and so get the default device.
const char kGetDevices[] =
    "Push \"cam\", 0, \"Camera\"\nReadVariable\nPush \"get\"\nCallMember\nWriteVariable\n"
    "Push \"fixed\", \"0\", 1, \"Camera\"\nReadVariable\nPush \"get\"\nCallMember\nWriteVariable\n"
    "Push \"mic\", 0, \"Microphone\"\nReadVariable\nPush \"get\"\nCallMember\nWriteVariable\n"
    "Stop\n";

class CaptureDeviceChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT here skips the test body, but TearDown still runs.
    ASSERT_FALSE(folders_.path().empty());
    // Two test cameras and two null recording devices stand for the machine's.
    static const char* const kMicrophones[] = {"Mic A", "Mic B"};
    // The names are set before the movie runs, as its script gets the microphone in the first
    // frame.
    NullWaveIn::SetDeviceNames(kMicrophones, 2);
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
    const tools::Bytes movie = tools::FramesScriptMovie({kGetDevices});
    ASSERT_TRUE(player_->PlayRootMovieBytes(movie.data(), movie.size(), "http://example.com/m.vxm"));
    player_->playing = true;
    // The script's variables exist only once this frame has run; the lookups below depend on it.
    player_->DoFrame(false);
  }
  void TearDown() override {
    // The player goes before the list shrinks to one name, so none is alive when the second device
    // disappears. The list outlives the fixture, which is why it is put back for later tests.
    delete player_;
    static const char* const kDefault[] = {"Null Microphone"};
    NullWaveIn::SetDeviceNames(kDefault, 1);
  }

  // Reads a variable of the root timeline by name. A name that is not found and a value that is no
  // object both give null.
  ScriptObject* Variable(const char* name) {
    ScriptValue value = ScriptValue::Undefined();
    ScriptObject* root = player_->levelZero()->scriptObject;
    if (GetMemberByCName(*player_, root, name, &value, 0, nullptr) != 1) return nullptr;
    value = value.LookThrough();
    return value.IsObject() ? value.Object() : nullptr;
  }
  // Follows the script object to its present device at each call, so the same variable can answer
  // "Cam A" before a choice and "Cam B" after it.
  std::string CameraName(const char* variable) {
    CameraObject* camera = CameraObject::Of(Variable(variable));
    return camera != nullptr ? camera->device()->binding()->GetFriendlyName() : "(none)";
  }
  MicrophoneCapture* Capture() {
    MicrophoneObject* microphone = MicrophoneObject::Of(Variable("mic"));
    return microphone != nullptr ? microphone->capture() : nullptr;
  }
  SettingsManager& settings() { return StorageServices::Of(*player_)->settings; }
  // Writes under the empty domain name, which holds the global settings. It also ends the value,
  // so callers can pass the result of Text or Number directly and have nothing to release.
  void SetGlobal(const char* name, ScriptValue value) {
    settings().store.SetSetting("", name, value, true);
    value.Clear();
  }
  ScriptValue Text(const char* text) {
    ScriptValue value = ScriptValue::Undefined();
    value.AssignStringCopyText(*player_, text, 8);
    return value;
  }
  ScriptValue Number(double n) {
    ScriptValue value = ScriptValue::Undefined();
    value.AssignNumber(*player_, n);
    return value;
  }
  // Looks at the front of the queue only: a panel that is queued but not yet shown, or that waits
  // behind another request, counts as not shown. The test for an empty queue must come first, as
  // front() needs an element.
  bool PanelShown() {
    return !settings().requests().empty() && settings().requests().front().kind == SettingsRequest::kPanel &&
           settings().requests().front().state == SettingsRequest::kShown;
  }

  test::TempUserFolders folders_;
  // Declared ahead of the player's globals, so both environment values are in place before SetUp
  // creates a player.
  test::EnvironmentScope cameras_{"VXM_TEST_CAMERAS", "Cam A=red;Cam B=blue"};
  test::EnvironmentScope recording_{"VXM_AUDIO_IN", "null"};
  PlayerGlobals globals_;
  Player* player_ = nullptr;
};

TEST_F(CaptureDeviceChoiceTest, ThePanelsChoicesReachTheDefaultDevicesAndTheCaptures) {
  ASSERT_EQ(CameraName("cam"), "Cam A");
  ASSERT_EQ(CameraName("fixed"), "Cam A");
  ASSERT_NE(Capture(), nullptr);
  // Starting at 0 matters: the later 1 then proves that the choice moved the capture.
  EXPECT_EQ(Capture()->deviceIndex(), 0);
  settings().UseScriptedAnswers(true);
  settings().OpenSettings(3);
  // OpenSettings only queues the request; this call brings it to the shown state that
  // AnswerShownRequest works on.
  settings().ServiceDialog();
  ASSERT_TRUE(PanelShown());

  SetGlobal("defaultcamera", Text("Cam B"));
  ASSERT_TRUE(settings().AnswerShownRequest("defaultcamera"));
  EXPECT_EQ(CameraName("cam"), "Cam B");
  EXPECT_EQ(CameraName("fixed"), "Cam A");  // asked for by index: it stays
  EXPECT_TRUE(PanelShown());

  SetGlobal("defaultmicrophone", Text("Mic B"));
  ASSERT_TRUE(settings().AnswerShownRequest("defaultmicrophone"));
  ASSERT_NE(Capture(), nullptr);
  // "Mic B" is the second name given in SetUp, hence index 1.
  EXPECT_EQ(Capture()->deviceIndex(), 1);

  SetGlobal("gain", Number(80));
  ASSERT_TRUE(settings().AnswerShownRequest("gain"));
  EXPECT_EQ(Capture()->gain(), 80);
  SetGlobal("echosuppression", ScriptValue::Bool(true));
  ASSERT_TRUE(settings().AnswerShownRequest("echosuppression"));
  EXPECT_TRUE(Capture()->echoSuppression());
  EXPECT_TRUE(PanelShown());

  // A name no device has stands for the first device; "ok" ends the panel.
  SetGlobal("defaultcamera", Text("Cam Z"));
  ASSERT_TRUE(settings().AnswerShownRequest("defaultcamera"));
  EXPECT_EQ(CameraName("cam"), "Cam A");
  ASSERT_TRUE(settings().AnswerShownRequest("ok"));
  EXPECT_FALSE(PanelShown());
}

}  // namespace
}  // namespace vxm
