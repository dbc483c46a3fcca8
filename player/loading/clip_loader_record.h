// The listener record of a clip loader's load: the target it names (a clip
// path or a level number), the object that hears the load's events, and
// how far the load came. The stream owns it until the load completes; then
// the loaded movie keeps it until its onLoadInit has been delivered.
#pragma once

#include <cstdint>

#include "core/script/script_value.h"

namespace vxm {

class GcRoot;
class Player;
class ScriptObject;
class Sprite;
class UrlStream;
struct UrlRequest;

struct ClipLoaderRecord {
  char* targetText = nullptr;  // MemAlloc; null for a level target
  int32_t level = -1;          // the level of a number target, else -1
  ScriptObject* listener = nullptr;
  GcRoot* root = nullptr;  // keeps the listener (counted) alive
  bool started = false;
  bool completed = false;
};

// A record for a target value (a level number, a path text or a clip) and
// the listener that hears the events; null without memory or target.
ClipLoaderRecord* NewClipLoaderRecord(Player& player, ScriptValue target, ScriptObject* listener);
void DeleteClipLoaderRecord(ClipLoaderRecord* record);
// Gives a queued request its loader record (the request owns it until its
// load starts).
void SetUrlRequestLoader(UrlRequest* request, ClipLoaderRecord* record);
// A request the filter refused: the listener hears onLoadError with the
// target clip (or undefined), "IllegalRequest" and 0; the record goes.
void ReportIllegalRequest(Player& player, ClipLoaderRecord* record);

}  // namespace vxm
