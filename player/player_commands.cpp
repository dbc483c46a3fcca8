// Player commands: opening a movie into level 0, creating and unloading
// levels, loads into targets, the common entry of URL requests with its
// host commands, the view computation (quality, zoom, stage size) and
// broadcasts to the listeners of the built-in objects.
#include <cstring>

#include "core/base/cstring_utils.h"
#include "player/interpreter/broadcast.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/player_settings.h"
#include "player/script_clips/target_paths.h"
#include "player/actions/url_requests.h"
#include "core/base/matrix.h"
#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/script/name_paths.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "core/base/string_buffer.h"
#include "net/file_url_paths.h"
#include "player/loading/url_stream.h"
#include "platform/system/file_io.h"
#include "platform/system/working_directory.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "player/loading/url_request_queue.h"
#include "player/security/movie_security.h"
#include "net/request_filter.h"
#include "render/display/stage_view.h"

namespace vxm {

namespace {

// LoadIntoTarget refuses a URL whose length reaches this value, so the longest one accepted has
// 4094 bytes.
constexpr size_t kMaxTargetUrlLength = 4095;

// Skips blanks and control characters before a scheme.
const char* SkipLeadingBlanks(const char* url) {
  while (*url != 0 && static_cast<unsigned char>(*url) <= ' ') ++url;
  return url;
}

// URLs that run script in a browser.
bool IsScriptLikeUrl(const char* url) {
  // The blanks go first so that a URL such as "  JavaScript:x" is still recognised; the prefix
  // test itself only ignores case.
  const char* p = SkipLeadingBlanks(url);
  return StartsWithNoCase(p, "javascript:") != nullptr || StartsWithNoCase(p, "vbscript:") != nullptr;
}

// Network schemes; everything else (file:, paths) reads local files.
bool IsNetworkUrl(const char* url) {
  // The test looks at the very start of the text, so a relative URL counts as local until it is
  // resolved. GetUrl therefore resolves before it asks.
  static const char* const kSchemes[] = {"http://", "https://", "ftp://", "rtmp://"};
  for (const char* scheme : kSchemes) {
    if (StartsWithNoCase(url, scheme) != nullptr) return true;
  }
  return false;
}


// The schemes a movie can be fetched by.
bool IsFetchedScheme(const char* url) {
  for (const char* scheme : {"file:", "http://", "https://", "ftp://"}) {
    if (StartsWithNoCase(url, scheme) != nullptr) return true;
  }
  return false;
}

bool PutVersionOn(Player& player, ScriptObject* object) {
  if (object == nullptr) return false;
  ScriptValue version;
  version.SetStringCopy(player, Player::kVersionString, 8);
  return version.IsStringOrName() &&
         object->PutProperty(player, player.wellKnownName(Player::kNameVersion), version, 0) != nullptr;
}

// The factor is 16.16 fixed point, 0x10000 being 1.0, and adding 0x8000 rounds a half up. For
// example, 101 scaled by 0x8000 is 50.5 and gives 51.
int64_t RoundHalfUpScale(int64_t value, int32_t factor) { return (value * factor + 0x8000) >> 16; }

}  // namespace

// True means that a load was started, not that the movie has arrived. A refused scheme or an
// overlong path returns before Reset, so the content already playing is not reset by it.
bool Player::OpenRootMovie(const char* pathOrUrl, bool encodingFlag) {
  (void)encodingFlag;  // URL texts are UTF-8 throughout
  abortFlag = false;
  if (pathOrUrl == nullptr || pathOrUrl[0] == 0) return false;
  // Set before the checks because EndRootMovieLoad reports nothing while this flag is false; the
  // early failures below would otherwise go unannounced.
  rootMovieLoading = true;
  StringBuffer url("");
  // "file:" is tested separately because a file URL may be written without "://", as in
  // "file:/a/b".
  if (std::strstr(pathOrUrl, "://") != nullptr || StartsWithNoCase(pathOrUrl, "file:") != nullptr) {
    url.AppendText(pathOrUrl);
    if (!IsFetchedScheme(pathOrUrl)) {
      EndRootMovieLoad("its scheme is not one the player fetches (file, http, https, ftp)");
      return false;
    }
  } else {
    // A path of this system: its file URL.
    char absolute[kMaxPathBytes];
    if (!AbsolutePathOf(pathOrUrl, absolute, sizeof absolute) || !PosixPathToFileUrl(absolute, &url)) {
      EndRootMovieLoad("the path is too long");
      return false;
    }
  }
  Reset();
  // Raised again so that the flag stands for the new load whatever Reset did to it.
  rootMovieLoading = true;
  SetBaseUrl(url.Data());
  UrlStreamRequest request;
  request.url = url.Data();
  request.target.SetInt(*this, 0);
  request.flags = 1;
  if (OpenUrlStream(request) != nullptr) return true;
  EndRootMovieLoad("no load could be started");
  return false;
}

// Reports the end of a level 0 load at most once per load. The flag is cleared before
// RootMovieEnded runs, so a second or nested call finds it false and returns false.
bool Player::EndRootMovieLoad(const char* problem) {
  if (!rootMovieLoading) return false;
  rootMovieLoading = false;
  RootMovieEnded(problem);
  return true;
}

// Returns the sprite of a level, making it if needed, or null when the number is refused or the
// sprite can't be built. With keep false, what the level held is dropped first; with keep true it
// stays.
Sprite* Player::GetOrCreateLevel(int32_t level, bool keep, bool allowHigh) {
  if (level < 0 || (level >= kFirstHighLevel && !allowHigh)) return nullptr;
  Sprite* level0 = levelZero();
  // Replacing a level 0 in use resets the whole player. The resetting test stops a Reset already
  // under way from starting another, and a level 0 with neither header nor stream needs none.
  if (level == 0 && level0 != nullptr && !keep && !resetting && (level0->headerRead || level0->stream != nullptr)) {
    Reset();
  }
  // Looked up after the possible Reset, which may have changed the levels; level0 from above must
  // not be relied on from here.
  Sprite* s = FindLevel(level);
  if (s != nullptr && !keep && (level != 0 || s->headerRead || s->stream != nullptr)) s->Unload();
  if (s == nullptr) {
    s = new (collector()) Sprite(this);
    if (s == nullptr) return nullptr;
    if (s->scriptObject == nullptr) {
      delete s;
      return nullptr;
    }
    // The depth of a level's sprite equals its level number; UnloadClip depends on this when it
    // looks a clip up with FindLevel.
    s->depth = level;
    SetLevel(level, s);
  }
  {
    // The version property is written with no security context in force. The running context is
    // then restored and also becomes that of the level's script object, for a level that already
    // existed as well as for a new one.
    SecurityContext* running = currentContext;
    currentContext = nullptr;
    PutVersionOn(*this, s->scriptObject);
    currentContext = running;
    if (running != nullptr && s->scriptObject != nullptr) s->scriptObject->SetSecurityContext(running);
  }
  return s;
}

void Player::UnloadLevel(int32_t level) {
  if (level == 0) {
    Reset();
    return;
  }
  Sprite* s = FindLevel(level);
  if (s == nullptr) return;
  // Unlinked before the delete so that the level list never holds a pointer to a freed sprite.
  UnlinkLevel(s);
  delete s;
}

void Player::UnloadClip(TimelineThread* clip, bool keep) {
  if (clip == nullptr || clip->displayObject == nullptr) return;
  DisplayObject* o = clip->displayObject;
  // A clip is a level when it sits directly under the display root, is the main timeline of its
  // own movie, and is what FindLevel returns for its depth. Such a clip is unloaded as a level;
  // others are replaced by an empty clip in their parent's timeline.
  if (o->parent == displayList().root && clip->movie == clip && FindLevel(clip->depth) == clip->movie) {
    UnloadLevel(clip->depth);
    return;
  }
  if (o->parent == nullptr || o->parent->timeline == nullptr) return;
  Sprite::ReplaceWithEmptyClip(o->parent->timeline, clip, keep);
}

TimelineThread* Player::FindClipByPath(const char* path) {
  return path != nullptr ? vxm::FindClipByPath(*this, nullptr, path) : nullptr;
}

// Returns 1 only when a stream was opened. An unload through an empty URL also returns 0, so 0
// does not by itself mean failure.
int Player::LoadIntoTarget(const char* url, ScriptValue target, const UrlStreamRequest& request) {
  if (url == nullptr || std::strlen(url) >= kMaxTargetUrlLength) return 0;
  target = target.LookThrough();
  if (target.IsStringOrName()) {
    // The copy belongs to this function and is needed just for the lookup. The request still
    // carries the target as a path string, not the clip found here.
    char* path = target.GetStringCopy(*this);
    TimelineThread* clip = path != nullptr ? FindClipByPath(path) : nullptr;
    MemFree(path);
    if (clip == nullptr) return 0;
    // Loading variables leaves the clip's content alone, and a clip already marked unloaded is not
    // unloaded twice.
    if ((request.flags & kRequestVariables) == 0 && (clip->flags & kTlUnloaded) == 0) UnloadClip(clip, true);
    Sprite* level0 = levelZero();
    // From version 6 of the level 0 movie on, an empty URL ends here, the unload above having been
    // the whole effect. Older movies go on and resolve the empty URL.
    if (url[0] == 0 && level0 != nullptr && level0->MovieVersion() >= 6) return 0;
  } else if (url[0] == 0 && target.IsNumber() && (request.flags & kRequestVariables) == 0) {
    // An empty URL aimed at a number unloads that level: target 3 removes level 3, while target 0
    // resets the player.
    UnloadLevel(static_cast<int32_t>(target.NumberValue()));
    return 0;
  }
  char* resolved = ResolveUrlText(url);
  if (resolved == nullptr) return 0;
  UrlStreamRequest open = request;
  open.url = resolved;
  open.target = target;
  const int result = OpenUrlStream(open) != nullptr ? 1 : 0;
  MemFree(resolved);
  return result;
}

int Player::GetUrl(const char* url, const char* window, const uint8_t* postData, int32_t postLength,
                   ScriptObject* targetObject, uint32_t flags, const SecurityContext* security) {
  return GetUrl(url, window, postData, postLength, targetObject, flags, security, UrlLoadExtras{});
}

// Sorts a request by kind, in order: local reads that are switched off, print URLs, host commands,
// browser windows, and finally loads into a target. Only the last can return non-zero, and the
// earlier kinds must be taken out first because they share the same URL and window arguments.
int Player::GetUrl(const char* url, const char* window, const uint8_t* postData, int32_t postLength,
                   ScriptObject* targetObject, uint32_t flags, const SecurityContext* security,
                   const UrlLoadExtras& extras) {
  if (window == nullptr) window = "";
  if (url != nullptr && globals() != nullptr && globals()->settings.localFileReadDisable != 0) {
    char* resolved = ResolveLoadUrlText(url);
    bool local = resolved != nullptr && !IsNetworkUrl(resolved);
    MemFree(resolved);
    if (local) return 0;
  }
  if (url == nullptr) url = "";
  if (HandlePrintUrl(*this, url, window)) return 0;
  if (UrlHasPrefix(url, "VXCommand:")) {
    // The caller's context is visible to the host command only while it runs. The previous value
    // is put back rather than null, so a command sent from within another leaves the outer one's
    // context intact.
    const SecurityContext* saved = hostCommandSecurity;
    hostCommandSecurity = security;
    SendHostCommand(url, window);
    hostCommandSecurity = saved;
    return 0;
  }
  ScriptValue target = ScriptValue::Undefined();
  // A given object wins over a level name in window, and a level name wins over a clip path. If
  // none applies, target stays undefined and window names a browser window.
  int32_t level = ParseLevelPrefix(window, false, caseSensitive());
  if (targetObject != nullptr) {
    target.SetObject(*this, targetObject);
  } else if (level >= 0) {
    target.SetInt(*this, level);
  } else if ((flags & kRequestClipTarget) != 0) {
    target.SetStringCopy(*this, window, 8);
  }
  // Script URLs go only where the host page allows them (a context bound
  // to no record counts as untrusted); the system browser gets only the
  // schemes it may.
  if (IsScriptLikeUrl(url) && security != nullptr) {
    // A script URL can only go to the browser, so one with a load target or a policy file or clip
    // flag is dropped.
    if (!target.IsUndefined() || (flags & (kRequestPolicyFile | kRequestClipTarget)) != 0) return 0;
    if (RecordOf(security) == nullptr || !AllowScriptUrl(*this, security, 0)) return 0;
  }
  if (target.IsUndefined() && (flags & kRequestPolicyFile) == 0) {
    char* resolved = ResolveUrlTextIfBased(url);
    if (resolved != nullptr && resolved[0] != 0 && IsBrowserUrlAllowed(resolved)) {
      OpenUrlInBrowser(resolved, window, postData, postLength, static_cast<int>(flags & 3), 0);
    }
    MemFree(resolved);
    return 0;
  }
  UrlStreamRequest request;
  request.postData = postData;
  request.postLength = postLength;
  request.flags = flags;
  request.headerBlock = extras.headerBlock;
  request.loaderRecord = extras.loaderRecord;
  if (extras.loadContext != nullptr) request.loadContext = *extras.loadContext;
  return LoadIntoTarget(url, target, request);
}

// Follows the dotted path from the global object of each script domain and broadcasts method on
// the object found there. True means that at least one of these broadcasts reported a call.
bool Player::BroadcastToListeners(const char* path, const char* method, const ScriptValue* args, int count,
                                  bool runNow) {
  (void)runNow;
  if (path == nullptr || method == nullptr || scriptDomains() == nullptr) return false;
  // The clock starts only for the outermost script; restarting it in a nested broadcast would give
  // the running script more time.
  if (scriptNesting == 0 && interpreter != nullptr) interpreter->timeLimit.Start(ScriptClockNow());
  bool called = false;
  ScriptDomains* domains = scriptDomains();
  for (uint32_t i = 0; i < domains->count(); ++i) {
    ScriptObject* object = domains->At(i).global;
    const char* p = path;
    // Each pass resolves one part: for "a.b" first "a", then "b", after which p stands on the
    // final zero. A part that is missing or no object makes object null, and this domain is
    // skipped.
    while (object != nullptr && *p != 0) {
      const char* dot = std::strchr(p, '.');
      size_t length = dot != nullptr ? static_cast<size_t>(dot - p) : std::strlen(p);
      char* part = StrNDup(p, length);
      ScriptValue value = ScriptValue::Undefined();
      if (part == nullptr || GetMemberByCName(*this, object, part, &value, 0, nullptr) == 0) value.SetUndefined();
      MemFree(part);
      value = value.LookThrough();
      object = value.IsObject() ? value.Object() : nullptr;
      p = dot != nullptr ? dot + 1 : p + length;
    }
    if (object != nullptr && BroadcastByName(*this, object, method, args, count, false)) called = true;
  }
  return called;
}

void Player::CheckStageResize() {
  SRect client;
  GetClientRect(&client);
  if (client.IsEmpty()) GetViewRect(&client);
  Sprite* root = levelZero();
  int32_t width = 0, height = 0;
  if (root != nullptr && root->headerRead) {
    // Frame rectangles are in twentieths of a pixel, so a width of 11000 gives 550.
    width = static_cast<int32_t>(root->frameRect.Width() / 20);
    height = static_cast<int32_t>(root->frameRect.Height() / 20);
  }
  if ((scaleMode & kScaleModeMask) == kScaleNoScale && !client.IsEmpty()) {
    width = static_cast<int32_t>(client.Width());
    height = static_cast<int32_t>(client.Height());
  }
  // The new size is stored before the broadcast, so a listener that causes another RecalcView does
  // not trigger the event again for the same size. During a reset the size is updated silently.
  const bool resized = !resetting && (width != stageWidth || height != stageHeight);
  stageWidth = width;
  stageHeight = height;
  if (resized) BroadcastToListeners("Stage", "onResize", nullptr, 0, false);
}

// Recomputes the stage view after a change of quality, zoom, scale mode or window. Mode 1 then
// calls UpdateScreen and mode 2 PaintDirtyNow, even with no movie loaded; other modes only
// compute.
void Player::RecalcView(int mode) {
  CheckStageResize();
  Sprite* root = levelZero();
  SRect window;
  GetViewRect(&window);
  if (root != nullptr && root->headerRead && window.xmax > window.xmin && window.ymax > window.ymin) {
    const int32_t q = quality < 0 ? 0 : quality > 2 ? 2 : quality;
    // The renderer's quality flags: bitmap smoothing switched off, and area
    // averaging of minified bitmaps allowed.
    StageView& view = displayList().view;
    const bool best = bestQuality && quality == 2;
    // From version 8 on, smoothing depends on quality alone. In older movies it is off for those
    // with several frames unless best quality is set, so an old single-frame movie stays smoothed
    // even at quality 0.
    if (root->MovieVersion() >= 8) {
      view.smoothingOff = quality == 0;
      view.bestQuality = best;
    } else {
      view.smoothingOff = root->frameCount > 1 && !best;
      view.bestQuality = false;
    }
    const uint32_t flags = (static_cast<uint32_t>(scaleMode) & kScaleModeMask) |
                           (viewFlags & (kAlignLeft | kAlignRight | kAlignTop | kAlignBottom));
    const bool zoomed = !zoomRect.IsEmpty() && (scaleMode & kScaleModeMask) != kScaleNoScale;
    displayList().SetStageView(zoomed ? zoomRect : root->frameRect,
                               SRect{0, static_cast<int32_t>(window.Width()), 0, static_cast<int32_t>(window.Height())},
                               q, flags);
    if (storage_ != nullptr) storage_->LayoutDialog();
  }
  if (mode == 1) {
    UpdateScreen();
  } else if (mode == 2) {
    PaintDirtyNow();
  }
}

void Player::SetQuality(int32_t q) {
  // Stored as given; RecalcView limits the value it uses to 0 to 2.
  quality = q;
  autoQuality = false;
  RecalcView(2);
}

bool Player::SetQualityByName(const char* name) {
  return name != nullptr && SetPlayerQualityByName(*this, name);
}

void Player::ShowActualSize() {
  if ((viewFlags & kViewActualSizeShowsClient) == 0) {
    zoomRect.SetEmpty();
    scaleMode = kScaleNoScale;
  } else {
    SRect client;
    GetClientRect(&client);
    if (client.IsEmpty()) GetViewRect(&client);
    // Pixels become twentieths: a client area 400 wide gives a zoom rectangle 8000 wide, starting
    // at the stage origin.
    zoomRect = SRect{0, static_cast<int32_t>(client.Width() * 20), 0, static_cast<int32_t>(client.Height() * 20)};
  }
  RecalcView(2);
}

void Player::ShowAll() {
  // Only the no-scale mode is replaced; other scale modes are kept.
  if ((scaleMode & kScaleModeMask) == kScaleNoScale) scaleMode = kScaleShowAll;
  zoomRect.SetEmpty();
  RecalcView(2);
}

// The factor scales the visible area, not the picture: 0x8000 halves the area and so zooms in,
// 0x20000 zooms out. The optional point is in window pixels and becomes the new centre.
void Player::ZoomByFactor(int32_t factor, const SPoint* point) {
  SRect client;
  GetViewRect(&client);
  if (client.IsEmpty() || factor <= 0) return;
  SMatrix device;
  displayList().GetDeviceMatrix(&device);
  SMatrix inverse;
  SMatrix::Invert(device, &inverse, Version8RulesApply());
  SRect area;
  SMatrix::TransformRect(inverse, SRect{0, static_cast<int32_t>(client.Width()), 0, static_cast<int32_t>(client.Height())},
                         &area);
  zoomRect = area;
  SPoint centre{static_cast<int32_t>((int64_t{area.xmin} + area.xmax) / 2),
                static_cast<int32_t>((int64_t{area.ymin} + area.ymax) / 2)};
  if (point != nullptr) SMatrix::TransformPoint(inverse, *point, &centre);
  ZoomToRect(static_cast<int32_t>(RoundHalfUpScale(area.Width(), factor)),
             static_cast<int32_t>(RoundHalfUpScale(area.Height(), factor)), centre.x, centre.y);
}

void Player::ZoomToRect(int32_t width, int32_t height, int32_t centreX, int32_t centreY) {
  // RecalcView ignores zoomRect in no-scale mode, so the zoom would have no effect without this
  // change.
  if ((scaleMode & kScaleModeMask) == kScaleNoScale) scaleMode = kScaleShowAll;
  Sprite* root = levelZero();
  SRect client;
  GetViewRect(&client);
  if (root == nullptr || !root->headerRead) return;
  // Width is in twentieths and the client size in pixels, so the smallest area shows one twentieth
  // per window pixel, a magnification of 20. This also lifts zero or negative sizes to a usable
  // value.
  if (width < client.Width()) width = static_cast<int32_t>(client.Width());
  if (height < client.Height()) height = static_cast<int32_t>(client.Height());
  const SRect frame = root->frameRect;
  int64_t left = int64_t{centreX} - width / 2;
  int64_t top = int64_t{centreY} - height / 2;
  // The far edge is corrected first and the near edge last, so an area larger than the frame
  // starts at the frame's near edge. With a frame of 0 to 11000, width 4000 and centre 10000, left
  // goes from 8000 to 7000.
  if (left + width > frame.xmax) left = int64_t{frame.xmax} - width;
  if (left < frame.xmin) left = frame.xmin;
  if (top + height > frame.ymax) top = int64_t{frame.ymax} - height;
  if (top < frame.ymin) top = frame.ymin;
  SRect wanted{static_cast<int32_t>(left), static_cast<int32_t>(left + width), static_cast<int32_t>(top),
               static_cast<int32_t>(top + height)};
  SRect shown;
  SRect::Intersect(wanted, frame, &shown);
  // An area covering the whole frame is stored as no zoom, which makes RecalcView use the frame
  // itself.
  if (!shown.IsEmpty() && (shown.Width() < frame.Width() || shown.Height() < frame.Height())) {
    zoomRect = shown;
  } else {
    zoomRect.SetEmpty();
  }
  RecalcView(2);
}

}  // namespace vxm
