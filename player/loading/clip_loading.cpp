// Loading content into clips: sniffing the first bytes, the movie path and
// the data path, the steps after new movie bytes, and the end of a load.
#include "player/loading/clip_loading.h"

#include <cstring>
#include <string>

#include "core/memory/garbage_collector.h"
#include "player/interpreter/action_interpreter.h"
#include "player/interpreter/function_call.h"
#include "player/interpreter/interpreter_state.h"
#include "player/actions/use_codepage.h"
#include "core/script/value_stack.h"
#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/script/name_paths.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "core/base/string_buffer.h"
#include "core/base/text_conversion.h"
#include "core/base/utf8.h"
#include "media/codec/content_sniffing.h"
#include "net/url_variables.h"
#include "player/timeline/clip_events.h"
#include "player/input/edit_text_hooks.h"
#include "player/display/display_object.h"
#include "player/security/loaded_movie_security.h"
#include "player/loading/sound_loads.h"
#include "player/movie/movie_stream.h"
#include "player/loading/url_stream.h"
#include "player/loading/video_stream_loads.h"
#include "player/player.h"
#include "player/movie/sprite.h"

namespace vxm {

namespace {

// The first sniff buffer is sized from the stream's announced total, which
// the sender chooses: never more than this up front; it grows on demand.
constexpr size_t kMaxInitialSniffBuffer = size_t{1} << 22;

// Either sound flag counts here. Code that treats the two sorts of sound differently tests
// kRequestStreamingSound by itself.
bool IsSoundLoad(const Sprite* s) { return (s->loadFlags & (kRequestStreamingSound | kRequestEventSound)) != 0; }

// A sprite without a stream can only be complete through its frame count; with a stream, the
// arrival of the whole stream is enough even if frames are still unread.
bool LoadCompleteNow(const Sprite* s) {
  return s->framesLoaded == Movie::kAllFramesLoaded || (s->stream != nullptr && s->stream->complete());
}

// Loads whose bytes are text or data for an object or a target, not a movie.
bool IsDataLoad(const Sprite* s) {
  return !s->load.target.IsUndefined() || s->load.objectData || s->load.policyFile;
}

// Both the sniffed kind and the request flag are needed: an MP3 asked for as an event sound gets
// kLoadEventMp3 and is wrapped whole at the end instead.
bool IsStreamingSoundMovie(const Sprite* s) {
  return s->load.kind == kLoadStreamMp3 && (s->loadFlags & kRequestStreamingSound) != 0;
}

// The movie path: bytes of a movie file (a streaming-sound movie, made as
// it plays, takes the data path).
bool OnMoviePath(const Sprite* s) { return !IsDataLoad(s) && !IsStreamingSoundMovie(s); }

}  // namespace

// Makes room for n bytes past count and a total of at least minCapacity. On failure the old
// contents stay as they were. Growth is by half, so many small appends don't each copy: a full
// buffer of 100 bytes asked for 10 more grows to 150, while an empty one asked for 10 starts at
// 64.
bool LoadBuffer::Reserve(size_t n, size_t minCapacity) {
  // Without this test count + n could wrap round to a small number and pass for space that is
  // already there.
  if (n > SIZE_MAX - count) return false;
  size_t needed = count + n;
  if (needed <= capacity && minCapacity <= capacity) return true;
  size_t grown = capacity + capacity / 2;
  if (grown < needed) grown = needed;
  if (grown < minCapacity) grown = minCapacity;
  if (grown < 64) grown = 64;
  auto* bigger = static_cast<uint8_t*>(MemAlloc(grown + 1));  // + 1: room for a terminating zero
  if (bigger == nullptr) return false;
  if (count != 0) std::memcpy(bigger, data, count);
  MemFree(data);
  data = bigger;
  capacity = grown;
  return true;
}

bool LoadBuffer::Append(const uint8_t* bytes, size_t n) {
  if (!Reserve(n)) return false;
  if (n != 0) std::memcpy(data + count, bytes, n);
  count += n;
  return true;
}

bool LoadBuffer::Terminate() {
  // A load that brought no bytes has no storage yet; asking for a capacity of 1 creates some, so
  // that readers find an empty string instead of null.
  if (data == nullptr && !Reserve(0, 1)) return false;
  data[count] = 0;  // capacity always leaves one byte beyond count
  return true;
}

void LoadBuffer::Free() {
  MemFree(data);
  *this = LoadBuffer{};
}

void Sprite::SetLoadTarget(ScriptValue target) { load.target.AssignField(GarbageCollector::Of(this), this, target); }

// Buffers are freed and the target is cleared first, because the plain reset of load overwrites
// their fields: the buffer pointers would be lost, and the target would change without going
// through AssignField. The request flags are stored after that and steer every later step of the
// load.
void Sprite::BeginLoad(uint32_t requestFlags) {
  load.sniff.Free();
  load.data.Free();
  FreeMp3Ring();
  SetLoadTarget(ScriptValue::Undefined());
  load = SpriteLoad{};
  loadFlags = requestFlags;
  SetOwnedNameRecord(nullptr);
}

void Sprite::SetExpectedLength(int64_t total) { load.announced = total; }

// Shows the size to a script object that receives the load. An unknown total given as -1 is shown
// as 0; targets that are strings or numbers, and video streams, get nothing.
void Sprite::SetBytesTotal(int64_t total) {
  ScriptValue target = load.target.LookThrough();
  if (!target.IsObject() || player == nullptr || IsVideoStreamLoad(this)) return;
  target.Object()->PutNumberByName(*player, "_bytesTotal", static_cast<double>(total < 0 ? 0 : total));
}

// Takes each chunk as it arrives. Movies, XML, and loads for objects or policy files go straight
// on to PushLoadData. Everything else gathers in load.sniff until its kind is known; images and
// event sounds then stay there until OnLoadComplete, while a streaming MP3 is passed on chunk by
// chunk.
void Sprite::OnLoadData(const uint8_t* data, size_t n) {
  if (n == 0) return;
  load.received += static_cast<int64_t>(n);
  if (soundLevelReleased) return;
  if (soundLink != nullptr) OnSoundLevelData(this, data, n);
  // Only possible while nothing has been gathered, so no earlier bytes can be skipped. For an
  // object or an objectData load the content isn't looked at: even a JPEG is passed on as data.
  if (load.sniff.data == nullptr && load.kind == kLoadUndecided &&
      (IsMovieOrXml(n, data) || load.target.LookThrough().IsObject() || load.objectData)) {
    load.kind = kLoadMovieOrText;
  }
  if (load.kind == kLoadMovieOrText || load.policyFile) {
    // When a sound was asked for and a movie or XML came, the bytes are dropped here instead of
    // being played as a movie.
    if (!IsSoundLoad(this)) {
      PushLoadData(data, n);
      ProcessLoadedData();
    }
    return;
  }

  if (load.sniff.data == nullptr) {
    size_t first = n;
    const bool streaming = (loadFlags & kRequestStreamingSound) != 0;
    // Taking the announced size at once saves regrowing: with 10000 announced and a first chunk of
    // 1460, the buffer starts at 10000. A streaming sound empties the buffer after each chunk, so
    // it needs room for one chunk only.
    if (!streaming && load.announced > 0 && static_cast<uint64_t>(load.announced) > n) {
      first = static_cast<uint64_t>(load.announced) < kMaxInitialSniffBuffer ? static_cast<size_t>(load.announced)
                                                                              : kMaxInitialSniffBuffer;
      // Only the cap can bring first below n, when a single chunk is larger than 4194304 bytes.
      if (first < n) first = n;
    }
    if (!load.sniff.Reserve(n, first)) return;  // no memory: the chunk is dropped
  } else if (load.sniff.capacity - load.sniff.count < n) {
    // Asks for a fifth of the gathered bytes or the chunk, whichever is larger; Reserve still
    // grows by half if that gives more. With capacity 1000 and count 900, a chunk of 200 asks for
    // 1200 and gets 1500, and a chunk of 800 asks for 1800 and gets it.
    size_t step = load.sniff.count / 5 > n ? load.sniff.count / 5 : n;
    if (!load.sniff.Reserve(n, load.sniff.capacity + step)) return;
  }
  load.sniff.Append(data, n);

  // Repeated over all gathered bytes with each chunk until a kind is found, so a signature split
  // between two chunks is still recognised.
  if (load.kind == kLoadUndecided) {
    const uint8_t* b = load.sniff.data;
    const size_t count = load.sniff.count;
    if (IsMovieOrXml(count, b)) {
      load.kind = kLoadMovieOrText;
      if (!IsSoundLoad(this)) {
        PushLoadData(b, count);
        ProcessLoadedData();
      }
      // Freed only after the push, since b points into this buffer. Later chunks find the kind set
      // and take the direct way at the top.
      load.sniff.Free();
      return;
    }
    // JPEG is accepted for any version, PNG and GIF from version 8 on. Below that they stay
    // undecided, and OnLoadComplete pushes their bytes like those of any unknown content.
    if (count >= 2 && b[0] == 0xFF && b[1] == 0xD8) {
      load.kind = kLoadJpeg;
    } else if (CachedVersion() >= 8 && IsPngSignature(count, b)) {
      load.kind = kLoadPng;
    } else if (CachedVersion() >= 8 && IsGifSignature(count, b)) {
      load.kind = kLoadGif;
    } else if (IsSoundLoad(this) && IsMp3Data(count, b)) {
      load.kind = (loadFlags & kRequestStreamingSound) != 0 ? kLoadStreamMp3 : kLoadEventMp3;
    }
    // Runs once, on the chunk that settles the kind. OnLoadComplete makes the same call for
    // content that is still undecided at the end.
    if (load.kind != kLoadUndecided) GiveLoadedContentContext(this);
  }
  if (load.kind == kLoadStreamMp3) {
    WrapStreamingMp3(load.sniff.data, load.sniff.count);
    // Only the count is reset: the storage stays for the next chunk, and the bytes just wrapped
    // are not wrapped twice.
    load.sniff.count = 0;
    ProcessLoadedData();
  }
}

// Routes a piece to one of four places: the movie reader, a video stream, a sound that plays as it
// arrives, or load.data for text and replies. Errors stick in loadError, so once a piece is lost
// the later ones of that load are ignored.
void Sprite::PushLoadData(const uint8_t* data, size_t n) {
  if (OnMoviePath(this)) {
    if (loadFailed || loadError != 0) return;
    const bool hadHeader = headerRead;
    if (!PushMovieBytes(data, n)) {
      // A code already set by PushMovieBytes is kept; -1 only fills in when there is none.
      if (loadError == 0) loadError = -1;
      return;
    }
    Player* p = player != nullptr ? player->AsPlayer() : nullptr;
    // True only for the piece that completes the header, so the window is fitted once and only by
    // the movie in level zero.
    if (!hadHeader && headerRead && p != nullptr && IsLevelZero()) {
      int32_t w = 0, h = 0;
      if (GetFrameSizePixels(&w, &h)) p->ResizeWindowToMovie(w, h);
    }
    // Binding comes before the query variables, so none are set on a movie whose binding failed.
    // While securityBound stays unset, the next piece tries again.
    if (attributesProcessed && !load.securityBound && !BindLoadedMovieSecurity(this)) return;
    if (attributesProcessed && !load.queryDecoded) {
      // Set before the conditions below are tested, so there is one attempt per load, even when
      // the sprite has no url or script object.
      load.queryDecoded = true;
      if (url != nullptr && scriptObject != nullptr && player != nullptr) {
        Player* owner = player->AsPlayer();
        LoadQueryVariables(*player, scriptObject, url, version, owner != nullptr && owner->GetUrlQueryDecodingFlag());
      }
    }
    return;
  }
  // -2 means that a piece could not be stored. Adding later pieces would leave a gap in the middle
  // of the data; LoadVariablesIntoClip also checks this code to report a remoting reply as failed.
  if (loadError == -2) return;
  // A stream's file goes to the stream as it arrives.
  if (IsVideoStreamLoad(this)) {
    DeliverVideoStreamData(this, data, n);
    return;
  }
  if (IsStreamingSoundMovie(this)) {
    AppendStreamedMovie(data, n);
    return;
  }
  if (!load.data.Append(data, n)) {
    loadError = -2;
    return;
  }
  if (load.policyFile) return;
  ScriptValue target = load.target.LookThrough();
  if (target.IsObject() && player != nullptr) {
    target.Object()->PutNumberByName(*player, "_bytesLoaded", static_cast<double>(load.data.count));
  }
}

// Called after each push. In level zero it starts playback as soon as enough has arrived; in any
// other sprite it fires the load event once. Data loads leave at the top, as their delivery waits
// for LoadVariablesIntoClip.
void Sprite::ProcessLoadedData() {
  Player* p = player != nullptr ? player->AsPlayer() : nullptr;
  if (p == nullptr || IsDataLoad(this)) return;
  TargetGuard guard;
  guard.Enter(*p, this);
  const bool complete = LoadCompleteNow(this);
  if (IsLevelZero()) {
    if (p->playing || !headerRead) return;
    const bool compressed = stream != nullptr && stream->header().compressed;
    if (compressed) {
      // A compressed movie must have one whole frame, or be complete, before it is started; until
      // then each call only refreshes the view.
      if (framesLoaded < 1 && !complete) {
        p->RecalcView(0);
        return;
      }
      GotoFrame(0, true);
    } else {
      GotoFrame(0, true);
      // The first frame could not be reached with the bytes so far, so the start is left to a
      // later call unless no more bytes will come.
      if (currentFrame != 0 && !complete) return;
    }
    if (movieFrameCount <= 1 && p->autoQuality) p->quality = 2;
    p->StartFrameClock();
    p->RestartFrameTimer();
    p->RecalcView(2);
    // With a script already running, the queued actions are left alone rather than run in the
    // middle of it.
    if (p->scriptNesting == 0) ActionInterpreter::DoActions(*p, false);
    return;
  }
  if ((flags & kTlLoadFired) != 0 || load.loadEventFired) return;
  const bool displayed = displayObject != nullptr && displayObject->parent != nullptr;
  if (displayed && (framesLoaded > 0 || complete)) {
    // Set before the dispatch, so that a handler leading back into this method finds it set and
    // the event isn't sent twice.
    load.loadEventFired = true;
    DispatchClipEvent(kClipEventLoad, 0, false, true);
    flags |= kTlLoadFired;
    int32_t width = 0, height = 0;
    if (GetFrameSizePixels(&width, &height)) NotifyEditTextImageLoaded(displayObject, width, height);
  }
}

// Finishes content that had to arrive whole: images and event sounds are wrapped as a movie from
// the sniff buffer. Movies and streaming sounds were pushed on arrival and need little or nothing
// more.
void Sprite::OnLoadComplete() {
  if (load.kind == kLoadUndecided) GiveLoadedContentContext(this);
  switch (load.kind) {
    case kLoadJpeg:
    case kLoadPng:
    case kLoadGif: {
      // WrapMediaAsMovie takes 1 for JPEG, 2 for PNG and 3 for GIF; the event sound below passes
      // 0.
      const int type = load.kind == kLoadJpeg ? 1 : load.kind == kLoadPng ? 2 : 3;
      WrapMediaAsMovie(load.sniff.data, load.sniff.count, type);
      ProcessLoadedData();
      break;
    }
    case kLoadEventMp3:
      WrapMediaAsMovie(load.sniff.data, load.sniff.count, 0);
      ProcessLoadedData();
      if (soundLink != nullptr) OnSoundLevelFile(this, load.sniff.data, load.sniff.count);
      break;
    case kLoadStreamMp3:
      ProcessLoadedData();
      break;
    default:
      // Bytes left here are of a kind never recognised, such as "a=1&b=2" loaded for a level: it
      // is neither movie nor XML, and its target is not an object. The push moves it to load.data,
      // from where it is later delivered.
      if (!IsSoundLoad(this) && load.sniff.count != 0) {
        PushLoadData(load.sniff.data, load.sniff.count);
        ProcessLoadedData();
      }
      break;
  }
  load.sniff.Free();
}

// Takes the answer to the access check, which may come before or after the last byte. A refusal
// ends the load at once. A grant finishes it only if the bytes are already in (completionPending);
// otherwise the end of the load does so.
void Sprite::OnVariablesLoaded(bool success) {
  // Cleared first, or LoadVariablesIntoClip would see the load as still waiting and merely mark it
  // pending again.
  load.waitingForAccess = false;
  if (load.complete) return;
  const int version = player != nullptr ? player->GetCurrentVersion() : 8;
  if (!success) {
    LoadVariablesIntoClip(this, false, version);
  } else if (load.completionPending) {
    load.completionPending = false;
    // This may delete a temporary sprite, so nothing after it may touch the members.
    LoadVariablesIntoClip(this, true, version);
  }
}

// Returns a new zero-terminated UTF-8 string that the caller releases with MemFree, or null
// without memory. A byte order mark decides the encoding; only text without one is read in the
// system code page, if the movie asks for that.
char* Sprite::DecodeLoadedText(bool urlEncoded) {
  const uint8_t* b = load.data.data;
  size_t n = load.data.count;
  if (b == nullptr) {
    auto* empty = static_cast<char*>(MemAlloc(1));
    if (empty != nullptr) empty[0] = 0;
    return empty;
  }
  const bool littleEndian = n >= 2 && b[0] == 0xFF && b[1] == 0xFE;
  const bool bigEndian = n >= 2 && b[0] == 0xFE && b[1] == 0xFF;
  if (littleEndian || bigEndian) {
    // The mark is left out and an odd last byte is ignored: 7 bytes give (7 - 2) / 2 = 2 units.
    size_t units = (n - 2) / 2;
    auto* wide = static_cast<uint16_t*>(MemAlloc((units + 1) * sizeof(uint16_t)));
    if (wide == nullptr) return nullptr;
    for (size_t i = 0; i < units; ++i) {
      const uint8_t* u = b + 2 + 2 * i;
      wide[i] = static_cast<uint16_t>(u[0] | u[1] << 8);  // read as little-endian; swapped below
    }
    wide[units] = 0;
    char* text = Utf16ToUtf8(wide, bigEndian);
    MemFree(wide);
    return text;
  }
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    b += 3;
    n -= 3;
  } else if (player != nullptr && IsUseCodepage(*player)) {
    // Text in the system code page. URL-encoded text is unescaped first
    // (its "&", "+", "=" and "%" stay escaped) so that escaped code-page
    // bytes are converted too.
    if (!urlEncoded) return ConvertTextToUtf8(b, n, kEncodingSystem);
    StringBuffer unescaped("");
    const std::string raw(reinterpret_cast<const char*>(b), n);
    const int version = player->GetCurrentVersion();
    for (const char* p = raw.c_str(); *p != 0;) p = DecodeUrlChar(p, &unescaped, version, true, true, false);
    return ConvertTextToUtf8(reinterpret_cast<const uint8_t*>(unescaped.Data()), unescaped.Length(), kEncodingSystem);
  }
  // What remains is taken as UTF-8 already and copied unchanged, without its mark.
  auto* text = static_cast<char*>(MemAlloc(n + 1));
  if (text == nullptr) return nullptr;
  std::memcpy(text, b, n);
  text[n] = 0;
  return text;
}

namespace {

// The level or clip that a loadVariables target names; a missing level is
// created and shown.
Sprite* ResolveVariablesTarget(Player& p, ScriptValue target, TimelineThread** clip) {
  *clip = nullptr;
  target = target.LookThrough();
  int32_t level = -1;
  if (target.IsStringOrName()) {
    char* text = target.GetStringCopy(p);
    if (text == nullptr) return nullptr;
    *clip = p.FindClipByPath(text);
    // A path to an existing clip wins; the text is read as a level name only when no clip matches.
    if (*clip == nullptr) level = ParseLevelPrefix(text, false, p.caseSensitive());
    MemFree(text);
    // A clip found by path is handed back through clip alone. The null result means that it isn't
    // a level, not that the search failed, so callers must look at clip.
    if (*clip != nullptr) return nullptr;
  } else if (target.IsNumber()) {
    level = static_cast<int32_t>(target.NumberValue());
  }
  if (level < 0) return nullptr;
  Sprite* s = p.GetOrCreateLevel(level, true, false);
  if (s != nullptr && s->displayObject == nullptr) s->PlaceRootDisplayObject();
  *clip = s;
  return s;
}

// An object gets its onData call in any case, with undefined on failure. A level or clip gets
// variables and a data event only on success. From version 6 on the text is decoded first; older
// versions take the raw bytes.
void DeliverText(Sprite* sprite, Player& p, int version, bool success) {
  ScriptValue target = sprite->load.target.LookThrough();
  if (target.IsObject()) {
    ScriptObject* object = target.Object();
    ScriptValue value = ScriptValue::Undefined();
    if (success) {
      // Read as the object's own movie would (System.useCodepage).
      SecurityScope scope(p, object->securityContext());
      char* text = version >= 6 ? sprite->DecodeLoadedText(false) : nullptr;
      const char* raw = reinterpret_cast<const char*>(sprite->load.data.data);
      // The raw bytes stand in for older versions and when decoding returned null. They are read
      // as a C string, which relies on the Terminate call in LoadVariablesIntoClip.
      value.SetStringCopy(p, text != nullptr ? text : raw != nullptr ? raw : "", version);
      MemFree(text);
    }
    CallObjectHandler(p, object, "onData", value);
  } else if (success) {
    TimelineThread* clip = nullptr;
    ResolveVariablesTarget(p, target, &clip);
    if (clip != nullptr && clip->scriptObject != nullptr) {
      ScriptObject* variables = clip->scriptObject;
      // Filled in before the scope below is opened with this context.
      if (variables->securityContext() == nullptr && sprite->scriptObject != nullptr) {
        variables->SetSecurityContext(sprite->scriptObject->securityContext());
      }
      if (version >= 6) {
        SecurityScope scope(p, variables->securityContext());
        char* text = sprite->DecodeLoadedText(true);
        if (text != nullptr) DecodeUrlVariables(p, clip->scriptObject, text, false, version, false, false);
        MemFree(text);
      } else {
        const char* raw = reinterpret_cast<const char*>(sprite->load.data.data);
        DecodeUrlVariables(p, clip->scriptObject, raw != nullptr ? raw : "", false, version, false, false);
      }
      clip->DispatchClipEvent(kClipEventData);
    }
  }
  sprite->SetLoadTarget(ScriptValue::Undefined());
}

}  // namespace

void CallObjectHandler(Player& p, ScriptObject* object, const char* name, ScriptValue argument) {
  CallObjectHandlerWith(p, object, name, &argument, 1);
}

void CallObjectHandlerWith(Player& p, ScriptObject* object, const char* name, const ScriptValue* arguments,
                           int count) {
  InterpreterState* state = GetInterpreterState(p);
  if (object == nullptr || state == nullptr || state->stack() == nullptr) return;
  ValueStack& stack = *state->stack();
  // Remembered so that the stack returns to this height whether a push fails halfway or the call
  // leaves a result behind.
  const uint32_t depth = stack.count();
  // The first argument ends on top.
  for (int i = count - 1; i >= 0; --i) {
    if (!stack.Push(arguments[i])) {
      stack.Truncate(depth);
      return;
    }
  }
  CallFunctionAndRun(p, object, nullptr, p.InternCString(name), count, nullptr);
  stack.Truncate(depth);
  if (p.scriptNesting == 0) ActionInterpreter::DoActions(p, false);
}

// The order of the branches matters: policy files, video streams and remoting replies all count as
// data loads too, so each is picked out before the last branch, which would deliver its bytes as
// text.
void LoadVariablesIntoClip(Sprite* sprite, bool success, int version) {
  if (sprite == nullptr) return;
  // The bytes are in but access isn't decided, so OnVariablesLoaded finishes the load later. A
  // failed load does not wait.
  if (sprite->load.waitingForAccess && success) {
    sprite->load.completionPending = true;
    return;
  }
  Player* p = sprite->player != nullptr ? sprite->player->AsPlayer() : nullptr;
  if (sprite->load.policyFile) {
    // Policy files are consumed by the security registry; nothing reads them here yet.
    sprite->load.data.Free();
  } else if (!IsDataLoad(sprite)) {
    if (IsStreamingSoundMovie(sprite)) {
      // Sound that is turned into a movie as it arrives brings no ending of its own, so one is
      // pushed here, after a failure as well.
      static const uint8_t kEnd[2] = {0, 0};
      sprite->PushLoadData(kEnd, 2);
      sprite->FreeMp3Ring();
    }
    if (success) {
      if (sprite->exportsOnly) {
        sprite->RunTagsToFrame(Movie::kAllFramesLoaded);
      } else {
        sprite->DispatchClipEvent(kClipEventData);
      }
      // Catches up on a load event that ProcessLoadedData did not fire, for example because the
      // sprite was not on display. Both test the same two flags, so it is sent once.
      if ((sprite->flags & kTlLoadFired) == 0 && !sprite->load.loadEventFired) {
        sprite->load.loadEventFired = true;
        sprite->DispatchClipEvent(kClipEventLoad, 0, false, true);
        sprite->flags |= kTlLoadFired;
      }
      sprite->load.complete = true;
    }
    if (sprite->soundLink != nullptr) OnSoundLevelLoaded(sprite, success);
  } else if (IsVideoStreamLoad(sprite)) {
    DeliverVideoStreamData(sprite, nullptr, 0);
    sprite->load.complete = true;
  } else if (p != nullptr && (sprite->loadFlags & kRequestAmfBody) != 0) {
    // A remoting reply belongs to the connection that posted it; a reply
    // that could not be kept whole counts as failed, not as a short one.
    const ScriptValue target = sprite->load.target.LookThrough();
    if (p->connections() != nullptr && target.IsObject()) {
      p->connections()->OnRemotingReply(target.Object(), sprite->load.data.data, sprite->load.data.count,
                                        success && sprite->loadError != -2, sprite->load.httpStatus);
    }
    sprite->load.data.Free();
    sprite->load.complete = true;
  } else if (p != nullptr) {
    // DeliverText reads the data as a C string, so the closing zero must be in place before it,
    // and the data can be freed only after it.
    sprite->load.data.Terminate();
    DeliverText(sprite, *p, version, success);
    sprite->load.data.Free();
    sprite->load.complete = true;
  }
  // Must stay the last step; callers can't use a temporary sprite after this function has finished
  // its load.
  if (sprite->load.temporary) delete sprite;
}

}  // namespace vxm
