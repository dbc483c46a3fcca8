// Runs the class library movie: its first frame's action blocks at once in
// a context of kind 2 whose scope chain is the library sprite's object in
// front of the global object (twice, so that new variables land on it).
#include "player/actions/library_actions.h"

#include "player/interpreter/action_interpreter.h"
#include "player/interpreter/script_context_setup.h"
#include "core/script/scope_link.h"
#include "core/script/script_object.h"
#include "player/timeline/action_queue.h"
#include "player/movie/movie_reader.h"
#include "player/player.h"
#include "core/script/security_context.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"

namespace vxm {

bool IsLibraryBlockContext(const PlayerCore& player, const ScriptContext* context) {
  return player.bindingLibrary && context != nullptr && context->kind == 2 && context->calledFunction == nullptr;
}

int RunLibraryActions(Player& player, Sprite* sprite, ScriptObject* global) {
  if (sprite == nullptr || sprite->scriptObject == nullptr || sprite->buffer == nullptr || global == nullptr) return 0;
  auto* queue = new (player.collector()) ActionQueue();
  if (queue == nullptr) return 0;
  MovieReader reader;
  reader.SetBuffer(sprite->buffer, sprite->bytesLoaded, sprite->firstTagPosition, 6, MovieReader::kNoEndLimit);
  SecurityContext* security = sprite->scriptObject->securityContext();
  for (;;) {
    int code = reader.ReadTagHeader(sprite->bytesLoaded);
    if (code == MovieReader::kOverrun) {
      player.FlagCorruptMovie();
      break;
    }
    if (code < 0 || code == kTagEnd || code == kTagFrameEnd) break;
    if (code == kTagFrameActions) {
      queue->Add(&player, reader.Current(), static_cast<uint32_t>(reader.position()), sprite, -1, security,
                 reader.tagLength());
    }
    reader.SkipToTagEnd();
  }
  // The chain first: refused at the heap's ceiling, nothing runs.
  ScopeLink* chain = PushScope(player, global, nullptr, 0, 0);
  if (chain != nullptr) chain = PushScope(player, global, chain, 0, 0);
  if (chain != nullptr) chain = PushScope(player, sprite->scriptObject, chain, 0, 0);
  auto* context = chain != nullptr ? new (player.collector()) ScriptContext(&player) : nullptr;
  if (context == nullptr) {
    delete queue;
    return 0;
  }
  GcStore(context, &context->queue, queue);
  context->kind = 2;
  // The sprite's object is the block's own: its define-locals go there.
  sprite->scriptObject->AddRef();
  GcStore(context, &context->thisObject, sprite->scriptObject);
  context->mayCreateThisObject = 0;
  SetScopeChain(context, chain);
  DisplayList& list = player.displayList();
  ScriptContext* below = list.contextTop;
  list.PushScriptContext(context);
  bool wasPlaying = player.playing;
  player.playing = true;
  ++player.scriptNesting;
  ActionInterpreter::DoActions(player, true);
  --player.scriptNesting;
  player.playing = wasPlaying;
  // An aborted run leaves its contexts for the outermost run to pop, but
  // the sprite they hold goes with the caller's return: they go now.
  while (list.contextTop != nullptr && list.contextTop != below) list.PopScriptContext();
  return player.abortFlag ? 0 : 1;
}

}  // namespace vxm
