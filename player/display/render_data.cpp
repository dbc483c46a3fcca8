// Render data of display objects: the edges and fill records of shapes,
// morph shapes and drawing-command lists, built on demand for a render
// state and freed when the object changes or goes.
#include <new>

#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/input/edit_text_hooks.h"
#include "player/display/display_walk.h"
#include "player/player_core.h"
#include "player/display/render_state.h"
#include "player/movie/shape_parser.h"
#include "player/display/shape_render_build.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"
#include "render/display/cached_bitmap.h"
#include "render/display/display_surface.h"
#include "render/raster/raster_context.h"

namespace vxm {
namespace {

bool DrawsCommands(int kind) {
  return kind == kCharShape || kind == kCharSprite || kind == kCharLoadedMovie || kind == kCharRootDisplay;
}

}  // namespace

void DisplayObject::FreeRenderData() {
  if (character != nullptr && character->kind == kCharTextField && extras().editText != nullptr)
    FreeEditTextDrawing(extras().editText);
  // Asked before the edges and records are freed, so that only objects that held data are counted.
  if (HasRenderData() && displayList != nullptr) ++displayList->renderDataFreed;
  if (edgeList != nullptr) {
    if (displayList != nullptr) FreeEdgeChain(&displayList->edgeOwner, edgeList);
    edgeList = nullptr;
  }
  if (renderRecords != nullptr) {
    FreeFillChain(renderRecords);
    renderRecords = nullptr;
  }
  if (CachedBitmap* cache = extras().cacheSurface) {
    if (displayList == nullptr) cache->ForgetEdges();  // its edges went with the list's allocator
    cache->FreeQuad();
    cache->FreeAreaQuads();
  }
}

void DisplayObject::FreeRenderDataTree() {
  VisitSubtree(this, [](DisplayObject* o) { o->FreeRenderData(); });
}

DrawingCommands* DisplayObject::EnsureDrawingCommands() {
  if (DrawingCommands* existing = GetDrawingCommands()) return existing;
  auto* list = new (std::nothrow) DrawingCommands(this);
  if (list == nullptr) return nullptr;
  SetDrawingCommands(list);
  // Reading the pointer back shows whether the object could store the list; one that was not taken
  // on is deleted here, so a null result leaves nothing behind.
  if (GetDrawingCommands() != list) {
    delete list;
    return nullptr;
  }
  return list;
}

int32_t DisplayObject::DrawingMovieVersion() { return timeline != nullptr ? timeline->GetVersion() : 8; }

void DisplayObject::DrawingChanged() {
  Invalidate();
  FreeRenderData();
}

// Builds the edges and fill records once and keeps them: while data exist, a call with another
// matrix or colour transform does not rebuild them, so FreeRenderData has to come first. A
// drawing-command list takes the place of the shape definition, and kinds without a branch below
// get no data. The mapper reaches only the shape parser.
void DisplayObject::BuildRenderData(const RenderState& state, const Scale9Mapper* mapper, bool noStrokes) {
  if (displayList == nullptr) return;
  RasterContext* raster = GetRasterContext();
  // Records made while there was no raster context carry a null context, so they are thrown away
  // and built again once there is one.
  if (renderRecords != nullptr && renderRecords->context == nullptr && raster != nullptr) FreeRenderData();
  if (HasRenderData()) return;
  if (character != nullptr && character->movie != nullptr && character->movie->loadFailed) return;
  // From version 8 on, a matrix that flattens an axis builds nothing: with a = 0 and b = 0 every x
  // lands on the same place, and the content shrinks to a line. Older timelines go on to build.
  if (timeline == nullptr || timeline->GetVersion() >= 8) {
    const SMatrix& m = state.matrix;
    if ((m.a == 0 && m.b == 0) || (m.c == 0 && m.d == 0)) return;
  }
  PlayerCore* player = displayList->player;
  EdgeOwner& owner = displayList->edgeOwner;
  // The edge owner belongs to the display list, not to this object, so factor and version are set
  // again before each build.
  owner.rasterFactor = raster != nullptr ? raster->factor : 1;
  owner.version = player != nullptr ? player->GetCurrentVersion() : 8;
  const bool isMask = extras().clipDepth != 0;
  const int k = kind();

  DrawingCommands* commands = DrawsCommands(k) ? GetDrawingCommands() : nullptr;
  if (commands != nullptr) {
    DrawingTarget target;
    target.raster = raster;
    target.owner = &owner;
    target.edges = &edgeList;
    target.fills = &renderRecords;
    target.matrix = state.matrix;
    target.colorTransform = state.colorTransform;
    target.isMask = isMask;
    commands->BuildEdges(target, noStrokes);
  } else if ((k == kCharShape || k == kCharMorph) && character->movie != nullptr &&
             character->definition != nullptr) {
    Sprite* movie = character->movie;
    // The definition becomes an offset into the movie's loaded bytes; one before the buffer or
    // past bytesLoaded, for example 1200 with 1000 loaded, builds nothing.
    const int32_t position = static_cast<int32_t>(character->definition - movie->buffer);
    if (movie->buffer == nullptr || position < 0 || position > movie->bytesLoaded) return;
    ShapeParserSettings settings;
    settings.movieVersion = movie->CachedVersion();
    settings.version8Rules = Version8Rules();
    settings.playerVersion = player != nullptr ? player->GetCurrentVersion() : 8;
    settings.factor = owner.rasterFactor;
    settings.bitmaps = movie;  // bitmap fills decode their pixels on first use
    ShapeParser parser(settings, movie->buffer, movie->bytesLoaded, position, state.matrix);
    parser.SetFormatForTag(character->tagCode);
    parser.raster = raster;
    parser.colorTransform = state.colorTransform;
    parser.target = &renderRecords;
    parser.mapper = mapper;
    bool corrupt = false;
    ShapeBuildTarget target{&owner, &edgeList, isMask, &corrupt};
    if (k == kCharShape) {
      BuildShape(&parser, target, true, noStrokes);
    } else {
      // The ratio is set before BuildMorph runs, since the parser is the only way it gets there.
      parser.ratio = extras().ratio;
      BuildMorph(&parser, target);
      if ((parser.error() || corrupt) && player != nullptr) player->FlagCorruptMovie();
    }
    parser.FreeStyles();
  } else if (k == kCharStaticText) {
    BuildStaticText(state);
  } else if (k == kCharVideo) {
    BuildVideo(state);
  } else if (k == kCharAttachedBitmap) {
    BuildAttachedBitmap(state);
  }
  // Only a build that left data is counted; an attempt that produced none is made again on the
  // next call.
  if (HasRenderData()) ++displayList->renderDataBuilt;
}

}  // namespace vxm
