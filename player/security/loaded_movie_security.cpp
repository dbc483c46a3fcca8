/*
 * Binds what a load brings into a sprite to a security context. For a movie, the sprite's own
 * context is reset, bound to the registry's record for its URL and version, and handed to the
 * clip's script object; for other content the script object is pointed straight at a registry
 * context. Local movies pass one more test, which compares their sandbox with the requester's and
 * can stop the stream. The per-load flag securityBound keeps the movie path from running twice for
 * one load.
 */
#include "player/security/loaded_movie_security.h"

#include "player/actions/url_requests.h"
#include "core/script/script_object.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"
#include "player/loading/url_stream.h"
#include "net/url_string.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/movie/sprite.h"
#include "net/stream_registry.h"

namespace vxm {

namespace {

constexpr int32_t kLibraryClipDepth = 15999;
constexpr int32_t kFirstSpecialLevel = 0x7EFFFFFE;
// MovieAttributes flag: a local movie asks for network access.
constexpr uint32_t kAttributeUseNetwork = 0x1;

Player* PlayerOf(Sprite* s) { return s != nullptr && s->player != nullptr ? s->player->AsPlayer() : nullptr; }

bool IsMediaKind(uint32_t kind) {
  return kind == kLoadJpeg || kind == kLoadPng || kind == kLoadGif || kind == kLoadEventMp3 || kind == kLoadStreamMp3;
}

// Sandboxing counts as on unless the setting exists and is 0, so missing globals or a missing
// setting give the stricter answer.
bool LocalSandboxOn(Player& p) {
  const PlayerGlobals* globals = p.globals();
  return globals == nullptr || globals->localSandbox == nullptr || globals->localSandbox->value != 0;
}

bool IsLocalSandbox(int32_t type) { return type == kSandboxLocalWithFile || type == kSandboxLocalWithNetwork; }

// Stops the stream that delivers the sprite's current load.
void StopLoadStream(Player& p, Sprite* s) {
  // A streamId of 0 means no stream. A task that Acquire returns has to be handed back with
  // Release, whether or not it turns out to be a UrlStream.
  StreamRegistry* streams = p.globals() != nullptr ? p.globals()->streams : nullptr;
  StreamTask* task = streams != nullptr && s->load.streamId != 0 ? streams->Acquire(s->load.streamId) : nullptr;
  if (task == nullptr) return;
  if (auto* stream = dynamic_cast<UrlStream*>(task)) stream->Stop();
  task->Release();
}

void GiveClipContext(Sprite* s, SecurityContext* context) {
  if (s->scriptObject == nullptr || context == nullptr) return;
  s->scriptObject->SetSecurityContext(context);
  s->scriptObject->SetEffectiveContext(context);
}

}  // namespace

// False means refused and nothing else: a missing player, a repeated call and content that needs
// no binding all return true.
bool BindLoadedMovieSecurity(Sprite* s) {
  Player* p = PlayerOf(s);
  if (p == nullptr || s->load.securityBound) return true;
  s->load.securityBound = true;
  if (IsMediaKind(s->load.kind) || s->depth == kLibraryClipDepth || s->depth >= kFirstSpecialLevel) return true;
  if (s->url == nullptr || s->url[0] == 0 || s->version == 0) return true;
  UrlString url;
  url.text.SetText(s->url);
  url.Parse();
  const bool localFile = url.kind == kUrlFile;
  const int localRequest =
      localFile && (s->fileAttributes & kAttributeUseNetwork) != 0 ? kLocalNetworkAccess : kLocalFileAccess;
  // A new movie in the sprite: what an earlier one was bound to goes.
  SecurityContext fresh;
  // Replacing the whole context matters when the binding below returns null, because BindContext
  // then copies nothing and the previous movie's domain and record would otherwise stay in place.
  fresh.version = s->version;
  s->security = fresh;
  const SecurityContextRecord* record = BindMovieSecurity(*p, s, localRequest);
  if (localFile && LocalSandboxOn(*p) && IsLocalSandbox(s->load.requesterSandbox)) {
    // A record the registry would not share keeps the sandbox the movie asked for.
    const int32_t sandbox = record != nullptr ? record->SandboxType()
                            : localRequest == kLocalNetworkAccess ? int32_t(kSandboxLocalWithNetwork)
                                                                  : int32_t(kSandboxLocalWithFile);
    // For example, a movie whose attributes ask for the network resolves to
    // kSandboxLocalWithNetwork; requested from a kSandboxLocalWithFile movie it is refused. Remote
    // requesters never get here, since the outer test wants a local requesterSandbox.
    if (sandbox != s->load.requesterSandbox) {
      s->loadFailed = true;
      s->loadError = -1;
      StopLoadStream(*p, s);
      return false;
    }
  }
  // The script object receives a pointer to the sprite's own context, not to the registry record,
  // so rebinding s->security also changes what the script object sees.
  GiveClipContext(s, &s->security);
  return true;
}

void GiveLoadedContentContext(Sprite* s) {
  Player* p = PlayerOf(s);
  if (p == nullptr || s->url == nullptr || s->url[0] == 0) return;
  GiveClipContext(s, ContextForLoadedContent(*p, s->url, 0));
}

}  // namespace vxm
