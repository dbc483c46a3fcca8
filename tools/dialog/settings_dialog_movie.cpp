#include "tools/dialog/settings_dialog_movie.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

#include "tools/dialog/settings_dialog_texts.h"
#include "tools/lib/button_tags.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"
#include "tools/lib/text_tags.h"
#include "tools/libgen/assembly_text.h"

namespace vxm::tools {
namespace {

constexpr int32_t kWidth = 215 * 20;
constexpr int32_t kHeight = 138 * 20;
constexpr int32_t kButtonWidth = 1700;
constexpr int32_t kButtonHeight = 440;
constexpr int32_t kButtonTop = kHeight - kButtonHeight - 200;

enum Ids : uint16_t {
  kPanel = 1,
  kFaceUp,
  kFaceOver,
  kFaceDown,
  kFont,
  kTitle,
  kMessage,
  kLeftLabel,
  kRightLabel,
  kLeftButton,
  kRightButton,
};

// A rectangle of one fill with a one-pixel border, from (0, 0).
EncodedTag Box(uint16_t id, int32_t width, int32_t height, Rgba fill, Rgba border) {
  ShapeDef box;
  box.id = id;
  box.bounds = {-10, width + 10, -10, height + 10, -1};
  box.styles.fills.push_back(FillStyle::Solid(fill));
  LineStyle line;
  line.width = 20;
  line.color = border;
  box.styles.lines.push_back(line);
  ShapeRecords r(ShapeFormat::ForCode(2), box.styles.FillBits(), box.styles.LineBits());
  r.StyleChange(ShapeRecords::Change{{{0, 0}}, 1u, {}, 1u, nullptr, -1});
  r.Line(width, 0).Line(0, height).Line(-width, 0).Line(0, -height);
  r.EndShape();
  box.records = r.Finish();
  return EncodeShape(box);
}

// A device-font text field bound to a timeline variable.
EncodedTag Field(uint16_t id, RectRecord bounds, const std::string& variable, uint16_t height, uint8_t align,
                 bool multiline) {
  TextField f;
  f.id = id;
  f.bounds = bounds;
  f.flags = 0x0008 | 0x1000 | (multiline ? 0x0020 | 0x0040 : 0);  // read-only, not selectable
  f.fontId = kFont;
  f.height = height;
  f.color = Rgba{0x20, 0x20, 0x20, 255};
  f.layout = TextField::Layout{align, 0, 0, 0, 0};
  f.variableName = variable;
  return EncodeTextField(f);
}

// Key codes of button conditions.
constexpr uint16_t kKeyEnter = 13;
constexpr uint16_t kKeyEscape = 19;

// A push button whose release, or its key, runs the actions (they call Answer).
EncodedTag Button(uint16_t id, uint16_t label, uint16_t key, const Bytes& actions) {
  ButtonDef b;
  b.id = id;
  b.records.push_back(ButtonRecord{0x01 | 0x08, kFaceUp, 1, {}, {}, {}, {}});
  b.records.push_back(ButtonRecord{0x02, kFaceOver, 1, {}, {}, {}, {}});
  b.records.push_back(ButtonRecord{0x04, kFaceDown, 1, {}, {}, {}, {}});
  ButtonRecord text{0x01 | 0x02 | 0x04, label, 2, {}, {}, {}, {}};
  text.matrix.translateY = 60;
  b.records.push_back(text);
  b.condActions.push_back(ButtonCondAction{uint16_t(0x0008 | key << 9), actions});  // released over it, or its key
  return EncodeButton(b);
}

bool Assemble(const std::string& text, Bytes* out) {
  const std::vector<SourceLine> lines = SplitSourceText(text, "settings dialog");
  ActionAssembler body;
  StringPool pool;
  std::string error;
  if (!AssembleBody(lines, body, pool, &error)) {
    std::fprintf(stderr, "settings dialog: %s\n", error.c_str());
    return false;
  }
  ActionAssembler block;
  block.ConstantPool(pool.strings());
  block.Raw(body.End().Finish());
  *out = block.Finish();
  return true;
}

// A line break in a text being built.
const char kNewLine[] = "@Push 13\nCharFromCode\n";

std::string Member(const std::string& name) { return "Push \"inputState\"\nReadVariable\nPush \"" + name + "\"\nReadMember\n"; }
std::string Respond(const std::string& argsCode, int count) {
  return argsCode + "Push " + std::to_string(count) + ", \"AlertResponse\"\nCallNamed\nDrop\n";
}
// Sets the variable to the concatenation of the pieces (literal texts, or
// code when a piece starts with '@').
std::string SetText(const std::string& variable, const std::vector<std::string>& pieces) {
  std::string out = "Push \"" + variable + "\"\n";
  bool first = true;
  for (const std::string& p : pieces) {
    out += p[0] == '@' ? p.substr(1) : "Push \"" + p + "\"\n";
    if (!first) out += "Add\n";
    first = false;
  }
  return out + "WriteVariable\n";
}
// Labels are unique in the whole block.
std::string NewLabel(const char* stem) {
  static int count = 0;
  return stem + std::to_string(++count);
}

std::string IfMode(int mode, const std::string& then) {
  const std::string label = NewLabel("NotMode");
  return "Push \"m\"\nReadVariable\nPush " + std::to_string(mode) + "\nEquals\nLogicalNot\nJumpIf " + label + "\n" +
         then + label + ":\n";
}

// The storage levels in KB, smallest first; -2 is no limit.
const char kLevelFunction[] =
    "function Level(k)\n"
    "  Push \"k\"\n  ReadVariable\n  Push 10\n  Greater\n  JumpIf Over10\n  Push 10\n  Return\n"
    "Over10:\n  Push \"k\"\n  ReadVariable\n  Push 100\n  Greater\n  JumpIf Over100\n  Push 100\n  Return\n"
    "Over100:\n  Push \"k\"\n  ReadVariable\n  Push 1024\n  Greater\n  JumpIf Over1024\n  Push 1024\n  Return\n"
    "Over1024:\n  Push \"k\"\n  ReadVariable\n  Push 10240\n  Greater\n  JumpIf Over10240\n  Push 10240\n  Return\n"
    "Over10240:\n  Push -2\n  Return\nend\n";

// The panel's limit steps through the levels: None, 10 KB ... 10 MB, Unlimited.
const char kNextLimitFunction[] =
    "function NextLimit(k)\n"
    "  Push \"k\"\n  ReadVariable\n  Push -2\n  Equals\n  LogicalNot\n  JumpIf Limited\n  Push 0\n  Return\n"
    "Limited:\n  Push \"k\"\n  ReadVariable\n  Push 10240\n  Less\n  JumpIf Below\n  Push -2\n  Return\n"
    "Below:\n  Push \"k\"\n  ReadVariable\n  Push 1\n  Add\n  Push 1, \"Level\"\n  CallNamed\n  Return\nend\n";

// A text of the language chosen (kept in a timeline variable "t_<name>").
std::string T(const std::string& name) { return "@Push \"t_" + name + "\"\nReadVariable\n"; }

std::string SetTexts(const DialogTexts& t) {
  const std::pair<const char*, const char*> texts[] = {
      {"allow", t.allow}, {"deny", t.deny}, {"close", t.close}, {"storageTitle", t.storageTitle},
      {"privacyTitle", t.privacyTitle}, {"securityTitle", t.securityTitle}, {"storeAfter", t.storeAfter},
      {"requested", t.requested}, {"used", t.used}, {"kilobytes", t.kilobytes}, {"captureAfter", t.captureAfter},
      {"readMiddle", t.readMiddle}, {"readAfter", t.readAfter}, {"storedBefore", t.storedBefore},
      {"storedAfter", t.storedAfter}, {"unlimited", t.unlimited}, {"limit", t.limit},
      {"downloadTitle", t.downloadTitle}, {"install", t.install}, {"cancel", t.cancel},
      {"installMiddle", t.installMiddle}, {"installAfter", t.installAfter}};
  std::string out;
  for (const auto& [name, text] : texts) {
    if (text != nullptr) out += "Push \"t_" + std::string(name) + "\", \"" + text + "\"\nWriteVariable\n";
  }
  return out;
}

// The texts of the system's language, English for any other.
std::string ChooseLanguage() {
  std::string out = "Push \"lang\"\nPush \"System\"\nReadVariable\nPush \"capabilities\"\nReadMember\n"
                    "Push \"language\"\nReadMember\nWriteVariable\n";
  out += SetTexts(kDialogTexts[0]);
  for (size_t i = 1; i < std::size(kDialogTexts); ++i) {
    const std::string label = NewLabel("NotLanguage");
    out += "Push \"lang\"\nReadVariable\nPush \"" + std::string(kDialogTexts[i].language) +
           "\"\nEquals\nLogicalNot\nJumpIf " + label + "\n" + SetTexts(kDialogTexts[i]) + label + ":\n";
  }
  return out;
}

std::string LimitLabel() {
  const std::string sized = NewLabel("Sized"), done = NewLabel("Labelled");
  return "Push \"klimit\"\nReadVariable\nPush -2\nEquals\nLogicalNot\nJumpIf " + sized + "\n" +
         SetText("rightLabel", {T("unlimited")}) + "Jump " + done + "\n" + sized + ":\n" +
         SetText("rightLabel", {T("limit"), "@Push \"klimit\"\nReadVariable\n", T("kilobytes")}) + done + ":\n";
}

std::string FrameScript() {
  std::string s = std::string(kLevelFunction) + kNextLimitFunction;
  // Answer(which): what the pressed button means for the question shown.
  s += "function Answer(which)\n";
  const std::string left = "Push \"which\"\nReadVariable\nPush \"left\"\nEquals\n";
  s += IfMode(1, left + "LogicalNot\nJumpIf DenyStorage\n" +
                     Respond(Member("krequest") + "Push 1, \"Level\"\nCallNamed\nPush \"klimit\"\n", 2) +
                     "Return\nDenyStorage:\n" + Respond("Push \"deny\"\n", 1));
  s += IfMode(2, left + "LogicalNot\nJumpIf DenyPrivacy\n" + Respond("Push 1\n", 1) + "Return\nDenyPrivacy:\n" +
                     Respond("Push 0\n", 1));
  s += IfMode(5, left + "LogicalNot\nJumpIf DenyRead\n" + Respond("Push \"allow\"\n", 1) + "Return\nDenyRead:\n" +
                     Respond("Push \"deny\"\n", 1));
  s += IfMode(3, left + "LogicalNot\nJumpIf CancelDownload\n" + Respond("Push \"install\"\n", 1) +
                     "Return\nCancelDownload:\n" + Respond("Push \"cancel\"\n", 1));
  s += IfMode(0, left + "LogicalNot\nJumpIf ChangeLimit\n" + Respond("Push \"ok\"\n", 1) + "Return\nChangeLimit:\n" +
                     "Push \"klimit\"\nPush \"klimit\"\nReadVariable\nPush 1, \"NextLimit\"\nCallNamed\nWriteVariable\n" +
                     LimitLabel() + Respond("Push \"klimit\"\nReadVariable\nPush \"klimit\"\n", 2));
  s += "end\n";
  // The question.
  s += ChooseLanguage();
  s += "Push \"m\"\n" + Member("mode") + "WriteVariable\n";
  s += "Push \"d\"\n" + Member("domain") + "WriteVariable\n";
  const std::string domain = "@Push \"d\"\nReadVariable\n";
  s += SetText("leftLabel", {T("allow")}) + SetText("rightLabel", {T("deny")});
  s += IfMode(1, SetText("title", {T("storageTitle")}) +
                     SetText("message", {domain, T("storeAfter"), kNewLine, kNewLine, T("requested"),
                                         "@" + Member("krequest"), T("kilobytes"), kNewLine, T("used"),
                                         "@" + Member("kcurrent"), T("kilobytes")}));
  s += IfMode(2, SetText("title", {T("privacyTitle")}) + SetText("message", {domain, T("captureAfter")}));
  s += IfMode(5, SetText("title", {T("securityTitle")}) +
                     SetText("message", {domain, T("readMiddle"), "@" + Member("providerDomain"), T("readAfter")}));
  s += IfMode(3, SetText("title", {T("downloadTitle")}) + SetText("leftLabel", {T("install")}) +
                     SetText("rightLabel", {T("cancel")}) +
                     SetText("message", {domain, T("installMiddle"), "@" + Member("name"), T("installAfter")}));
  s += IfMode(0, SetText("title", {T("storageTitle")}) + SetText("leftLabel", {T("close")}) +
                     "Push \"klimit\"\n" + Member("klimit") + "WriteVariable\n" + LimitLabel() +
                     SetText("message", {T("storedBefore"), domain, T("storedAfter"), kNewLine, kNewLine, T("used"),
                                         "@" + Member("kcurrent"), T("kilobytes")}));
  s += Respond("Push \"layout\"\n", 1);
  s += "Stop\n";
  return s;
}

}  // namespace

Bytes BuildSettingsDialogMovie() {
  Bytes frame, leftActions, rightActions;
  if (!Assemble(FrameScript(), &frame) || !Assemble("Push \"left\", 1, \"Answer\"\nCallNamed\nDrop\n", &leftActions) ||
      !Assemble("Push \"right\", 1, \"Answer\"\nCallNamed\nDrop\n", &rightActions)) {
    return {};
  }
  MovieBuilder movie(6);
  movie.FrameRect({0, kWidth, 0, kHeight, -1}).FrameRate(0x0C00);
  TagStream& t = movie.tags();
  t.Tag(Box(kPanel, kWidth - 20, kHeight - 20, Rgba{0xF2, 0xF2, 0xF2, 255}, Rgba{0x60, 0x60, 0x60, 255}));
  t.Tag(Box(kFaceUp, kButtonWidth, kButtonHeight, Rgba{0xE0, 0xE0, 0xE0, 255}, Rgba{0x70, 0x70, 0x70, 255}));
  t.Tag(Box(kFaceOver, kButtonWidth, kButtonHeight, Rgba{0xD4, 0xE4, 0xFA, 255}, Rgba{0x30, 0x60, 0xB0, 255}));
  t.Tag(Box(kFaceDown, kButtonWidth, kButtonHeight, Rgba{0xB0, 0xC8, 0xEC, 255}, Rgba{0x30, 0x60, 0xB0, 255}));
  FontWithLayout font;
  font.id = kFont;
  font.name = "_sans";
  t.Tag(EncodeFontWithLayout(font));
  t.Tag(Field(kTitle, {200, kWidth - 200, 120, 520, -1}, "title", 260, 0, false));
  t.Tag(Field(kMessage, {200, kWidth - 200, 560, kButtonTop - 80, -1}, "message", 210, 0, true));
  t.Tag(Field(kLeftLabel, {0, kButtonWidth, 0, kButtonHeight - 60, -1}, "leftLabel", 220, 2, false));
  t.Tag(Field(kRightLabel, {0, kButtonWidth, 0, kButtonHeight - 60, -1}, "rightLabel", 220, 2, false));
  t.Tag(Button(kLeftButton, kLeftLabel, kKeyEnter, leftActions));
  t.Tag(Button(kRightButton, kRightLabel, kKeyEscape, rightActions));
  auto place = [&](uint16_t id, uint16_t depth, int32_t x, int32_t y, const char* name) {
    Placement p;
    p.characterId = id;
    p.depth = depth;
    MatrixRecord at;
    at.translateX = x;
    at.translateY = y;
    p.matrix = at;
    if (name != nullptr) p.name = std::string(name);
    t.Tag(EncodePlacement(p));
  };
  place(kPanel, 1, 0, 0, nullptr);
  place(kTitle, 2, 0, 0, nullptr);
  place(kMessage, 3, 0, 0, nullptr);
  place(kLeftButton, 4, 300, kButtonTop, "leftButton");
  place(kRightButton, 5, kWidth - 300 - kButtonWidth, kButtonTop, "rightButton");
  t.Tag(EncodeFrameActions(frame));
  t.FrameEnd();
  return movie.Build();
}

}  // namespace vxm::tools
