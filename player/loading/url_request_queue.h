// The player's URL request queue as the load road runs it: queueing with
// the administrator's local-file rule, the per-frame processing (script
// links, target checks, the request filter, data-access decisions) and the
// script-URL rule for the host page.
#pragma once

#include <cstdint>

namespace vxm {

class Player;
class ScriptObject;
struct SecurityContext;
struct UrlRequest;

// Queues a request for the next frame; false (the request freed) for a
// local file URL while "LocalFileReadDisable" is on, or without a queue.
bool EnqueueUrlRequest(Player& player, UrlRequest* request);

// The URL of the movie a context stands for ("" when none).
const char* UrlOfContext(const SecurityContext* context);
// LoadVars and XML objects (class codes 25 and 10) hear onData(undefined)
// when their load is refused.
bool IsDataObject(const ScriptObject* object);
void CallOnDataUndefined(Player& player, ScriptObject* object);
// The request target of a remoting packet (class code 24): its connection
// hears that the call was prohibited.
bool IsRemotingTarget(const ScriptObject* object);

// Whether the context may open a script-like URL in the host page
// (allowScriptAccess mode: 0 same domain, 1 always, 2 never).
bool AllowScriptUrl(Player& player, const SecurityContext* context, int32_t allowScriptAccess);

// Whether running script may touch an object of another movie (mode 2
// always; mode 0 also allows the root clip of a movie).
bool CanAccessMovie(Player& player, ScriptObject* object, int mode);

}  // namespace vxm
