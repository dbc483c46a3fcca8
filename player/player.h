// Player: the object of one movie window. It owns its collector, the level-0
// sprite and the player-wide names, holds the process context, and keeps the
// frame clock that decides when the next movie frame is due.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/memory/gc_object.h"
#include "core/script/script_value.h"
#include "core/base/string_buffer.h"
#include "player/input/input_state.h"
#include "player/timeline/interval_registry.h"
#include "player/loading/loopback_ports.h"
#include "player/player_connections.h"
#include "player/player_local_connections.h"
#include "player/player_storage.h"
#include "player/player_core.h"
#include "player/player_globals.h"
#include "player/input/text_bindings.h"
#include "player/input/text_focus_state.h"
#include "player/file_dialog_request.h"

namespace vxm {

class GarbageCollector;
class GcRoot;
class NameMap;
class ActionQueue;
class Player;
class DisplayObject;
struct SecurityContext;
struct PrintJob;
struct PrintJobState;
class PrintDevice;
class PixelSurface;
class TimelineThread;
class UrlStream;
class UrlString;
class SecurityRegistry;
class PolicyLoader;
class PlayerStreamClient;
class CameraList;
class MicrophoneList;
class FileJobService;
struct ClipLoaderRecord;
struct UrlStreamRequest;
struct LoadContext;
struct UrlRequest;
struct KeyEvent;
struct MenuItem;
struct MenuCommandStates;
struct ContextMenuItem;
struct PlatformCapabilities;
struct SPoint;
struct SRect;

// The object that receives host commands and owns the window: what a host
// supplies besides the player's host operations. GetHost() returns it.
class PlayerHost {
 public:
  // A "VXCommand:" URL with its argument (may be null); true when handled.
  virtual bool HandleHostCommand(const char* command, const char* argument) = 0;
  // The window's offscreen surface of the view rectangle; null on failure.
  virtual PixelSurface* ConstructScreenSurface(int x, int y, int width, int height) = 0;
  // Copies an area of the offscreen surface to the window.
  virtual void BlitToWindow(PixelSurface* surface, int x, int y, int width, int height) = 0;
  // Has the window repaint a device rectangle (without erasing).
  virtual void InvalidateDeviceRect(const SRect& rect) = 0;

 protected:
  ~PlayerHost() = default;
};

// Appends "_level" and the number, or "_global" for 15999.
class StringBuffer;
void LevelName(StringBuffer* out, int32_t levelNumber);
// Whether the value (looked through a named cell) is the special true or false.
bool ValueIsBoolean(ScriptValue value);

// The state of the host-call natives of a player: a collected record; its
// callbacks (player/host_callback.h) are roots of their own, destroyed with
// the player.
struct HostCallback;
struct ExternalInterfaceState : GcObject {
  uint32_t initialised = 0;
  uint32_t reserved = 0;
  Player* player = nullptr;
  HostCallback* callbacks = nullptr;
};

// Owns the collector so that it outlives every part of the player built on it.
class PlayerHeap {
 protected:
  PlayerHeap();
  ~PlayerHeap();
  GarbageCollector* heap_ = nullptr;
};

class Player : private PlayerHeap, public PlayerCore {
 public:
  static constexpr const char* kVersionString = "WIN 8,0,42,0";
  static constexpr uint32_t kClockMask = 0x7FFFFFFFu;
  static constexpr uint32_t kIdleTickMs = 400;
  // Most frames one tick advances to catch up with a stream sound.
  static constexpr int32_t kMaxCatchUpFrames = 10;

  // Player-wide names, interned at construction for movie version 8.
  enum WellKnownName : int {
    kNameVersion, kNamePrototype, kNameProto, kNameEmpty, kNameNull, kNameUndefined, kNameBoolean,
    kNameString, kNameObject, kNameMovieclip, kNameFunction, kNameNumber, kNameFalse, kNameTrue,
    kNameCallee, kNameCaller, kNameThis, kNameSuper, kNameObjectClass, kNameConstructor,
    kNameArguments, kNameConstructorHidden, kNameFunctionClass, kNameResolve, kNameLength,
    kNameScroll, kNameMaxscroll, kNameGlobal, kNameParent, kNameHitArea, kNameRoot, kNameListeners,
    kNameDeleteStream, kNameOnLoad, kNameOnEnterFrame, kNameOnUnload, kNameOnMouseMove,
    kNameOnMouseDown, kNameOnMouseUp, kNameOnKeyDown, kNameOnKeyUp, kNameOnData, kNameOnInitialize,
    kNameOnPress, kNameOnRelease, kNameOnReleaseOutside, kNameOnRollOver, kNameOnRollOut,
    kNameOnDragOver, kNameOnDragOut, kNameOnConstruct, kNameOnChanged, kNameOnScroller,
    kNameOnLoadStart, kNameOnLoadComplete, kNameOnLoadError, kNameOnLoadProgress, kNameOnLoadInit,
    kNameNumberClass, kNameStringClass, kNameBooleanClass,
    kWellKnownNameCount
  };

  // Acquires globals (the process context when null). Call Init next.
  explicit Player(PlayerGlobals* globals = nullptr);
  ~Player() override;

  // Builds every part in order; false when any part could not be made, and
  // the player must then not be used.
  bool Init();
  bool valid() const { return valid_; }
  // Gives the collected heap its ceiling from the administrator's HeapLimit
  // (Init does it; call again after changing the setting).
  void ApplyHeapLimit();
  Player* AsPlayer() override { return this; }

  PlayerGlobals* globals() const { return globals_; }
  ScriptValue wellKnownName(WellKnownName n) const { return rooted_.names[n]; }
  // Index (0 to 21) of a standard clip property name under the case rule, else -1.
  static constexpr int kPropertyNameCount = 22;
  int GetClipPropertyIndex(ScriptValue name) const;
  // Names of variables whose bound text fields are to be updated.
  NameMap* changedVariables() const { return rooted_.changedVariables; }
  // Stands in a scope chain for a scope object that no longer exists.
  ScriptObject* deadEntryPlaceholder() const { return rooted_.deadEntry; }
  // The record of the host-call natives, made on first use (null without memory).
  ExternalInterfaceState* GetExternalInterfaceState();
  // A URL in a browser window through the host.
  int OpenUrlInWindow(const char* url, const char* target, const uint8_t* postData, int32_t postLength, int method) {
    return OpenUrlInBrowser(url, target, postData, postLength, method, 0);
  }

  bool IsMovieCorrupt() const { return corruptMovie(); }

  // Strings (MemAlloc'd) freed together when the outermost script run ends;
  // freed at once when the list node cannot be made.
  void DeferString(char* text);
  void FreeDeferredStrings();
  int32_t deferredStringCount() const;

  // Frame clock. The clock is 31-bit milliseconds; comparisons wrap.
  static bool ClockReached(uint32_t now, uint32_t due) {
    return ((now - due) & kClockMask) < 0x40000000u;
  }
  // The level-0 movie's frame interval in ms (1 before a movie is there).
  uint32_t FrameInterval() const;
  // The clock now; hosts with a virtual clock override it.
  virtual uint32_t ClockNow();
  // The clock of the script time limit (31-bit ms): real elapsed time in
  // every player, also where the frame clock is virtual and stands still
  // while a frame's scripts run.
  virtual uint32_t ScriptClockNow();
  // First play: the next frame is due at the clock now.
  void StartFrameClock();
  // Next frame due at once, and the host's frame tick restarted; the host's answer.
  int RestartFrameTimer();
  // One tick of the frame driver (see player_frame.cpp).
  void DoFrame(bool waitForFrameTime);
  // Pushes script contexts over the pending initialize and construct queues
  // (the interpreter loop calls it before it runs).
  int PushPendingQueueContexts();

  // Sends a host command to the host object; false when there is no host or
  // it did not handle the command.
  bool SendHostCommand(const char* command, const char* argument);
  // When the movie was found corrupt: "VXCommand:quit" to the host, then a
  // reset; returns whether the flag is still set.
  bool QuitIfCorruptMovie();
  // Calls a function with this and arguments and runs it to completion
  // (getters, conversions, handlers); false when it could not be called or
  // scripts were aborted. Defined with the call machinery (player/interpreter).
  bool CallFunction(ScriptObject* function, ScriptObject* thisObject, const ScriptValue* args, int argc,
                    ScriptValue* result) override;

  // Empties the player between movies: levels unloaded, playing stopped.
  void Reset();
  // Stops the host's frame timer when it runs, and every sound of every
  // timeline (stream sounds and mixer channels), whether or not it ran.
  void StopClipSounds();
  // A whole movie file into level 0: its first frame is shown and the frame
  // clock and timer start. False when the bytes are not a movie. With a URL
  // the movie runs in that URL's security context, as if loaded from it.
  bool PlayRootMovieBytes(const uint8_t* bytes, size_t n, const char* url = nullptr);
  bool resetting = false;

  // A clip event to every clip (player/timeline/clip_events_broadcast.cpp); with
  // runNow, what was queued runs at once, then a due frame may advance and
  // a pending update-after-event repaint is made.
  void DispatchClipEventToAll(uint32_t event, bool runNow);
  bool updateAfterEventPending = false;
  // The setInterval and setTimeout timers, polled by the frame driver.
  IntervalRegistry intervals{*this};
  // Shared objects and settings, attached by their layer on first use.
  PlayerStorage* storage() const { return storage_; }
  void AttachStorage(PlayerStorage* storage) { storage_ = storage; }
  // Writes out and drops what the storage holds, then the storage itself.
  void ReleaseStorage();
  // The local-connection mailbox, attached by its layer on first use.
  PlayerLocalConnections* localConnections() const { return localConnections_; }
  void AttachLocalConnections(PlayerLocalConnections* mailbox) { localConnections_ = mailbox; }
  // Lets go of the mailbox (its names are unregistered).
  void ReleaseLocalConnections();
  // Streaming and remoting connections, attached by their layer on first use.
  PlayerConnections* connections() const { return connections_; }
  void AttachConnections(PlayerConnections* connections) { connections_ = connections; }
  // Closes the connections and drops them.
  void ReleaseConnections();
  // The player's Camera objects, made on first use.
  CameraList* Cameras();
  CameraList* cameras() const { return cameras_; }
  // The player's Microphone objects, made on first use.
  MicrophoneList* Microphones();
  MicrophoneList* microphones() const { return microphones_; }

  // Text of a trace action. The standalone player discards it.
  virtual void TraceOutput(const char* text) { (void)text; }

  // ---- Host interface: the ordered host operations with their neutral
  // defaults. A host class derives from Player and overrides what it
  // supports; keep the order.
  virtual bool HasFocus() { return false; }
  virtual int GetImeOpen() { return 0; }
  virtual int SetImeOpen(int open) { (void)open; return 0; }
  virtual int GetImeConversionMode() { return 0; }
  virtual int SetImeConversionMode(int mode) { (void)mode; return 0; }
  virtual int SetImeComposition(const char* text) { (void)text; return 0; }
  virtual bool IsImeInstalled() { return false; }
  virtual int ReservedHookA() { return 0; }
  virtual void ReservedHookB() {}
  virtual bool ReservedHookC() { return false; }
  // Key release and press; the base hands them to keyboard input.
  virtual void OnKeyUp(const KeyEvent& event);
  virtual void OnKeyDown(const KeyEvent& event);
  virtual int ReservedHookD() { return 0; }
  virtual bool IsBuiltInMenuCaption(const char* caption) { (void)caption; return false; }
  // The object that receives host commands and owns the window; null: no host.
  virtual PlayerHost* GetHost() { return nullptr; }
  virtual int StartFrameTimer(uint32_t tickMs, uint32_t idleTickMs) { (void)tickMs; (void)idleTickMs; return 0; }
  virtual int StopFrameTimer() { return 0; }
  virtual void ClearBaseUrl();
  virtual int OpenUrlInBrowser(const char* url, const char* target, const uint8_t* postData, int32_t postLength,
                               int method, int reserved) {
    (void)url; (void)target; (void)postData; (void)postLength; (void)method; (void)reserved;
    return 0;
  }
  // Window client and view rectangles in pixels.
  virtual void GetClientRect(SRect* rect) { (void)rect; }
  virtual void GetViewRect(SRect* rect) { (void)rect; }
  virtual bool AskYesNo() { return false; }
  virtual int RunPlatformDialog(uintptr_t a, uintptr_t b, uintptr_t c) { (void)a; (void)b; (void)c; return 0; }
  virtual int BrowseForFile(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f) {
    (void)a; (void)b; (void)c; (void)d; (void)e; (void)f;
    return 0;
  }
  virtual int BrowseForFolder(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f) {
    (void)a; (void)b; (void)c; (void)d; (void)e; (void)f;
    return 0;
  }
  // The open, save and folder dialogs (player/file_dialog_request.h): true
  // with the chosen full paths, false when cancelled or there is no dialog.
  virtual bool ShowFileDialog(const FileDialogRequest& request, std::vector<std::string>* paths) {
    (void)request; (void)paths;
    return false;
  }
  // Fills the whole window with the stage colour (no offscreen surface).
  virtual int FillBackground(uint8_t red, uint8_t green, uint8_t blue) { (void)red; (void)green; (void)blue; return 0; }
  virtual void BeginMouseCapture() {}
  virtual void EndMouseCapture() {}
  // 0 hidden, 1 arrow, 2 hand, 3 panning hand, 4 text.
  virtual int SetCursorKind(int kind) { (void)kind; return 0; }
  // The print dialog: on confirmation (non-zero) the job has its printer and
  // the pages chosen.
  virtual int ShowPrintDialog(PrintJob* job) { (void)job; return 0; }
  virtual int EndPrintJob(uintptr_t word) { (void)word; return 0; }
  // Repaints every dirty rectangle of the stage, then clears the list;
  // the number of rectangles painted.
  virtual int UpdateScreen();
  // Has the host repaint the dirty rectangles at once.
  virtual void PaintDirtyNow();
  // Prints frames of the movie (level 0 when null), one a page, after the
  // host's print dialog. Flags: 1 the dialog's page range, 2 the current
  // frame only (without "#p" frames), 8 the area of all printed frames, 16
  // each page's own bounds, 32 pages as bitmaps.
  virtual void PrintFrames(Sprite* clip, int flags);
  void PrintPages(PrintJob* job, int flags);
  void EndPrintFrames();
  // The movie's printed area (twips) drawn on the page {0, width, 0, height}
  // of the printer.
  void PrintPageAsBitmap(Sprite* movie, PrintDevice* printer, const SRect& area, const SRect& page);
  virtual void OnVariablesStreamComplete(UrlStream* stream) { (void)stream; }
  virtual void OnStreamData(UrlStream* stream, const uint8_t* data, int32_t length) {
    (void)stream; (void)data; (void)length;
  }
  // A stream completed: its clip finishes the buffered content (not for a
  // remoting answer) and the load into it completes.
  virtual void OnStreamComplete(UrlStream* stream);
  virtual int ShowWarning() { return 0; }
  // The load of the movie OpenRootMovie opened has ended: problem is null
  // when it arrived as a movie, else why it cannot be played ("it is not a
  // movie", "HTTP status 404", ...). Called once for each OpenRootMovie.
  virtual void RootMovieEnded(const char* problem) { (void)problem; }
  virtual void ResizeWindowToMovie(int width, int height) { (void)width; (void)height; }
  // URL resolution. ResolveUrl: against the base URL text parsed alone
  // (the movie URL when the base text is "."), or against the movie URL
  // when there is no base text. ResolveUrlIfBased: the text alone without
  // a base text. ResolveLoadUrl: what loads and the sandbox resolve with.
  virtual void ResolveUrl(UrlString* out, const char* text);
  virtual void ResolveUrlIfBased(UrlString* out, const char* text);
  virtual void ResolveLoadUrl(UrlString* out, const char* text);
  // The same as MemAlloc'd texts (null for a null text or on failure).
  char* ResolveUrlText(const char* url);
  char* ResolveUrlTextIfBased(const char* url);
  char* ResolveLoadUrlText(const char* url);
  virtual int CanUseOffscreenSurface() { return 1; }
  virtual int OffscreenSurfaceReady() { return 1; }
  virtual bool GetUrlQueryDecodingFlag() { return false; }
  // The embedding page's URL; *none = 1 when there is none.
  virtual void GetPageUrl(int* none, const char** url) { *none = 1; *url = nullptr; }
  virtual void GetPageUrlForDomain(int* none, const char** url) { *none = 1; *url = nullptr; }
  virtual int ReservedHookE(uintptr_t word) { (void)word; return 1; }
  // A host string resource (MemAlloc'd into *out); 0 when there is none.
  virtual int LoadResString(int id, char** out) { (void)id; (void)out; return 0; }
  // The machine's side of the capabilities for a movie version (screen,
  // system name, language, input method); the base keeps the constants of
  // the record and reports no screen, system or language.
  virtual void GetPlatformCapabilities(int movieVersion, PlatformCapabilities* out) { (void)movieVersion; (void)out; }
  // ---- end of the host interface.

  // The capabilities query string (System.capabilities.serverString),
  // rebuilt when a global object is built (player/capabilities.h).
  void BuildCapabilities();
  const char* capabilitiesText() const { return capabilities_.Data() != nullptr ? capabilities_.Data() : ""; }

  // Paints one window rectangle (none = the whole surface) from the
  // offscreen surface, or fills it with the background colour.
  void RenderTo(const SRect* rect);
  // Makes the offscreen surface (and renders the dirty stage into it when
  // render is set); 1 when the surface is ready, else 0.
  int EnsureOffscreenSurface(bool render);
  // Frees the offscreen surface and unbinds it; the whole view is redrawn.
  void ResetSurfaces();
  PixelSurface* offscreenSurface() const { return offscreen_; }
  // The view computation; mode 1 then updates the screen, mode 2 paints at once.
  void RecalcView(int mode);
  // Puts "$version" on level 0's script object; false when it cannot.
  bool PutVersionString();

  // The security context of the running script, and the effective (current
  // domain) one.
  // (The running context is the runtime's currentContext, see PlayerCore.)
  void SetCurrentSecurityContext(SecurityContext* context);
  void SetCurrentDomainRecord(SecurityContext* context);
  SecurityContext* currentDomainRecord() const { return domainRecord_; }
  // The embedding page's security context (via the host's page URL), or
  // null; *none is the host's answer.
  SecurityContext* GetHostSecurityDomain(int* none, bool forDomain);
  // The sandbox's records of this player (security contexts and domain
  // records) and its cross-domain policy loader, made on first use
  // (player/security/player_security.cpp).
  SecurityRegistry* securityRegistry();
  PolicyLoader* policyLoader();
  // Frees every queued URL request unprocessed (player/loading/url_request_queue.cpp).
  void DiscardUrlRequests();

  // Level 0 goes to the frame and stops; unless a script runs, the queued
  // actions run and the dirty regions are painted.
  void GotoRootFrame(int32_t frame);
  // Levels above 0 destroyed, level 0 unloaded, detached movies destroyed.
  void DestroyLevels();
  using PlayerCore::FindLevel;
  // A movie sprite that is loaded but not displayed, with its level number,
  // on the detached-movies list; null without memory.
  Sprite* NewDetachedMovie(int32_t levelNumber);
  // Import libraries (player/movie/import_libraries.cpp): loaded into hidden
  // levels (detached movies) numbered from kFirstImportLibraryLevel, found
  // by their resolved URL ignoring case, asked for through the request
  // filter and read under the data-access decision.
  static constexpr int32_t kFirstImportLibraryLevel = 0x7e000000;
  bool IsUrlRequestAllowed(Sprite* movie, const char* url) override;
  Sprite* FindLoadedMovieByUrl(const char* url, int* level) override;
  int LoadImportLibrary(const char* url, Sprite* importer) override;
  void CheckImportAccess(Sprite* importer, Sprite* source) override;
  // Script of one movie reaching objects of another (player/security/player_security.cpp):
  // the same deciding domain record, else the cross-movie rule with the
  // sandbox's access decision.
  bool SameDomain(const SecurityContext* a, const SecurityContext* b) const override;
  bool CanAccessMovie(const ScriptObject* object, int mode) override;
  // The detached movie that receives the import library of that level.
  Sprite* ImportLibraryTarget(int32_t level);
  // The frame actions of one frame of a clip, queued and run (the playhead
  // stays); then the screen is updated. Nothing past the clip's end.
  void RunFrameActions(TimelineThread* clip, int32_t frame);
  // The states of the host's menu commands (player/input/menu_command_states.h).
  void GetMenuCommandStates(MenuCommandStates* out);
  // Queues an action list for the clip with no handler: on the frame queue,
  // or with kClipActionsFromLoading on the queue of loading events; at most
  // length bytes (0: up to its end action). False when it was dropped.
  static constexpr uint32_t kClipActionsFromLoading = 1;
  bool QueueClipActions(const uint8_t* actions, int32_t length, TimelineThread* clip, uint32_t flags);
  // Runs the pending actions when the running movie (else level 0's) is of
  // version 6 or later.
  void RunPendingActionsV6();
  // Runs the queued actions now unless a script is running (a menu
  // handler's work is done before the menu goes).
  void RunPendingActions() {
    if (scriptNesting == 0) RunActionQueues();
  }
  // Sprites bound to the player for the target kinds of URL streams; null
  // without memory.
  Sprite* NewLoadTargetSprite();
  Sprite* NewLoadHolderSprite();
  // The root sprite of a movie loaded into an existing clip, placed where
  // the clip was (depth, transforms, ratio, name, clip depth, clip actions,
  // display flags) after the clip is removed; null when the clip has no
  // display record (or, while it unloads, no live record of its depth) or
  // memory runs out.
  Sprite* ReplaceClipWithMovie(TimelineThread* clip);

  // ---- Input: pointer, drag, cursor, keys, focus and the right-click menu
  // (player/mouse_input*.cpp, drag.cpp, keyboard_input*.cpp, context_menu*.cpp).
  InputState input;
  // Pointer events in window pixels; force processes a move to the same point.
  void OnMouseMove(int32_t x, int32_t y, bool force);
  void OnMouseDown(int32_t x, int32_t y);
  void OnMouseUp(int32_t x, int32_t y);
  // True when a text field scrolled or a listener handled the wheel.
  bool OnMouseWheel(int32_t delta, int32_t x, int32_t y);
  // Hit test and button tracking at the point; the button state stored.
  int32_t UpdateMouseTarget(SPoint point, int32_t button, bool repaint);
  void SetMouseOutside(bool outside);
  // startDrag: the constraint is in pixels (stored in twips).
  void StartDrag(TimelineThread* clip, bool lockCenter, bool constrained, int32_t left, int32_t top, int32_t right,
                 int32_t bottom);
  // Moves the dragged clip for a device point (clamped and updated in place).
  void UpdateDrag(SPoint* point);
  void UpdateDropTarget();
  void StopDrag();
  // The cursor kind for the host (0 hidden .. 4 text), remembered.
  int ComputeCursor();
  // Shows or hides the cursor; the previous visibility.
  bool ShowMouseCursor(bool show);
  // The last pointer position in window pixels (the pointer is always
  // somewhere, so the answer is always true).
  bool GetPointerPosition(SPoint* devicePixels) const override;
  // Whether the window has the keyboard focus and the virtual key is held /
  // toggled on.
  bool IsKeyDown(uint32_t virtualKey);
  bool IsKeyToggled(uint32_t virtualKey);
  void SetTextFocus(DisplayObject* field);
  // Character and navigation keys; 1 when the key was used. *boundary (may
  // be null) gets -1 or 1 when Tab leaves the first or last object.
  int OnKeyChar(KeyEvent& event, int* boundary);
  bool NavigateByKey(KeyEvent& event, int* boundary);
  void NavigateTab(bool backward, int* boundary);
  // 0 up, 1 down, 2 right, 3 left.
  void NavigateDirection(int direction);
  void ClearNavigationFocus();
  void SuspendNavigationFocus();
  void ResumeNavigationFocus();
  // The focus candidates in tab order (rebuilt); their number in *count.
  FocusCandidate* BuildTabOrder(int32_t* count);
  // Nearest candidates above, below, to the right and to the left of `current` (null: nothing focused).
  void FindDirectionalCandidates(const FocusCandidate* current, FocusCandidate* out[4]);
  // The candidate whose stage bounds equal the rectangle; false when none.
  bool FindFocusableByRect(const SRect& rect, FocusCandidate* out);
  void SetSelectionFocus(DisplayObject* object);
  void SetFocusWithRect(DisplayObject* object);
  // Shows the keyboard focus on an object (player/input/text_field_focus.cpp): a
  // text field takes the text focus with its whole text selected; a button
  // or clip is tracked (pressed by the mouse or released) and gets the
  // focus rectangle that its _focusrect allows. viaMouse: a click away from
  // a focused field that is not drag-selecting ends that field's focus.
  void SetFocus(DisplayObject* object, bool viaMouse);
  void HandleWindowFocus(bool gained);
  // Removes the focus rectangle and forgets the tracked object; redraws.
  void ClearFocusRect();
  // ---- Tab order (player/input/tab_order.cpp).
  // Appends the object with its stage bounds and key (its tabIndex, else
  // xmin / 3 + 2 ymin); the array grows by 50 entries. False without memory.
  bool AddTabCandidate(DisplayObject* object);
  // The key of stage bounds by position: xmin / 3 + 2 ymin in twips.
  int32_t TabPositionKey(const SRect& stageBounds);
  // By key, ascending; equal keys keep their order.
  static void SortTabEntries(FocusCandidate* entries, int32_t count);
  // Directions 0 and 1: the horizontal ranges overlap (edges included); 2
  // and 3: the vertical ranges; others: false.
  static bool RangesOverlap(const SRect& a, int direction, const SRect& b);
  // a when it lies nearer to from than b, else b.
  static const SRect& NearerRect(const SRect& from, const SRect& a, const SRect& b);
  // The nearer of two candidates in a direction from current (either may be
  // null): one that overlaps current across the direction wins, then the
  // nearer rectangle, a on ties.
  static FocusCandidate* ChooseNearer(int direction, const SRect& current, FocusCandidate* a, FocusCandidate* b);
  // Whether the object takes part in the tab order; *tabIndex gets its
  // tabIndex (-1 when none, and for the stage).
  bool IsTabStop(const DisplayObject* object, int32_t* tabIndex);
  // The input method's composition in the focused field starts (1) or ends (0).
  void SetFocusedTextFlag(uint8_t composing);
  // The focused field has a mouse selection running.
  bool IsFocusedTextSelecting();
  // The focused field's bounds in raster units (empty without one).
  SRect focusedFieldBounds;
  // The focused field's state while a timeline seeks.
  TextFocusState textFocusState;
  // Whether the last focus came from the mouse.
  uint32_t focusByMouse = 0;
  // ---- Text fields under the input (player/input/text_field_focus.cpp).
  // Right button press: the text field under the point gets the text focus
  // and, unless the point is inside its selection, the caret.
  void FocusTextFieldAt(int32_t x, int32_t y);
  // The caret timer: the focused field's caret shows and hides.
  void ToggleCaretBlink();
  uint32_t caretBlink = 0;
  // A key for the text-focused field (steps after navigation): the field
  // edits, a bound variable gets the text and its "_changed" notification,
  // the field's "onChanged" is queued. 0 without a focused field.
  int TypeIntoFocusedField(KeyEvent& event);
  // A text field's selection ends (collapsed to 0 without scrolling) and its caret hides.
  void EndTextFieldSelection(DisplayObject* field);
  // The right-click menu (player/context_menu*.cpp): fills the 23 built-in
  // items; 1 for the link menu (its data in input.linkUrl/linkTarget).
  int BuildRightClickMenu(bool fromKeyboard, int32_t x, int32_t y, MenuItem* items);
  // 0 no movie, 1 showMenu off, 2 a one-frame movie, 3 more frames.
  int MenuKind();
  // A movie's ContextMenu for the clip under the point (or level 0's).
  void ApplyCustomMenu(MenuItem* items, bool overText, int kind, bool fromKeyboard, int32_t x, int32_t y);
  void BuildContextMenu(ScriptObject* clicked, ScriptObject* menu, MenuItem* items, bool skipBuiltIns, int kind,
                        bool keepAmpersand);
  // The caption to show (MemAlloc'd), or null when it is refused.
  char* CheckMenuCaption(ScriptValue caption, const ContextMenuItem* existing, bool keepAmpersand);
  // The open right-click menu's custom items and the link-menu data go.
  void FreeContextMenuItems();
  // The custom items of the menu about to open: the previous list is freed
  // (unless it is the same list) and this one kept.
  void SetContextMenuItems(ContextMenuItem* items);
  void FreeLinkMenuData();
  // Forgets every input reference to an object that goes away.
  void ForgetDisplayObject(DisplayObject* object) override;
  // ---- Player commands (player/player_commands.cpp).
  // A movie path or URL into level 0 (the player is reset first); false
  // when no stream could be started. Its end is told by RootMovieEnded.
  bool OpenRootMovie(const char* pathOrUrl, bool encodingFlag);
  // Tells RootMovieEnded of the root movie's end, once; false when its
  // load had ended already.
  bool EndRootMovieLoad(const char* problem);
  // The sprite of a level, created when missing; null for refused levels.
  Sprite* GetOrCreateLevel(int32_t level, bool keep, bool allowHigh);
  void UnloadLevel(int32_t level);
  void UnloadClip(TimelineThread* clip, bool keep);
  // The clip a target path names from the root (levels, dot or slash paths).
  TimelineThread* FindClipByPath(const char* path);
  // A load into a level (number) or clip (path); the stream start result,
  // 0 when refused.
  int LoadIntoTarget(const char* url, ScriptValue target, const UrlStreamRequest& request);
  // The entry of every load: host commands, browser windows, levels and clips.
  int GetUrl(const char* url, const char* window, const uint8_t* postData, int32_t postLength,
             ScriptObject* targetObject, uint32_t flags, const SecurityContext* security);
  // The same with what the request queue adds: the request header block
  // (content type, then "\r\n" name ": " value lines), the loader's listener
  // record and the load context whose security the stream checks.
  struct UrlLoadExtras {
    const char* headerBlock = nullptr;
    void* loaderRecord = nullptr;
    const LoadContext* loadContext = nullptr;
  };
  int GetUrl(const char* url, const char* window, const uint8_t* postData, int32_t postLength,
             ScriptObject* targetObject, uint32_t flags, const SecurityContext* security,
             const UrlLoadExtras& extras);
  // Calls a method on the listeners of a built-in object (dotted path on
  // the global object) in every security domain; true when any was called.
  bool BroadcastToListeners(const char* path, const char* method, const ScriptValue* args, int count, bool runNow);
  void CheckStageResize();
  void SetQuality(int32_t q);
  bool SetQualityByName(const char* name);
  void ShowActualSize();
  void ShowAll();
  // factor in 16.16; point in window pixels or null for the centre.
  void ZoomByFactor(int32_t factor, const SPoint* point);
  void ZoomToRect(int32_t width, int32_t height, int32_t centreX, int32_t centreY);
  SRect zoomRect;  // twips; empty when not zoomed
  int32_t stageWidth = 0;
  int32_t stageHeight = 0;
  static constexpr uint32_t kViewActualSizeShowsClient = 0x1000;

  // ---- URL streams and their glue (player/loading/stream_glue.cpp).
  // Opens a stream whose data go to the request's target; the stream (valid
  // until it is done), or null when none could be made.
  UrlStream* OpenUrlStream(const UrlStreamRequest& request);
  // The player's side of its streams (null before the first stream).
  PlayerStreamClient* streamClient() const { return streamClient_; }
  // The security context of the script that sent the host command being
  // handled (null: the host or the user); hosts read it for their policy.
  const SecurityContext* hostCommandSecurity = nullptr;
  // The sprite that receives a stream's data, by its target value and flags;
  // null when the target is gone or refused.
  Sprite* ResolveStreamTarget(ScriptValue target, uint32_t flags);
  Sprite* FindStreamTarget(ScriptValue target, uint32_t flags);
  // Sprites that collect a load for a script object.
  Sprite* NewLoadSprite(ScriptValue target);
  Sprite* NewObjectLoadSprite(ScriptValue target);
  // What a stream hands the player (window thread): the announced total,
  // each chunk, the end and a failure (once per stream).
  void OnStreamSize(UrlStream& stream, int64_t total);
  void DeliverStreamData(UrlStream& stream, const uint8_t* data, int32_t length);
  void OnStreamFinished(UrlStream& stream);
  void OnStreamFailed(UrlStream& stream);
  // A clip loader's events as its stream reports them (the listener record
  // is the stream's loader record), and the end of the stream's hold on the
  // record: a completed load hands it to the loaded movie, which keeps it
  // until onLoadInit (a frame later); otherwise it is deleted.
  void NotifyClipLoader(UrlStream& stream, int event, const char* errorText);
  void ReleaseClipLoaderRecord(UrlStream& stream, ClipLoaderRecord* record);
  void TakeClipLoaderRecord(Sprite* movie, ClipLoaderRecord* record);
  // Queues a request that opens a URL in a browser window ("_blank" for a
  // new window, "_self" when none is given).
  void OpenUrlInWindow(const char* url, const char* window, bool newWindow);

  TextBindings textBindings;
  LoopbackPorts loopbackPorts;
  LoopbackConnection* FindLoopbackPort(int32_t id) const { return loopbackPorts.Find(id); }
  bool CloseLoopbackPort(int32_t id) { return loopbackPorts.Close(id); }

  // Base URL of the movie (MemAlloc'd, null when none).
  void SetBaseUrl(const char* url);
  // Hands the fetch workers' results to this player's URL streams (every
  // tick; a host loop without frame ticks calls it too).
  void DispatchStreamMessages();
  const char* baseUrl() const { return baseUrl_; }

  bool playing = false;
  int32_t nextFrameTime = 0;
  double startTime = 0;
  int32_t quality = 2;
  bool autoQuality = false;
  int32_t framesSinceQualityChange = 1000;
  int32_t soundBufferTime = 5;
  bool FrameClockRunning() const override { return playing; }
  int32_t StreamSoundBufferSeconds() const override { return soundBufferTime; }
  LiveAudioRegistry* LiveAudioOutputs() override { return globals_ != nullptr ? globals_->liveOutputs : nullptr; }
  bool Convert8kAnd16kAudio() const override { return globals_ != nullptr && globals_->settings.convert8kAnd16kAudio != 0; }
  bool showMenu = true;
  bool modalQuestion = false;
  bool printing = false;
  // The target text of a "Print:" URL while its frames print (else null).
  const char* printTargetText = nullptr;
  // The open print job (null when none) and the script object that owns it
  // (counted); FinishPrintJob ends and frees both. keepView skips restoring
  // the view and the printed clip's frame.
  PrintJobState* printJob = nullptr;
  // The file-reference dialogs and transfers (null until a movie uses them);
  // the player deletes it before its objects go.
  FileJobService* fileJobs = nullptr;
  // The open job of PrintFrames (null when none).
  PrintJob* framePrintJob = nullptr;
  void FinishPrintJob(bool keepView);
  // Shows the values of the variables changed since the last pass in the
  // text fields bound to them (not while a pass runs).
  void UpdateBoundTextFields();
  // One changed variable: its value as text into every field bound to name.
  void UpdateBoundTextField(ScriptValue name, ScriptValue value);
  // Applies and drops the deferred edit of the variable (the changed value
  // not yet shown) before the variable is read or written.
  void FlushPendingTextVariable(const char* name);
  // `scroll` and `maxscroll` through a text-field variable.
  int TextVariableMember(ScriptObject* wrapper, ScriptValue name, bool access, ScriptValue* out) override;
  bool ScrollTextVariable(ScriptObject* wrapper, ScriptValue name, ScriptValue value) override;
  // A script wrote a bound variable: kept for the next pass.
  void NoteBoundVariableWrite(ScriptValue path, ScriptValue value) override;
  // The variable at path was deleted: its fields show the empty text.
  void ClearBoundTextFields(ScriptValue path) override;
  int32_t boundFieldUpdateDepth = 0;
  uint32_t framesAdvanced = 0;
  bool platformDialogPending = false;
  bool handlerMasksStale = false;
  // How late each of the last five stream-sound frames was (ms).
  int32_t lateness[5] = {};
  int32_t latenessIndex = 0;
  int32_t slowFrames = 0;
  int32_t fastFrames = 0;
  int32_t measuredFrames = 0;
  bool dragStarted = false;
  // View: scale mode (0 show all, 1 no border, 2 exact fit, 3 no scale) and
  // the alignment and view option bits above it.
  int32_t scaleMode = 0;
  uint32_t viewFlags = 0;
  bool closing = false;  // the host window is going away
  bool rootMovieLoading = false;  // OpenRootMovie's load has not ended yet

  // Frame-driver steps, public for tests. Records how late a stream-sound
  // frame was; the frames to add to catch up with the sound.
  int32_t LatenessCorrection(int32_t late, uint32_t interval, int32_t soundFrameMs);
  // Counts the tick as slow or fast and switches quality when due.
  void AdjustAutomaticQuality(uint32_t elapsed, uint32_t interval);

  // Sound completions: a sound that ended by itself goes on the pending list
  // (the mixer appends there too, under the process lock); once per frame
  // every live Sound object taken from it gets onSoundComplete.
  void AddSoundComplete(SoundObjectRef* sound);
  void DispatchSoundComplete();

 private:
  // The stream sound that leads the frames: the frame it has reached and
  // the duration of one frame of its sound in ms (0: no correction).
  struct StreamSoundLead {
    int32_t streamFrame = 0;
    int32_t soundFrameMs = 0;
  };
  int32_t importLibraryCounter_ = kFirstImportLibraryLevel;
  bool FindStreamSoundMaster(TimelineThread** master, StreamSoundLead* lead);
  bool TimelineAheadOfItsSound(TimelineThread* timeline);
  bool PushQueueContext(ActionQueue* queue);
  // Steps of the frame driver served by other parts (player_frame_steps.cpp).
  bool ServiceMediaAndConnections();
  void ServiceLocalConnectionsAndJobs();
  void FireFastIntervals();
  void FireDueIntervals();
  void RunActionQueues();
  void RecomputeHandlerMasks();
  void DeliverLoadInit();
  void ServiceSharedObjectsAndCalls();
  // Runs the URL request queue, then the policy loader's frame step
  // (player/loading/url_request_queue.cpp).
  void ProcessUrlRequests();
  // One request of the queue; false when something else took it over (it
  // is freed later).
  bool HandleUrlRequest(UrlRequest* request);
  void UpdateDragAndMouse();

  PlayerGlobals* globals_;
  bool valid_ = false;
  bool dueAtOnce_ = false;
  PixelSurface* offscreen_ = nullptr;
  SecurityContext* domainRecord_ = nullptr;
  SecurityRegistry* securityRegistry_ = nullptr;
  PlayerStorage* storage_ = nullptr;
  PlayerLocalConnections* localConnections_ = nullptr;
  PlayerConnections* connections_ = nullptr;
  CameraList* cameras_ = nullptr;
  MicrophoneList* microphones_ = nullptr;
  PolicyLoader* policyLoader_ = nullptr;
  // Deletes the policy loader (waiting requests dropped) and the registry.
  void ReleasePolicyLoader();
  void ReleaseSecurityRegistry();
  char* baseUrl_ = nullptr;
  StringBuffer capabilities_;
  PlayerStreamClient* streamClient_ = nullptr;
  GcRoot* namesRoot_ = nullptr;
  struct DeferredString {
    char* text;
    DeferredString* next;
  };
  DeferredString* deferredStrings_ = nullptr;
  // Collected references of the player, scanned as one root range.
  struct Rooted {
    ScriptValue names[kWellKnownNameCount];
    NameMap* propertyNames = nullptr;
    NameMap* changedVariables = nullptr;
    ScriptObject* deadEntry = nullptr;
    ExternalInterfaceState* externalInterface = nullptr;
  } rooted_;
  GcRoot* inputRoot_ = nullptr;
};

}  // namespace vxm
