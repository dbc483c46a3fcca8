// The security context of what a load brings into a sprite: a movie's own
// context once its URL and version are known (the look-ahead of its
// stream), and the context of images and sounds, which have no movie of
// their own.
#pragma once

namespace vxm {

class Sprite;

// The look-ahead of a loaded movie: its context is bound to the security
// registry's record for its URL and version (a local movie whose
// attributes ask for the network gets the local-with-network sandbox) and
// becomes the clip's. False when the load is refused: while local
// sandboxing is on, a local movie requested by a local movie of the other
// local sandbox; the stream is stopped and the clip shows nothing of it.
// The library clip and the special levels keep their context.
bool BindLoadedMovieSecurity(Sprite* sprite);

// Images, sounds and content whose kind was never decided: the clip's
// script object gets the registry's context for content loaded from the
// sprite's URL (a provisional one until a movie of that URL is known).
void GiveLoadedContentContext(Sprite* sprite);

}  // namespace vxm
