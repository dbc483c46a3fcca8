#include "tools/dialog/settings_dialog_movie.h"

#include <cstdio>
#include <string>

#include "tools/dialog/settings_dialog_layout.h"
#include "tools/dialog/settings_dialog_script.h"
#include "tools/lib/button_tags.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"
#include "tools/lib/text_tags.h"
#include "tools/libgen/assembly_text.h"

namespace vxm::tools {
namespace {

using namespace dialog;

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
  kTabUp,
  kTabOver,
  kTabDown,
  kTabBar,
  kTabMark,
  kBoxFace,
  kBoxHit,
  kSmallUp,
  kSmallOver,
  kSmallDown,
  kPanelText,
  kDeviceName,
  kVolumeLabel,
  kVolumeText,
  kTrack,
  kTrackHit,
  kThumbFace,
  kThumb,
  kFirstDynamic,  // tabs, boxes and small buttons take ids from here
};

const Rgba kInk{0x20, 0x20, 0x20, 255};
const Rgba kFaceColour{0xE0, 0xE0, 0xE0, 255};
const Rgba kOverColour{0xD4, 0xE4, 0xFA, 255};
const Rgba kDownColour{0xB0, 0xC8, 0xEC, 255};
const Rgba kFaceBorder{0x70, 0x70, 0x70, 255};
const Rgba kActiveBorder{0x30, 0x60, 0xB0, 255};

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

// A device-font text field, bound to a timeline variable or holding a text.
EncodedTag Field(uint16_t id, RectRecord bounds, const std::string& variable, uint16_t height, uint8_t align,
                 bool multiline, const char* text = nullptr) {
  TextField f;
  f.id = id;
  f.bounds = bounds;
  f.flags = 0x0008 | 0x1000 | (multiline ? 0x0020 | 0x0040 : 0);  // read-only, not selectable
  f.fontId = kFont;
  f.height = height;
  f.color = kInk;
  f.layout = TextField::Layout{align, 0, 0, 0, 0};
  f.variableName = variable;
  if (text != nullptr) f.initialText = std::string(text);
  return EncodeTextField(f);
}

// Key codes of button conditions.
constexpr uint16_t kKeyLeft = 1;
constexpr uint16_t kKeyRight = 2;
constexpr uint16_t kKeyEnter = 13;
constexpr uint16_t kKeyEscape = 19;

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

// A push button: its faces (up, over, down), what it shows on them, the
// area it answers to, and the actions of its release (or of its key).
struct ButtonParts {
  uint16_t up = kFaceUp, over = kFaceOver, down = kFaceDown;
  std::vector<std::pair<uint16_t, MatrixRecord>> content;  // shown in every state
  uint16_t hit = 0;                                        // 0: the faces
  uint16_t key = 0;
  std::string keyActions;  // what its key does, when not the same
  std::vector<std::pair<uint16_t, std::string>> otherKeys;  // more keys and their actions
};

class DialogMovie {
 public:
  DialogMovie() : movie_(6) {}

  bool Build(Bytes* out) {
    Bytes frame;
    if (!Assemble(SettingsDialogScript(), &frame)) return false;
    movie_.FrameRect({0, kWidth, 0, kHeight, -1}).FrameRate(0x0C00);
    DefineArt();
    PlaceQuestion();
    PlaceTabs();
    PlaceBoxes();
    PlaceRows();
    PlaceSlider();
    if (!ok_) return false;
    tags().Tag(EncodeFrameActions(frame));
    tags().FrameEnd();
    *out = movie_.Build();
    return true;
  }

 private:
  TagStream& tags() { return movie_.tags(); }

  void DefineArt() {
    tags().Tag(Box(kPanel, kWidth - 20, kHeight - 20, Rgba{0xF2, 0xF2, 0xF2, 255}, Rgba{0x60, 0x60, 0x60, 255}));
    tags().Tag(Box(kFaceUp, kButtonWidth, kButtonHeight, kFaceColour, kFaceBorder));
    tags().Tag(Box(kFaceOver, kButtonWidth, kButtonHeight, kOverColour, kActiveBorder));
    tags().Tag(Box(kFaceDown, kButtonWidth, kButtonHeight, kDownColour, kActiveBorder));
    tags().Tag(Box(kTabUp, kTabWidth, kTabHeight, kFaceColour, kFaceBorder));
    tags().Tag(Box(kTabOver, kTabWidth, kTabHeight, kOverColour, kActiveBorder));
    tags().Tag(Box(kTabDown, kTabWidth, kTabHeight, kDownColour, kActiveBorder));
    tags().Tag(Box(kTabBar, kTabWidth, 40, kActiveBorder, kActiveBorder));
    tags().Tag(Box(kBoxFace, kBoxSize, kBoxSize, Rgba{0xFF, 0xFF, 0xFF, 255}, kFaceBorder));
    tags().Tag(Box(kBoxHit, kBoxWidth, kBoxSize, kFaceColour, kFaceColour));
    tags().Tag(Box(kSmallUp, kSmallSize, kSmallSize, kFaceColour, kFaceBorder));
    tags().Tag(Box(kSmallOver, kSmallSize, kSmallSize, kOverColour, kActiveBorder));
    tags().Tag(Box(kSmallDown, kSmallSize, kSmallSize, kDownColour, kActiveBorder));
    FontWithLayout font;
    font.id = kFont;
    font.name = "_sans";
    tags().Tag(EncodeFontWithLayout(font));
    // The bar under the chosen tab, a clip the script moves.
    DefineClipOf(kTabMark, kTabBar);
  }

  // A clip of one frame holding one shape at its origin, for the script to move.
  void DefineClipOf(uint16_t clipId, uint16_t shapeId) {
    TagStream clip;
    Placement p;
    p.characterId = shapeId;
    p.depth = 1;
    p.matrix = MatrixRecord::Translate(0, 0);
    clip.Tag(EncodePlacement(p));
    clip.FrameEnd();
    tags().Tag(EncodeSprite(clipId, clip));
  }

  void Place(uint16_t id, uint16_t depth, int32_t x, int32_t y, const char* name) {
    Placement p;
    p.characterId = id;
    p.depth = depth;
    p.matrix = MatrixRecord::Translate(x, y);
    if (name != nullptr) p.name = std::string(name);
    tags().Tag(EncodePlacement(p));
  }

  uint16_t DefineButton(const ButtonParts& parts, const std::string& actionsText) {
    Bytes actions, keyActions;
    if (!Assemble(actionsText, &actions)) ok_ = false;
    if (!parts.keyActions.empty() && !Assemble(parts.keyActions, &keyActions)) ok_ = false;
    std::vector<ButtonCondAction> others;
    for (const auto& [key, text] : parts.otherKeys) {
      others.push_back(ButtonCondAction{uint16_t(key << 9), {}});
      if (!Assemble(text, &others.back().actions)) ok_ = false;
    }
    ButtonDef b;
    b.id = nextId_++;
    const uint8_t hitFromFaces = parts.hit == 0 ? 0x08 : 0x00;
    b.records.push_back(ButtonRecord{uint8_t(0x01 | hitFromFaces), parts.up, 1, {}, {}, {}, {}});
    b.records.push_back(ButtonRecord{0x02, parts.over, 1, {}, {}, {}, {}});
    b.records.push_back(ButtonRecord{0x04, parts.down, 1, {}, {}, {}, {}});
    uint16_t depth = 2;
    for (const auto& [id, at] : parts.content) {
      ButtonRecord shown{0x01 | 0x02 | 0x04, id, depth++, {}, {}, {}, {}};
      shown.matrix = at;
      b.records.push_back(shown);
    }
    if (parts.hit != 0) b.records.push_back(ButtonRecord{0x08, parts.hit, depth, {}, {}, {}, {}});
    // Released over it, or its key.
    if (keyActions.empty()) {
      b.condActions.push_back(ButtonCondAction{uint16_t(0x0008 | parts.key << 9), actions});
    } else {
      b.condActions.push_back(ButtonCondAction{0x0008, actions});
      b.condActions.push_back(ButtonCondAction{uint16_t(parts.key << 9), keyActions});
    }
    b.condActions.insert(b.condActions.end(), others.begin(), others.end());
    tags().Tag(EncodeButton(b));
    return b.id;
  }

  uint16_t NextId() { return nextId_++; }

  // The title, the question and the two answer buttons (Enter and Escape).
  void PlaceQuestion() {
    tags().Tag(Field(kTitle, {200, kWidth - 200, 120, 520, -1}, "title", 260, 0, false));
    tags().Tag(Field(kMessage, {200, kWidth - 200, 560, kButtonTop - 80, -1}, "message", 210, 0, true));
    tags().Tag(Field(kPanelText, {200, kWidth - 200, 840, kButtonTop - 80, -1}, "panelText", 180, 0, true));
    tags().Tag(Field(kLeftLabel, {0, kButtonWidth, 0, kButtonHeight - 60, -1}, "leftLabel", 220, 2, false));
    tags().Tag(Field(kRightLabel, {0, kButtonWidth, 0, kButtonHeight - 60, -1}, "rightLabel", 220, 2, false));
    ButtonParts left, right;
    left.content = {{kLeftLabel, MatrixRecord::Translate(0, 60)}};
    left.key = kKeyEnter;
    right.content = {{kRightLabel, MatrixRecord::Translate(0, 60)}};
    right.key = kKeyEscape;
    right.keyActions = AnswerButtonActions("escape");
    const uint16_t leftButton = DefineButton(left, AnswerButtonActions("left"));
    const uint16_t rightButton = DefineButton(right, AnswerButtonActions("right"));
    Place(kPanel, 1, 0, 0, nullptr);
    Place(kTitle, 2, 0, 0, nullptr);
    Place(kMessage, 3, 0, 0, nullptr);
    Place(kPanelText, 4, 0, 0, nullptr);
    Place(leftButton, 5, kButtonMargin, kButtonTop, "leftButton");
    Place(rightButton, 6, kWidth - kButtonMargin - kButtonWidth, kButtonTop, "rightButton");
  }

  void PlaceTabs() {
    for (int i = 0; i < kTabCount; ++i) {
      const uint16_t label = NextId();
      tags().Tag(Field(label, {0, kTabWidth, 0, kTabHeight - 40, -1}, "tabLabel" + std::to_string(i), 160, 2, false));
      ButtonParts tab;
      tab.up = kTabUp;
      tab.over = kTabOver;
      tab.down = kTabDown;
      tab.content = {{label, MatrixRecord::Translate(0, 50)}};
      const uint16_t id = DefineButton(tab, TabActions(i));
      Place(id, uint16_t(10 + i), kTabLeft + i * kTabStep, kTabTop, ("tab" + std::to_string(i)).c_str());
    }
    Place(kTabMark, 14, kTabLeft, kTabTop + kTabHeight, "tabMark");
  }

  // Check boxes: the box with its mark ("mark<N>") and label ("boxLabel<N>").
  void PlaceBoxes() {
    const struct {
      int32_t x, y;
    } at[kBoxCount] = {{200, 1560}, {2200, 1560}, {200, 1830}, {200, 1580}, {200, 1800}};
    for (int i = 0; i < kBoxCount; ++i) {
      const std::string n = std::to_string(i);
      const uint16_t mark = NextId(), label = NextId();
      tags().Tag(Field(mark, {0, kBoxSize, -40, kBoxSize + 40, -1}, "mark" + n, 200, 2, false));
      tags().Tag(Field(label, {kBoxSize + 80, kBoxWidth, -60, kBoxSize + 80, -1}, "boxLabel" + n, 200, 0, false));
      ButtonParts box;
      box.up = box.over = box.down = kBoxFace;
      box.content = {{mark, MatrixRecord::Translate(0, 0)}, {label, MatrixRecord::Translate(0, 0)}};
      box.hit = kBoxHit;
      const uint16_t id = DefineButton(box, BoxActions(i));
      Place(id, uint16_t(20 + i), at[i].x, at[i].y, ("box" + n).c_str());
    }
  }

  // A small square button showing a sign.
  uint16_t SmallButton(const char* sign, const std::string& actions) {
    const uint16_t label = NextId();
    tags().Tag(Field(label, {0, kSmallSize, -40, kSmallSize + 40, -1}, "", 200, 2, false, sign));
    ButtonParts small;
    small.up = kSmallUp;
    small.over = kSmallOver;
    small.down = kSmallDown;
    small.content = {{label, MatrixRecord::Translate(0, 0)}};
    return DefineButton(small, actions);
  }

  // The device row (microphone and camera panels) and the volume row.
  void PlaceRows() {
    constexpr int32_t kDeviceTop = 900, kVolumeTop = 1240;
    const int32_t right = kWidth - 200 - kSmallSize;
    tags().Tag(
        Field(kDeviceName, {200 + kSmallSize + 80, right - 80, -60, kSmallSize + 60, -1}, "deviceName", 200, 2, false));
    tags().Tag(Field(kVolumeLabel, {0, 2400, -60, kSmallSize + 60, -1}, "volumeLabel", 200, 0, false));
    tags().Tag(
        Field(kVolumeText, {0, right - 2700 - kSmallSize, -60, kSmallSize + 60, -1}, "volumeText", 200, 2, false));
    Place(SmallButton("<", StepActions("StepDevice", -1)), 30, 200, kDeviceTop, "prevDevice");
    Place(kDeviceName, 31, 0, kDeviceTop, nullptr);
    Place(SmallButton(">", StepActions("StepDevice", 1)), 32, right, kDeviceTop, "nextDevice");
    Place(kVolumeLabel, 33, 200, kVolumeTop, nullptr);
    Place(SmallButton("-", StepActions("StepVolume", -10)), 34, 2700, kVolumeTop, "volDown");
    Place(kVolumeText, 35, 2700 + kSmallSize, kVolumeTop, nullptr);
    Place(SmallButton("+", StepActions("StepVolume", 10)), 36, right, kVolumeTop, "volUp");
  }

  // The storage limit's slider: a track over the levels, the thumb on the
  // level chosen; a press on the track or the arrow keys move it.
  void PlaceSlider() {
    const Rgba panel{0xF2, 0xF2, 0xF2, 255};
    tags().Tag(Box(kTrack, kSliderWidth, 60, kFaceBorder, kFaceBorder));
    // The track answers half a step beyond each end; its area is not drawn.
    tags().Tag(Box(kTrackHit, kSliderWidth + kSliderStep, kSliderHeight, panel, panel));
    tags().Tag(Box(kThumbFace, kThumbWidth, kSliderHeight, kFaceColour, kActiveBorder));
    DefineClipOf(kThumb, kThumbFace);
    ButtonParts track;
    track.up = track.over = track.down = kTrackHit;
    track.content = {{kTrack, MatrixRecord::Translate(kSliderStep / 2, (kSliderHeight - 60) / 2)}};
    track.otherKeys = {{kKeyLeft, StepActions("SlideBy", -1)}, {kKeyRight, StepActions("SlideBy", 1)}};
    Place(DefineButton(track, SliderActions()), 40, kSliderLeft - kSliderStep / 2, kSliderTop, "slider");
    Place(kThumb, 41, kSliderLeft - kThumbWidth / 2, kSliderTop, "thumb");
    // The levels' sizes below it ("level<N>"): the ends aligned outwards,
    // the one before the long last name ending just past its level.
    for (int i = 0; i < kSliderLevels; ++i) {
      const int32_t centre = kSliderLeft + i * kSliderStep;
      const bool first = i == 0, last = i == kSliderLevels - 1, beforeLast = i == kSliderLevels - 2;
      int32_t left = centre - kSliderStep / 2, right = centre + kSliderStep / 2;
      uint8_t align = 2;  // centred
      if (first) {
        left = 100;
        right = 100 + 2 * kSliderStep;
        align = 0;
      } else if (last) {
        left = kWidth - 100 - 2 * kSliderStep;
        right = kWidth - 60;
        align = 1;
      } else if (beforeLast) {
        left = centre - 2 * kSliderStep;
        right = centre + 100;
        align = 1;
      }
      const uint16_t id = NextId();
      tags().Tag(Field(id, {left, right, 0, 260, -1}, "level" + std::to_string(i), 140, align, false));
      Place(id, uint16_t(42 + i), 0, kSliderTop + kSliderHeight - 40, nullptr);
    }
  }

  MovieBuilder movie_;
  uint16_t nextId_ = kFirstDynamic;
  bool ok_ = true;
};

}  // namespace

Bytes BuildSettingsDialogMovie() {
  DialogMovie movie;
  Bytes out;
  return movie.Build(&out) ? out : Bytes{};
}

}  // namespace vxm::tools
