/*
 * Builds the dialog's script as assembly text for a stack machine: small helpers return fragments
 * that push a value or perform an action, and larger fragments are glued from them. Choices that
 * depend on the user or the question become script, which reads its variables while the dialog
 * runs. SettingsDialogScript puts the function definitions first, then the texts, then the code
 * that shows the question; the control actions at the end call those functions by name. The
 * script's state is in variables: "m" the mode, "d" the domain, "gso" and "dso" the settings
 * objects, "klimit" the limit shown, "p" the open panel.
 */
#include "tools/dialog/settings_dialog_script.h"

#include <iterator>
#include <utility>

#include "tools/dialog/dialog_script.h"
#include "tools/dialog/settings_dialog_layout.h"
#include "tools/dialog/settings_dialog_texts.h"

namespace vxm::tools::dialog {
namespace {

// The settings objects live here, below the settings site (the dialog runs
// in its context): "settings" for the global keys, "<domain>/settings" for
// each domain.
const char kSettingsPath[] = "/support/vexilplayer/sys";

// The operands' code comes first and the operator last, because the operator takes both values
// from the stack. With a pushed before b this asks whether a is greater than b; "at most" is
// written as Not(Greater(a, b)).
Code Greater(const Code& a, const Code& b) { return a + b + "Greater\n"; }
Code Less(const Code& a, const Code& b) { return a + b + "Less\n"; }
Code Or(const Code& a, const Code& b) { return a + b + "LogicalOr\n"; }
// The script's Add sums numbers but joins as soon as one side is a string, so the same helper
// serves for k + 1 and for the domain + "/settings".
Code Plus(const Code& a, const Code& b) { return a + b + "Add\n"; }
Code Concat(const std::vector<Code>& pieces) {
  // The list needs at least one piece, since front() of an empty vector is undefined. Pieces a, b,
  // c come out as a b Add c Add, joined from the left, so a list that opens with a text turns the
  // numbers after it into text.
  Code out = pieces.front();
  for (size_t i = 1; i < pieces.size(); ++i) out += pieces[i] + "Add\n";
  return out;
}
// Character 13, the carriage return, breaks a line in a text field.
Code NewLine() { return "Push 13\nCharFromCode\n"; }
Code True() { return "Push true\n"; }
Code False() { return "Push false\n"; }

// A text of the language chosen (timeline variable "t_<name>").
Code T(const std::string& name) { return Get("t_" + name); }
// The question as the player put it: mode, domain and, depending on the mode, krequest, kcurrent,
// providerDomain or name.
Code Input(const std::string& name) { return Member(Get("inputState"), name); }
// Where an answer names a setting, the script writes that setting before this call, so the new
// value is already stored when the player hears of it.
Code Respond(const Code& answer) { return Statement(Call("AlertResponse", {answer})); }
Code Show(const std::string& instance, const Code& visible) { return SetMember(Get(instance), "_visible", visible); }
// A stored setting of the global object ("gso") or the domain's ("dso").
Code Setting(const char* object, const std::string& key) { return Member(Member(Get(object), "data"), key); }
// The key is code rather than a plain name, so that StepDevice can pass the key held in "devKey".
Code Put(const char* object, const Code& key, const Code& value) {
  return Statement(Call("Put", {Get(object), key, value}));
}
Code IfMode(int mode, const Code& then) { return If(Equal(Get("m"), Number(mode)), then); }
Code Element(const Code& array, const Code& index) { return array + index + "ReadMember\n"; }

// Emits one assignment for each pair. The names are the ones T looks up with the same "t_" prefix;
// a name spelt differently on the two sides still compiles, but the script then reads a variable
// that was never set.
Code SetTexts(const DialogTexts& t) {
  const std::pair<const char*, const char*> texts[] = {
      {"allow", t.allow}, {"deny", t.deny}, {"close", t.close}, {"storageTitle", t.storageTitle},
      {"privacyTitle", t.privacyTitle}, {"securityTitle", t.securityTitle}, {"storeAfter", t.storeAfter},
      {"requested", t.requested}, {"used", t.used}, {"kilobytes", t.kilobytes}, {"captureAfter", t.captureAfter},
      {"readMiddle", t.readMiddle}, {"readAfter", t.readAfter}, {"storedBefore", t.storedBefore},
      {"storedAfter", t.storedAfter}, {"unlimited", t.unlimited}, {"limit", t.limit},
      {"downloadTitle", t.downloadTitle}, {"install", t.install}, {"cancel", t.cancel},
      {"installMiddle", t.installMiddle}, {"installAfter", t.installAfter}, {"storageTab", t.storageTab},
      {"microphoneTitle", t.microphoneTitle}, {"cameraTitle", t.cameraTitle}, {"remember", t.remember},
      {"neverAsk", t.neverAsk}, {"volume", t.volume}, {"echo", t.echo}, {"noDevice", t.noDevice},
      {"never", t.never}, {"levelNever", t.levelNever}, {"levelNone", t.levelNone},
      {"levelUnlimited", t.levelUnlimited}, {"megabytes", t.megabytes}};
  Code out;
  for (const auto& [name, text] : texts) out += Set(std::string("t_") + name, Text(text));
  return out;
}

// The texts of the system's language, English for any other.
Code ChooseLanguage() {
  // The language is known only where the dialog runs, so the texts of all rows go into the script
  // and the choice is made there. Row 0 is assigned without a test, and a row whose code equals
  // "lang" exactly is assigned over it afterwards; the order must stay this way round.
  Code out = Set("lang", Member(Member(Get("System"), "capabilities"), "language"));
  out += SetTexts(kDialogTexts[0]);
  for (size_t i = 1; i < std::size(kDialogTexts); ++i) {
    out += If(Equal(Get("lang"), Text(kDialogTexts[i].language)), SetTexts(kDialogTexts[i]));
  }
  return out;
}

// Settings objects and their writing.
Code StorageFunctions() {
  // The fixed path makes the dialog and the player meet at the same object whatever movie asked;
  // the name alone tells the global object from a domain's.
  Code out = Function("SO", {"n"}, Return(CallMethod(Get("SharedObject"), "getLocal", {Get("n"), Text(kSettingsPath)})));
  // Writes the member and flushes at once, so a choice does not wait for the dialog to close
  // before it is saved.
  out += Function("Put", {"o", "k", "v"},
                  Member(Get("o"), "data") + Get("k") + Get("v") + "WriteMember\n" +
                      Statement(CallMethod(Get("o"), "flush")));
  // A check mark is the text "X" in the box's field, and an unset setting counts as false and
  // gives an empty field.
  out += Function("Mark", {"f"}, If(Get("f"), Return(Text("X"))) + Return(Text("")));
  return out;
}

// The storage levels in KB, smallest first; -2 is no limit, -1 never store.
Code LimitFunctions() {
  // Rounds up to a level, trying the smallest first: 50 gives 100, 100 stays 100 and 10241 gives
  // -2. Whatever is 10 or less gives 10, -1 and 0 included, so NextLimit and LevelIndex deal with
  // those two before they ask. NextLimit passes k + 1 to get off the level it stands on: 100 asks
  // for 101 and gets 1024.
  Code out = Function("Level", {"k"},
                      If(Not(Greater(Get("k"), Number(10))), Return(Number(10))) +
                          If(Not(Greater(Get("k"), Number(100))), Return(Number(100))) +
                          If(Not(Greater(Get("k"), Number(1024))), Return(Number(1024))) +
                          If(Not(Greater(Get("k"), Number(10240))), Return(Number(10240))) + Return(Number(-2)));
  // The panel's limit steps through the levels: Never, None, 10 KB ... 10 MB, Unlimited.
  out += Function("NextLimit", {"k"},
                  If(Equal(Get("k"), Number(-2)), Return(Number(-1))) +
                      If(Equal(Get("k"), Number(-1)), Return(Number(0))) +
                      If(Less(Get("k"), Number(10240)), Return(Call("Level", {Plus(Get("k"), Number(1))}))) +
                      Return(Number(-2)));
  // -2 and -1 have labels of their own; any other limit is put between two texts, 100 reading
  // "Limit: 100 KB" in English. It is the right button's label, whose press on the panel moves to
  // the next limit.
  out += Function("LimitLabel", {},
                  If(Equal(Get("klimit"), Number(-2)), Set("rightLabel", T("unlimited")),
                     If(Equal(Get("klimit"), Number(-1)), Set("rightLabel", T("never")),
                        Set("rightLabel", Concat({T("limit"), Get("klimit"), T("kilobytes")})))));
  // Reads kcurrent from "inputState" at every call instead of keeping a copy, which is what lets
  // Refresh show a changed usage.
  out += Function("StorageText", {},
                  Set("panelText", Concat({T("storedBefore"), Get("d"), T("storedAfter"), NewLine(), T("used"),
                                           Input("kcurrent"), T("kilobytes")})));
  // The slider: "levels" from never to unlimited; a limit between two
  // levels stands on the next one up.
  const std::string loop = NewLabel("Levels"), missing = NewLabel("NoLevel");
  // Searches "levels" for k and, when it is not there, calls itself with Level(k). The second
  // search succeeds because the values Level returns are all in the array: 50 becomes 100 and
  // gives index 3. Change the two together, since a value that Level returned and the array lacked
  // would make this call itself without end.
  out += Function("LevelIndex", {"k"},
                  Local("i", Number(0)) + loop + ":\n" + Not(Less(Get("i"), Number(kSliderLevels))) + "JumpIf " +
                      missing + "\n" + If(Equal(Element(Get("levels"), Get("i")), Get("k")), Return(Get("i"))) +
                      Set("i", Get("i") + "Increment\n") + "Jump " + loop + "\n" + missing + ":\n" +
                      Return(Call("LevelIndex", {Call("Level", {Get("k")})})));
  // The layout constants are in twips, 20 to the pixel, while _x is in pixels, hence the division
  // at the end. Half the thumb's width is taken off so that its middle, not its left edge, stands
  // on the level.
  out += Function("ShowThumb", {},
                  SetMember(Get("thumb"), "_x",
                            Call("LevelIndex", {Get("klimit")}) + Number(kSliderStep) + "NumMultiply\n" +
                                Number(kSliderLeft - kThumbWidth / 2) + "Add\n" + Number(20) + "NumDivide\n"));
  // The one place where the panel changes the limit. The variable is set first because LimitLabel
  // and ShowThumb read it, and the answer goes out last, after the stored value is in place.
  out += Function("SetLimit", {"k"},
                  Set("klimit", Get("k")) + Put("dso", Text("klimit"), Get("k")) + Statement(Call("LimitLabel")) +
                      Statement(Call("ShowThumb")) + Respond(Text("klimit")));
  // Clamps the index, because Slide can compute one beyond the track and SlideBy can step past an
  // end: from index 6 a step of 1 gives 7 and comes back to 6. Slide adds half a step before it
  // truncates, so a press 2.6 steps along becomes 3.1 and then index 3, the 100 KB level.
  out += Function("TakeLevel", {"i"},
                  If(Less(Get("i"), Number(0)), Set("i", Number(0))) +
                      If(Greater(Get("i"), Number(kSliderLevels - 1)), Set("i", Number(kSliderLevels - 1))) +
                      Statement(Call("SetLimit", {Element(Get("levels"), Get("i"))})));
  // A press on the track takes the nearest level.
  out += Function("Slide", {},
                  Local("i", Get("_xmouse") + Number(20) + "NumMultiply\n" + Number(kSliderLeft) + "NumSubtract\n" +
                                 Number(kSliderStep) + "NumDivide\n" + "Push 0.5\nAdd\nTruncate\n") +
                      Statement(Call("TakeLevel", {Get("i")})));
  // Steps from the level the limit stands on, so a stored 50 counts as index 3 and a step of 1
  // leads to index 4, which is 1024.
  out += Function("SlideBy", {"delta"},
                  Statement(Call("TakeLevel", {Plus(Call("LevelIndex", {Get("klimit")}), Get("delta"))})));
  // The usage shown follows the player's answer to a new limit.
  out += Function("Refresh", {}, If(Equal(Get("p"), Number(1)), Statement(Call("StorageText"))));
  return out;
}

// The controls that some panels or questions lack. HideControls hides them all and the panel or
// question then shows its own, so a new control of this kind must be listed here or it stays
// visible on the next panel.
const char* const kOptionalControls[] = {"box0",       "box1",    "box2",  "box3",        "box4",   "prevDevice",
                                         "nextDevice", "volDown", "volUp", "rightButton", "slider", "thumb"};

// The panels: privacy (allow or deny, remember), local storage, microphone
// (device, volume, echo) and camera (device).
Code PanelFunctions() {
  Code hide;
  for (const char* name : kOptionalControls) hide += Show(name, False());
  // Texts stay in their fields when a panel changes, so they are emptied too; the slider's level
  // labels follow below.
  for (const char* field : {"panelText", "deviceName", "volumeText", "volumeLabel"}) hide += Set(field, Text(""));
  for (int i = 0; i < kSliderLevels; ++i) hide += Set("level" + std::to_string(i), Text(""));
  Code out = Function("HideControls", {}, hide);

  // Allow and deny are two views of one stored value, so exactly one of their boxes is marked.
  // With nothing stored the value is undefined, which counts as false and marks deny.
  out += Function("MarkPrivacy", {},
                  Local("a", Setting("dso", "allow")) + Set("mark0", Call("Mark", {Get("a")})) +
                      Set("mark1", Call("Mark", {Not(Get("a"))})) +
                      Set("mark2", Call("Mark", {Setting("dso", "always")})));

  // This is code, not a number: wherever it is inserted, the script reads the length of the
  // "devNames" current at that moment.
  const Code devices = Member(Get("devNames"), "length");
  out += Function("ShowDevice", {},
                  If(Greater(devices, Number(0)), Set("deviceName", Element(Get("devNames"), Get("devIndex"))),
                     Set("deviceName", T("noDevice"))));
  // The chosen device, or the system's preferred microphone while none is.
  const std::string loop = NewLabel("Devices"), found = NewLabel("DevicesDone");
  // For an unset microphone the script passes an object with a "query" member to the player and
  // then reads "response" from that same object. The loop runs to the end of the list with
  // "devIndex" starting at 0, so a name that is not found selects the first device, and of two
  // equal names the later one is taken.
  out += Function(
      "ShowDevices", {"key", "list"},
      Set("devKey", Get("key")) + Set("devNames", Get("list")) +
          Local("s", Member(Get("gso"), "data") + Get("key") + "ReadMember\n") +
          If(Equal(Get("key"), Text("defaultmicrophone")),
             If(Or(Equal(Get("s"), "Push undefined\n"), Equal(Get("s"), Text(""))),
                Local("q", Text("query") + Text("defaultmicrophone") + Number(1) + "MakeObject\n") +
                    Respond(Get("q")) + Set("s", Member(Get("q"), "response")))) +
          Set("devIndex", Number(0)) + Local("i", Number(0)) + loop + ":\n" +
          Not(Less(Get("i"), devices)) + "JumpIf " + found + "\n" +
          If(Equal(Element(Get("devNames"), Get("i")), Get("s")), Set("devIndex", Get("i"))) +
          Set("i", Get("i") + "Increment\n") + "Jump " + loop + "\n" + found + ":\n" + Show("prevDevice", True()) +
          Show("nextDevice", True()) + Statement(Call("ShowDevice")));
  // Leaves at once on an empty list, where the remainder by n would have no meaning. Adding n
  // before the remainder keeps a step back from going negative: with 3 devices, index 0 and delta
  // -1 give (0 - 1 + 3) modulo 3 = 2. The device is stored by its name, not by its index.
  out += Function("StepDevice", {"delta"},
                  Local("n", devices) + If(Not(Greater(Get("n"), Number(0))), Return("Push undefined\n")) +
                      Set("devIndex", Plus(Plus(Get("devIndex"), Get("delta")), Get("n")) + Get("n") + "Modulo\n") +
                      Put("gso", Get("devKey"), Element(Get("devNames"), Get("devIndex"))) +
                      Statement(Call("ShowDevice")) + Respond(Get("devKey")));
  // ToNumber comes before the addition, since Add would join a gain stored as a string. The result
  // is held within 0 to 100: 95 plus 10 is stored as 100.
  out += Function("StepVolume", {"delta"},
                  Local("g", Plus(Setting("gso", "gain") + "ToNumber\n", Get("delta"))) +
                      If(Less(Get("g"), Number(0)), Set("g", Number(0))) +
                      If(Greater(Get("g"), Number(100)), Set("g", Number(100))) + Put("gso", Text("gain"), Get("g")) +
                      Set("volumeText", Get("g")) + Respond(Text("gain")));

  // Common to all panels: "p" tells Refresh which one is open, and the stored "panel" makes the
  // dialog open there next time. HideControls must come before the parts below, which show the
  // controls of panel n.
  Code tabs = Set("p", Get("n")) + Put("gso", Text("panel"), Get("n")) +
              SetMember(Get("tabMark"), "_x",
                        Plus(Get("n") + Number(kTabStep / 20) + "NumMultiply\n", Number(kTabLeft / 20))) +
              Statement(Call("HideControls"));
  tabs += If(Equal(Get("n"), Number(0)),
             Set("title", T("privacyTitle")) + Set("panelText", Concat({Get("d"), T("captureAfter")})) +
                 Show("box0", True()) + Show("box1", True()) + Show("box2", True()) +
                 Set("boxLabel0", T("allow")) + Set("boxLabel1", T("deny")) + Set("boxLabel2", T("remember")) +
                 Statement(Call("MarkPrivacy")));
  // "klimit" is loaded from the domain's object before LimitLabel and ShowThumb, which both read
  // it. The labels level0 to level6 must keep the order of the "levels" array, or the thumb would
  // stand under the wrong one.
  tabs += If(Equal(Get("n"), Number(1)),
             Set("title", T("storageTitle")) + Show("rightButton", True()) + Show("slider", True()) +
                 Show("thumb", True()) + Set("level0", T("levelNever")) + Set("level1", T("levelNone")) +
                 Set("level2", Concat({Text("10"), T("kilobytes")})) +
                 Set("level3", Concat({Text("100"), T("kilobytes")})) +
                 Set("level4", Concat({Text("1"), T("megabytes")})) +
                 Set("level5", Concat({Text("10"), T("megabytes")})) + Set("level6", T("levelUnlimited")) +
                 Set("klimit", Setting("dso", "klimit")) + Statement(Call("LimitLabel")) +
                 Statement(Call("ShowThumb")) + Statement(Call("StorageText")));
  // ShowDevices leaves its key in "devKey", so the same two arrow buttons later store a microphone
  // here and a camera on the panel below.
  tabs += If(Equal(Get("n"), Number(2)),
             Set("title", T("microphoneTitle")) +
                 Statement(Call("ShowDevices", {Text("defaultmicrophone"), Member(Get("Microphone"), "names")})) +
                 Show("volDown", True()) + Show("volUp", True()) + Set("volumeLabel", T("volume")) +
                 Set("volumeText", Setting("gso", "gain")) + Show("box3", True()) + Set("boxLabel3", T("echo")) +
                 Set("mark3", Call("Mark", {Setting("gso", "echosuppression")})));
  tabs += If(Equal(Get("n"), Number(3)),
             Set("title", T("cameraTitle")) +
                 Statement(Call("ShowDevices", {Text("defaultcamera"), Member(Get("Camera"), "names")})));
  out += Function("ShowPanel", {"n"}, tabs);

  // A check box pressed: the privacy answer, remember, echo, never ask again.
  out += Function(
      "Toggle", {"b"},
      If(Equal(Get("b"), Number(0)),
         Put("dso", Text("allow"), True()) + Statement(Call("MarkPrivacy")) + Respond(Text("allow"))) +
          If(Equal(Get("b"), Number(1)),
             Put("dso", Text("allow"), False()) + Statement(Call("MarkPrivacy")) + Respond(Text("allow"))) +
          If(Equal(Get("b"), Number(2)),
             Put("dso", Text("always"), Not(Setting("dso", "always"))) + Statement(Call("MarkPrivacy"))) +
          If(Equal(Get("b"), Number(3)),
             Local("e", Not(Setting("gso", "echosuppression"))) + Put("gso", Text("echosuppression"), Get("e")) +
                 Set("mark3", Call("Mark", {Get("e")})) + Respond(Text("echosuppression"))) +
          // Never asking again only ever refuses: a standing permission
          // would open every domain's data to every other.
          If(Equal(Get("b"), Number(4)),
             Set("neverAsk", Not(Get("neverAsk"))) + Set("mark4", Call("Mark", {Get("neverAsk")})) +
                 Show("leftButton", Not(Get("neverAsk")))));
  return out;
}

// What the pressed answer button means for the question shown. Escape
// answers as the right button does, except that on the panels it closes
// them (the right button there changes the storage limit).
Code AnswerFunction() {
  // Evaluated in the script at each place it is inserted, hence after the step below has turned
  // "escape" into "left" or "right".
  const Code left = Equal(Get("which"), Text("left"));
  Code body = If(Equal(Get("which"), Text("escape")),
                 If(Equal(Get("m"), Number(0)), Set("which", Text("left")), Set("which", Text("right"))));
  // Allowing stores the requested size rounded up to a level, so a request for 50 KB sets the
  // limit to 100. Denying writes nothing, and the stored limit stays.
  body += IfMode(1, If(left,
                       Put("dso", Text("klimit"), Call("Level", {Input("krequest")})) + Respond(Text("klimit")),
                       Respond(Text("deny"))));
  body += IfMode(2, If(left, Respond(Number(1)), Respond(Number(0))));
  // With "never ask again" ticked the left button is hidden, so what remains, the right button or
  // escape, gives the lasting refusal.
  body += IfMode(5, If(left, Respond(Text("allow")),
                       If(Get("neverAsk"), Respond(Text("always_deny")), Respond(Text("deny")))));
  body += IfMode(3, If(left, Respond(Text("install")), Respond(Text("cancel"))));
  // The right button is visible on the storage panel only, where ShowPanel has already loaded the
  // "klimit" that is stepped on from here.
  body += IfMode(0, If(left, Respond(Text("ok")), Statement(Call("SetLimit", {Call("NextLimit", {Get("klimit")})}))));
  return Function("Answer", {"which"}, body);
}

Code ShowQuestion() {
  // "m" and "d" come first because the mode tests and the messages below read them. "neverAsk"
  // starts unticked for every question and is not stored by the dialog.
  Code s = Set("m", Input("mode")) + Set("d", Input("domain")) + Set("neverAsk", False());
  // MakeArray takes the last value pushed as element 0, so the list is written backwards: -1
  // (never) lands at index 0 and -2 (no limit) at index 6. The count pushed after it must equal
  // the number of values.
  s += Set("levels", "Push -2, 10240, 1024, 100, 10, 0, -1\n" + Number(kSliderLevels) + "MakeArray\n");
  s += Set("tabLabel0", T("privacyTitle")) + Set("tabLabel1", T("storageTab")) +
       Set("tabLabel2", T("microphoneTitle")) + Set("tabLabel3", T("cameraTitle"));
  // These labels are the default that modes 1, 2 and 5 keep; modes 0 and 3 put others over them.
  // The right button is shown after HideControls, which would otherwise hide it again.
  s += Set("leftLabel", T("allow")) + Set("rightLabel", T("deny")) + Statement(Call("HideControls"));
  s += Show("rightButton", True()) + Show("tabMark", False());
  for (int i = 0; i < kTabCount; ++i) s += Show("tab" + std::to_string(i), False());
  // Only the panels and the storage question read or write settings, so in the other modes "gso"
  // and "dso" stay unset and their objects are not opened.
  s += If(Or(Equal(Get("m"), Number(0)), Equal(Get("m"), Number(1))),
          Set("gso", Call("SO", {Text("settings")})) + Set("dso", Call("SO", {Plus(Get("d"), Text("/settings"))})));
  const Code domain = Get("d");
  s += IfMode(1, Set("title", T("storageTitle")) +
                     Set("message", Concat({domain, T("storeAfter"), NewLine(), NewLine(), T("requested"),
                                            Input("krequest"), T("kilobytes"), NewLine(), T("used"), Input("kcurrent"),
                                            T("kilobytes")})));
  s += IfMode(2, Set("title", T("privacyTitle")) + Set("message", Concat({domain, T("captureAfter")})));
  // "box4" is shown here, after HideControls has run, and its mark is emptied to agree with the
  // unticked "neverAsk".
  s += IfMode(5, Set("title", T("securityTitle")) +
                     Set("message", Concat({domain, T("readMiddle"), Input("providerDomain"), T("readAfter")})) +
                     Show("box4", True()) + Set("boxLabel4", T("neverAsk")) + Set("mark4", Text("")));
  s += IfMode(3, Set("title", T("downloadTitle")) + Set("leftLabel", T("install")) + Set("rightLabel", T("cancel")) +
                     Set("message", Concat({domain, T("installMiddle"), Input("name"), T("installAfter")})));
  // The panels open on the one chosen last (the global "panel").
  // The panels open on the one chosen last (the global "panel").
  s += IfMode(0, Set("leftLabel", T("close")) + Set("message", Text("")) + Show("tabMark", True()) +
                     Show("tab0", True()) + Show("tab1", True()) + Show("tab2", True()) + Show("tab3", True()) +
                     Set("first", Setting("gso", "panel")) +
                     If(Not(Or(Or(Equal(Get("first"), Number(1)), Equal(Get("first"), Number(2))),
                               Equal(Get("first"), Number(3)))),
                        Set("first", Number(0))) +
                     Statement(Call("ShowPanel", {Get("first")})) + Set("onEnterFrame", Get("Refresh")));
  // Sent when the texts, labels and visible controls are all set, so the player finds the finished
  // dialog. Stop keeps the timeline on this frame.
  return s + Respond(Text("layout")) + "Stop\n";
}

}  // namespace

// The order matters: a function exists in the script only once its definition has run, and
// ShowQuestion calls several. The texts must also be set before ShowQuestion copies them into
// titles and labels.
std::string SettingsDialogScript() {
  return StorageFunctions() + LimitFunctions() + PanelFunctions() + AnswerFunction() + ChooseLanguage() +
         ShowQuestion();
}

// The word must be one that Answer compares with; anything other than "left" or "escape" is
// treated as the right button.
std::string AnswerButtonActions(const char* which) { return Statement(Call("Answer", {Text(which)})); }
std::string TabActions(int panel) { return Statement(Call("ShowPanel", {Number(panel)})); }
std::string BoxActions(int box) { return Statement(Call("Toggle", {Number(box)})); }
// The function must be one the script defines with a single number as its parameter: StepDevice,
// StepVolume or SlideBy.
std::string StepActions(const char* function, int delta) { return Statement(Call(function, {Number(delta)})); }
std::string SliderActions() { return Statement(Call("Slide")); }

}  // namespace vxm::tools::dialog
