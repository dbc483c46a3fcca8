// ScriptRuntime: the per-player state that values, strings, names and objects
// need (collected heap, name table, version rules, well-known names) and the
// services that the player supplies to them (access checks, calling functions).
#pragma once

#include <cstdint>

#include "core/script/name_table.h"
#include "core/script/script_heap.h"
#include "core/script/shared_object_records.h"
#include "core/script/script_value.h"

namespace vxm {

struct AccessorRecord;
class NameMap;
class ScriptObject;
class ScriptString;
struct SecurityContext;
struct MovieCode;

// Clip-event handler names by event bit (17, the key press, has none).
constexpr int kClipEventHandlerCount = 19;

class ScriptRuntime {
 public:
  explicit ScriptRuntime(GarbageCollector* gc);
  virtual ~ScriptRuntime();
  ScriptRuntime(const ScriptRuntime&) = delete;
  ScriptRuntime& operator=(const ScriptRuntime&) = delete;

  // Makes the empty string and interns the well-known names; false on failure.
  bool Init();

  GarbageCollector* collector() const { return gc_; }
  NameTable& names() { return names_; }

  // The version in force: the running script context's, else the level-0 movie's.
  int currentVersion() const { return currentVersion_; }
  // How many times names were swept: a name found before stays the one
  // interning its text finds (by the same rules) while this stands.
  uint64_t nameSweeps() const { return nameSweeps_; }
  void setCurrentVersion(int v) { currentVersion_ = v; }
  // The current target clip's movie version; its case flag (version 7 and
  // later: names compare exactly) is the case rule.
  int targetVersion() const { return targetVersion_; }
  void setTargetVersion(int v) { targetVersion_ = v; }
  bool caseSensitive() const { return targetVersion_ >= 7; }
  // The running script context's version, 0 while no context runs, and its
  // old-movie mode (a plain action list of a movie below version 5). The
  // interpreter sets both for each record it runs.
  int runningVersion = 0;
  bool oldMovieMode = false;
  // The version whose rules apply to member lookup and number text: the
  // running context's, else the newest.
  int rulesVersion() const { return runningVersion == 0 ? 8 : runningVersion; }

  // Set when a walk or nesting exceeds its limit; stops every script.
  bool abortFlag = false;
  // The collected heap refused memory at its ceiling: a running script is
  // stopped as by the other limits (the player answers whether one runs).
  virtual void HeapLimitReached() { abortFlag = true; }
  // Set once handler masks must be collected along prototype chains.
  bool handlerInheritance = false;

  ScriptString* emptyString() const { return emptyString_; }
  ScriptValue emptyName() const { return wellKnown_[kEmpty]; }
  ScriptValue protoName() const { return wellKnown_[kProto]; }
  ScriptValue resolveName() const { return wellKnown_[kResolve]; }
  ScriptValue lengthName() const { return wellKnown_[kLength]; }
  ScriptValue argumentsName() const { return wellKnown_[kArguments]; }
  ScriptValue thisName() const { return wellKnown_[kThis]; }
  ScriptValue superName() const { return wellKnown_[kSuper]; }
  // The prepared getter and setter functions of `arguments` properties.
  void SetArgumentsAccessors(ScriptValue getter, ScriptValue setter) {
    wellKnown_[kArgumentsGetter] = getter.LookThrough();
    wellKnown_[kArgumentsSetter] = setter.LookThrough();
    sharedArguments_ = nullptr;
  }
  // Puts `arguments` (undefined) on object and gives it the prepared accessors
  // (through the shared record while the object has no other accessors).
  bool DefineArgumentsProperty(ScriptObject* object);
  // The accessor record of `arguments` that activations share, made once
  // with the prepared accessors; null when it cannot be made.
  AccessorRecord* SharedArgumentsRecord();
  // Index of a clip-event handler name (case rule), else -1.
  int GetClipEventHandlerIndex(ScriptValue name) const;

  // Interning front ends: names are interned for a movie version before use.
  ScriptValue InternNarrow(const char* text, int version);
  ScriptValue InternCString(const char* text) { return InternNarrow(text, targetVersion_); }
  ScriptValue InternWide(const uint16_t* units);  // zero-terminated
  ScriptValue InternUnits(const uint16_t* units, uint32_t length);
  ScriptValue InternStringValue(ScriptString* s);
  ScriptValue InternNumber(double d);
  ScriptValue InternIndex(int32_t index);
  uint32_t indexCacheSize() const { return indexCacheSize_; }
  // The name InternIndex gives a non-negative index when it has kept it;
  // else null (nothing is interned).
  ScriptString* KeptIndexName(int64_t index) const {
    return index >= 0 && index < int64_t{indexCacheSize_} ? indexNames_[index] : nullptr;
  }

  // Services of the player. The defaults suit a runtime without security
  // contexts or an interpreter.
  // The running script context's security context, or null.
  virtual SecurityContext* RunningContext() const { return nullptr; }
  // Whether two contexts share their deciding domain record.
  virtual bool SameDomain(const SecurityContext*, const SecurityContext*) const { return false; }
  // The full access decision for a context other than the running one.
  virtual bool CanAccessMovie(const ScriptObject*, int /*mode*/) { return true; }
  // Calls a function object with this and arguments and runs it to completion;
  // false when the function could not be called. result receives its result.
  virtual bool CallFunction(ScriptObject* function, ScriptObject* thisObject,
                            const ScriptValue* args, int argc, ScriptValue* result);
  // Converts a value to an object for calling (ToObject); null when it is none.
  virtual ScriptObject* ToObject(ScriptValue v);
  // ValueToInt32 of a value that is not an integer.
  virtual int32_t ValueToInt32(ScriptValue v);
  // The data of a root movie that holds [code, code + length), or null.
  virtual MovieCode* FindMovieCode(const uint8_t*, uint32_t) { return nullptr; }
  // The prototype of a wrapper class (Number, Boolean, String by class code)
  // until the global object supplies its classes; null when none.
  virtual ScriptObject* WrapperPrototype(uint8_t /*classCode*/) { return nullptr; }
  // The wrapper object of a primitive (plain, of the wrapper class's class
  // code); false when none could be made. Here a plain object that holds the
  // value and has the class's prototype; a player constructs the class
  // instead, exactly as `new` would.
  virtual bool ConstructWrapper(ScriptValue plain, uint8_t classCode, ScriptValue* out);
  // A clip reference's script object (resolved with the access check) and
  // dot-form target path (MemAlloc text); null when the clip is gone.
  ScriptObject* ClipRefObject(ScriptValue v);
  char* ClipRefTargetPath(ScriptValue v);

  // Clips: the player answers these; a runtime without clips has none.
  // MemAlloc text of a clip's absolute target path in dot form, or null.
  virtual char* ClipTargetPath(void* /*clip*/) { return nullptr; }
  // The script object at an absolute dot-form target path, or null.
  virtual ScriptObject* ResolveClipPath(const char* /*path*/) { return nullptr; }
  // The handler mask of an object that stands for a clip, given the mask
  // collected along its prototypes: the bits its kind of clip can receive,
  // and 0 for a clip of a movie below version 6.
  virtual uint32_t FilterClipHandlerMask(void* /*clip*/, uint32_t mask) { return mask; }
  // The absolute variable path of a clip's variable (text-field bindings):
  // an interned name, or undefined when none can be formed.
  virtual ScriptValue ValueVariablePath(ScriptObject*, ScriptValue /*name*/) {
    return ScriptValue::Undefined();
  }
  // Member lookup at an object that stands for a clip once its own
  // properties gave nothing (the clip's special names, children, clip
  // properties): 1 with *out set, 0 when the lookup ends unfound, -1 to go
  // on. access: whether the running context may reach the object.
  virtual int ClipMember(ScriptObject* /*object*/, ScriptValue /*name*/, bool /*access*/,
                         bool /*caseSensitive*/, ScriptValue* /*out*/) {
    return -1;
  }
  // `scroll` and `maxscroll` of a wrapper made from a text-field variable:
  // 1 with *out set, 0 unfound, -1 when no field is bound (the walk goes on).
  virtual int TextVariableMember(ScriptObject* /*wrapper*/, ScriptValue /*name*/, bool /*access*/,
                                 ScriptValue* /*out*/) {
    return -1;
  }
  // A write to an object that carries a text-field variable's name: true
  // when the name is `scroll` and a field bound to the variable took it.
  virtual bool ScrollTextVariable(ScriptObject* /*wrapper*/, ScriptValue /*name*/, ScriptValue /*value*/) {
    return false;
  }
  // Gives a clip object that has no prototype the MovieClip class; true
  // when it has one afterwards.
  virtual bool GiveClipDefaultClass(ScriptObject* /*object*/) { return false; }
  // Whether a clip is the holder of the built-in class library (depth 15999).
  virtual bool IsLibraryClip(void* /*clip*/) { return false; }
  // Empties and invalidates the text fields bound to a variable path.
  virtual void ClearBoundTextFields(ScriptValue /*path*/) {}
  // A script wrote a variable that text fields may show (path: the name of
  // its cell): the fields take the value at the next update.
  virtual void NoteBoundVariableWrite(ScriptValue /*path*/, ScriptValue /*value*/) {}

  // Text-field variable bindings: how many variables text fields are bound
  // to, and the map from absolute variable paths to their named cells.
  uint32_t boundVariableCount = 0;
  NameMap* variableCells();  // made on first use; null when memory runs out

  // The access check of objects: may the running context reach the object.
  // MayReach (script_object.h) answers the common cases inline.
  bool CanReach(const ScriptObject* object, int mode);
  // Whether the running context is always currentContext (a player), so that
  // an object of currentContext is reachable without asking.
  bool runningIsCurrent() const { return runningIsCurrent_; }

  // The records of the shared objects in use (destroyed with their objects).
  SharedObjectRecordList sharedObjectRecords;
  // A counted object is about to be reaped: its shared-object records go.
  void DropRecordsOfObject(const void* object);

  // Shared cases of a fresh object's two security fields.
  SecurityContext* currentContext = nullptr;
  SecurityContext* effectiveContext = nullptr;
  // The global object's set-up runs (the class library is being bound).
  bool bindingLibrary = false;

 protected:
  bool runningIsCurrent_ = false;

 private:
  enum WellKnown {
    kEmpty,
    kProto,
    kResolve,
    kLength,
    kArguments,
    kThis,
    kSuper,
    kArgumentsGetter,
    kArgumentsSetter,
    kArgumentsHolder,  // the object whose accessor record activations share
    kVariableCells,
    kHandlerFirst,
    kWellKnownCount = kHandlerFirst + kClipEventHandlerCount,
  };
  class Sweeper;
  // Inserts a new name into the slot found for it: integer value, twin.
  ScriptValue AddName(ScriptString* s, uint32_t slot);
  ScriptValue InternDecimal(int32_t n);
  void SweepNames();

  GarbageCollector* gc_;
  NameTable names_;
  ScriptString* emptyString_ = nullptr;
  int currentVersion_ = 8;
  int targetVersion_ = 8;
  uint64_t nameSweeps_ = 0;
  ScriptValue wellKnown_[kWellKnownCount];
  // The `arguments` record of the holder object, made on first use.
  AccessorRecord* sharedArguments_ = nullptr;
  ScriptString** indexNames_ = nullptr;
  uint32_t indexCacheSize_ = 0;
  GcRoot* root_ = nullptr;
  Sweeper* sweeper_ = nullptr;
  friend class NameTable;
};

}  // namespace vxm
