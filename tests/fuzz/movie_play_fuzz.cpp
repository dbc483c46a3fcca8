// fuzz-links: vxm_headless
// Whole movies played as the headless runner plays them: the reader, the
// timelines, the actions with the built-in classes, the display list and the
// rasterizer together, for a few frames of the virtual clock with scripted
// input between them (the pointer moving, pressing and releasing, keys held
// and typed, characters, the caret, the wheel and the window focus).
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "player/player_globals.h"
#include "player/timeline/sound_service.h"
#include "tools/headless/headless_events.h"
#include "tools/headless/headless_player.h"

namespace vxm::tools {
namespace {

constexpr int kFrames = 6;

// The input between frames, chosen by a byte of the movie so that mutations
// vary it too; positions lie on and off a small stage.
void ApplyInput(HeadlessPlayer& player, int frame, uint8_t choice) {
  HeadlessEvent move;
  move.kind = HeadlessEvent::kMove;
  move.x = (choice * 7 + frame * 13) % 600 - 50;
  move.y = (choice * 5 + frame * 11) % 450 - 50;
  ApplyEvent(player, move);
  HeadlessEvent e;
  switch ((choice + frame) % 7) {
    case 0:
      e.kind = HeadlessEvent::kDown;
      ApplyEvent(player, e);
      e.kind = HeadlessEvent::kUp;
      break;
    case 1:
      e.kind = HeadlessEvent::kKey;
      e.x = frame % 2 == 0 ? 0x09 : 0x25 + frame % 4;  // tab, arrows
      break;
    case 2:
      e.kind = HeadlessEvent::kChar;
      e.text = {uint32_t('a' + choice % 26), 0x00E9};
      break;
    case 3:
      e.kind = HeadlessEvent::kHold;
      e.x = 0x41 + choice % 26;
      ApplyEvent(player, e);
      e.kind = HeadlessEvent::kRelease;
      break;
    case 4:
      e.kind = HeadlessEvent::kWheel;
      e.x = choice % 2 == 0 ? 120 : -120;
      break;
    case 5:
      e.kind = HeadlessEvent::kCaret;
      break;
    default:
      e.kind = HeadlessEvent::kFocus;
      e.x = frame % 2;
      break;
  }
  ApplyEvent(player, e);
}

}  // namespace
}  // namespace vxm::tools

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vxm;
  using namespace vxm::tools;
  static std::FILE* sink = std::fopen("/dev/null", "w");
  // Sound plays into the null device on the virtual clock, as in vxm-run.
  BeginSoundRecording();
  auto* player = new HeadlessPlayer(ProcessPlayerGlobals(), sink);
  if (player->Init()) {
    player->SetClock(1000);
    if (player->PlayRootMovieBytes(data, size)) {
      const uint8_t choice = size > 0 ? data[size / 2] : 0;
      for (int frame = 0; frame < kFrames && !player->quitRequested(); ++frame) {
        ApplyInput(*player, frame, choice);
        player->AdvanceClock(player->FrameInterval());
        AdvanceSoundTime(player->FrameInterval() < 1000 ? player->FrameInterval() : 1000);
        player->DoFrame(true);
      }
      player->RenderTo(nullptr);
    }
  }
  delete player;
  return 0;
}
