#include "player/interpreter/function_call.h"

#include "core/bytecode/action_format.h"
#include "core/memory/garbage_collector.h"
#include "player/interpreter/action_interpreter.h"
#include "player/interpreter/arguments_object.h"
#include "player/interpreter/call_context_pool.h"
#include "player/script_clips/clip_object.h"
#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/named_slots.h"
#include "player/interpreter/native_call.h"
#include "player/interpreter/popped_value.h"
#include "player/interpreter/scope_chain.h"
#include "player/interpreter/scope_lookup_cache.h"
#include "player/interpreter/super_object.h"
#include "player/interpreter/script_context_setup.h"
#include "core/script/member_lookup.h"
#include "core/script/object_ref.h"
#include "core/script/prop_entry.h"
#include "core/script/rare_fields.h"
#include "core/script/register_file.h"
#include "core/script/scope_link.h"
#include "core/script/script_function.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "core/script/security_scope.h"
#include "core/script/value_stack.h"
#include "player/timeline/action_queue.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

constexpr uint32_t kPutHidden = kAttrDontEnum | kAttrDontDelete;  // flags 3

// A collected array of n undefined values, or null.
ScriptValue* NewValues(Player& player, uint32_t n) {
  auto* values = static_cast<ScriptValue*>(
      player.collector()->AllocArray(n, sizeof(ScriptValue), kGcZero | kGcTraced));
  if (values != nullptr) {
    for (uint32_t i = 0; i < n; ++i) values[i].SetUndefined();
  }
  return values;
}

// Pops argc values and pushes undefined: the failure result of a call.
int FailCall(Player& player, ValueStack& stack, int argc) {
  for (int i = 0; i < argc; ++i) stack.Drop();
  PushResult(player, stack, ScriptValue::Undefined());
  return 0;
}

bool UsableName(ScriptValue name) {
  return name.IsName() && name.String() != nullptr && name.String()->length() > 0;
}

// The end of an object's super-link chain (the real object behind super).
ScriptObject* BehindSuperLinks(ScriptObject* object) {
  for (int i = 0; object != nullptr && i < 256; ++i) {
    ScriptObject* next = object->GetSuperLinkObject();
    if (next == nullptr) break;
    object = next;
  }
  return object;
}

// Member lookup of a call; a provisional object (content loaded before its
// URL was known) may be looked up once more with no running context, and
// that answer counts only for a function of a derived context.
int LookupMethod(Player& player, ScriptObject* object, ScriptValue name, ScriptValue* fn, int flags,
                 ScriptObject** holder) {
  if (GetMemberForTarget(player, object, name, fn, flags, holder) == 1) return 1;
  SecurityContext* own = object->securityContext();
  if (own == nullptr || !own->provisional) return 0;
  ScriptValue retry = ScriptValue::Undefined();
  ScriptObject* retryHolder = nullptr;
  int found = 0;
  {
    SecurityContext* current = player.currentContext;
    player.currentContext = nullptr;
    found = GetMemberForTarget(player, object, name, &retry, flags, holder != nullptr ? &retryHolder : nullptr);
    player.currentContext = current;
  }
  retry = retry.LookThrough();
  if (found == 1 && retry.IsObject() && retry.Object()->securityContext() != nullptr &&
      retry.Object()->securityContext()->derived) {
    *fn = retry;
    if (holder != nullptr) *holder = retryHolder;
    return 1;
  }
  // Neither answered: the plain lookup once more, and the call fails.
  ScriptValue ignored = ScriptValue::Undefined();
  GetMemberForTarget(player, object, name, &ignored, flags, nullptr);
  *fn = ScriptValue::Undefined();
  return 0;
}

// The links of a constructed object to its constructor.
void LinkConstructed(Player& player, ScriptObject* object, ScriptObject* constructor) {
  ScriptValue prototype;
  if (GetMember(player, constructor, player.wellKnownName(Player::kNamePrototype), &prototype, 0, nullptr) == 1) {
    object->SetProto(player, prototype, 0);
  }
  ScriptValue constructorValue = ScriptValue::Tagged(constructor, kTagObject);
  // Below version 7 the object gets its own constructor link, which movies
  // from version 6 on do not see: storing a value makes a property visible,
  // so the link is hidden once it holds the constructor.
  if (!player.caseSensitive()) {
    PropEntry* link =
        object->PutProperty(player, player.wellKnownName(Player::kNameConstructor), constructorValue, kAttrDontEnum);
    // Its hiding moves the lookup epoch, as the object's other changes do,
    // only when a kept answer has passed the object: none stands on a new one.
    if (link != nullptr && object->Owns(link)) {
      link->SetAttributes(player.collector(), object->entries(), kAttrHiddenUntilStored, object->MovesNameLookups());
    }
  }
  object->PutProperty(player, player.wellKnownName(Player::kNameConstructorHidden), constructorValue, 0x81);
}

// The operands of a function's code record: parameters, register count,
// flags, and where the body starts.
struct FunctionCode {
  uint16_t paramCount = 0;
  uint8_t registerCount = 0;
  uint16_t flags = 0;
  const uint8_t* params = nullptr;
  uint32_t paramBytes = 0;
  const uint8_t* body = nullptr;
  uint32_t bodySize = 0;
  bool valid = false;
};

// Decodes the header of the function's code into its call header.
[[gnu::noinline]] void DecodeCallHeader(ScriptFunction* f) {
  ScriptFunction::CallHeader& h = f->callHeader();
  h.state = 2;
  bool extended = f->format() == 1;
  OperandReader reader(f->code(), f->codeLength());
  reader.String();  // name
  h.paramCount = reader.U16();
  if (extended) {
    h.registerCount = reader.U8();
    h.flags = reader.U16();
  }
  h.paramsOffset = reader.position();
  for (uint32_t i = 0; i < h.paramCount && !reader.overrun(); ++i) {
    if (extended) reader.U8();
    reader.String();
  }
  h.paramBytes = reader.position() - h.paramsOffset;
  uint16_t size = reader.U16();
  if (!reader.overrun()) {
    h.bodyOffset = reader.position();
    // The body never reaches past the function's code.
    h.bodySize = size < reader.remaining() ? size : reader.remaining();
    h.state = 1;
  }
  // A call that needs nothing but its registers: no activation (every
  // parameter in a register; this, arguments and super each preloaded or
  // suppressed; no local definitions), no scope links of the body's own, no
  // argument array, and no preload other than this.
  if (h.state == 1 && !extended) h.namedSlots = NamedSlotsFit(f->code(), f->codeLength()) ? 1 : 0;
  constexpr uint16_t kOtherPreloads = kPreloadArguments | kPreloadSuper | kPreloadRoot | kPreloadParent | kPreloadGlobal;
  if (h.state != 1 || !extended || f->needsActivation() || f->pushesScopes() || (h.flags & kSuppressArguments) == 0 ||
      (h.flags & kOtherPreloads) != 0 || h.registerCount == 0 || h.paramCount > ScriptFunction::kRegisterCallParams) {
    return;
  }
  // A register past the file takes nothing: kept as 0 (no register).
  OperandReader params(f->code() + h.paramsOffset, h.paramBytes);
  for (uint32_t i = 0; i < h.paramCount; ++i) {
    uint8_t reg = params.U8();
    h.paramRegisters[i] = reg < h.registerCount ? reg : 0;
    params.String();
  }
  if (!params.overrun()) h.registersOnly = 1;
}

// The call header, decoded on the function's first call.
inline const ScriptFunction::CallHeader& CallHeaderOf(ScriptFunction* f) {
  if (f->callHeader().state == 0) DecodeCallHeader(f);
  return f->callHeader();
}

// The header, decoded once per code and kept with the function.
inline FunctionCode ReadFunctionCode(ScriptFunction* f) {
  const ScriptFunction::CallHeader& h = CallHeaderOf(f);
  FunctionCode out;
  out.paramCount = h.paramCount;
  out.registerCount = h.registerCount;
  out.flags = h.flags;
  out.params = f->code() != nullptr ? f->code() + h.paramsOffset : nullptr;
  out.paramBytes = h.paramBytes;
  if (h.state != 1) return out;
  out.body = f->code() + h.bodyOffset;
  out.bodySize = h.bodySize;
  out.valid = true;
  return out;
}

// The interned name of parameter i (text: its name in the header), kept in
// the call header for the first few (see CallHeader::paramNames).
ScriptValue ParamName(Player& player, ScriptFunction* f, int i, const char* text) {
  ScriptFunction::CallHeader& h = f->callHeader();
  if (i >= ScriptFunction::kRegisterCallParams) return player.InternCString(text);
  int version = player.targetVersion();
  if (h.paramNamesEpoch != NameLookupEpoch() || h.paramNamesVersion != version) {
    for (uintptr_t& name : h.paramNames) name = 0;
    h.paramNamesEpoch = NameLookupEpoch();
    h.paramNamesVersion = version;
  }
  if (h.paramNames[i] != 0) return ScriptValue::FromWord(h.paramNames[i]);
  ScriptValue name = player.InternCString(text);
  // Interning may have swept names (the epoch moved): keep it only if not.
  // The function may be marked already: the kept name is marked with it.
  if (name.IsName() && h.paramNamesEpoch == NameLookupEpoch()) {
    GcBarrier(player.collector(), f, name.word);
    h.paramNames[i] = name.word;
  }
  return name;
}

// Reads the parameter records of a function header: a register byte (the
// extended form only) and a NUL-terminated name, bounded by the header.
class ParamReader {
 public:
  ParamReader(const uint8_t* data, uint32_t length, bool extended)
      : p_(data), end_(data != nullptr ? data + length : nullptr), extended_(extended) {}
  bool overrun() const { return overrun_; }
  // The next parameter's register (0 when named or past the end) and name
  // (null past the end).
  uint8_t Next(const char** name) {
    uint8_t reg = 0;
    if (extended_) {
      if (p_ >= end_) {
        overrun_ = true;
        *name = nullptr;
        return 0;
      }
      reg = *p_++;
    }
    const uint8_t* start = p_;
    while (p_ < end_ && *p_ != 0) ++p_;
    if (p_ >= end_) {
      overrun_ = true;
      *name = nullptr;
      return reg;
    }
    ++p_;
    *name = reinterpret_cast<const char*>(start);
    return reg;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  bool extended_;
  bool overrun_ = false;
};

// The value of the object a call is made on, as ScriptValue::SetObject
// makes it, at once for a clip's object of the running context that has its
// reference already.
inline ScriptValue ThisValueOf(Player& player, ScriptObject* object) {
  ObjectRef* ref = object->rare().objectRef;
  if (ref != nullptr && player.runningIsCurrent() && object->securityContext() == player.currentContext &&
      object->GetDisplayObject() != nullptr) {
    return ScriptValue::Tagged(ref, kTagClipRef);
  }
  ScriptValue value;
  value.SetObject(player, object);
  return value;
}

// A plain call of a script function that neither keeps `this` (suppressed,
// not preloaded) nor finds its clip through it: its this value is never read.
bool IgnoresThisValue(Player& player, ScriptFunction* callee, TimelineThread* target, bool isConstruct) {
  if (isConstruct) return false;
  const ScriptFunction::CallHeader& h = CallHeaderOf(callee);
  if (h.state != 1 || (h.flags & kSuppressThis) == 0 || (h.flags & kPreloadThis) != 0) return false;
  return target != nullptr || player.GetCurrentVersion() >= 6;
}

// The first clip of a captured scope chain that the running context may
// reach (a died clip found again by its path; the library holder skipped).
TimelineThread* FirstClipOfChain(Player& player, ScopeLink* chain) {
  return FindChainClip(player, chain);
}

// The part of a quick call's set-up that both quick roads share before it
// commits: the caller must be of version 6 or later; the clip the body runs
// in and the security it runs under are found. False for an older caller.
bool FindQuickCallPlace(Player& player, ScopeLink* chain, TimelineThread* target, SecurityContext** security,
                        TimelineThread** clip) {
  ScriptContext* caller = player.displayList().contextTop;
  int version = caller != nullptr && caller->version != 0 ? caller->version : player.GetCurrentVersion();
  if (version < 6) return false;
  *clip = FirstClipOfChain(player, chain);
  if (*clip == nullptr) *clip = target;
  if ((*security)->domainWord != 0) *security = ActionQueue::RecordSecurity(&player, *security);
  return true;
}

// Commits a quick call to the kept context on top of the pool: the context
// leaves the pool and runs the function's body with its captured chain and
// no activation. Nothing here allocates or fails.
void CommitQuickCall(Player& player, CallContextPool* pool, ScriptContext* context, ActionRecord* record,
                     ScriptFunction* function, ScopeLink* chain, TimelineThread* clip) {
  pool->DropTop();
  GarbageCollector* gc = player.collector();
  if (gc->marking()) {
    GcBarrier(gc, context, uintptr_t(function->constantPool()));
    GcBarrier(gc, context, uintptr_t(chain));
    GcBarrier(gc, context, uintptr_t(function));
    GcBarrier(gc, record, uintptr_t(clip));
  }
  // The body starts with the constant pool current where it was defined.
  context->constantPool = function->constantPool();
  player.displayList().PushScriptContext(context);
  chain->AddRef();
  context->scopeChain = chain;
  context->mayCreateThisObject = 0;
  context->activationOmitted = 1;
}

// The last step of a quick call: the finished call's record, filled in
// place with the function's own extent, runs its body.
void StartQuickBody(ScriptContext* context, ActionRecord* record, ScriptFunction* function,
                    SecurityContext* security, TimelineThread* clip) {
  const ScriptFunction::CallHeader& h = function->callHeader();
  const auto bodyStart = static_cast<uint32_t>(function->position()) + h.bodyOffset;
  record->start = bodyStart;
  record->position = bodyStart;
  record->contextWord = security->domainWord;
  record->actions = function->code() + h.bodyOffset;
  record->target = clip;
  record->handler = -1;
  record->security = security;
  record->limit = static_cast<int32_t>(h.bodySize);
  context->kind = 1;
}

// A call of the common shape, set up in one pass as the general path below
// would set it up: a header that needs only registers, a caller of version
// 6 or later, a captured chain of two or more links (the activation is left
// out, see below), a function with a security context, and a spare context
// whose queue holds its cancelled body record and whose register array is
// big enough. A construction leaves its new object as the result, as the
// general path does. False, with nothing touched, for any other call.
bool PrepareRegisterCall(Player& player, InterpreterState& state, ValueStack& stack, ScriptFunction* function,
                         ScriptValue thisValue, TimelineThread* target, int argc, bool isConstruct) {
  const ScriptFunction::CallHeader& h = function->callHeader();
  if (state.fastPathsOff) return false;
  ScopeLink* chain = function->scope();
  SecurityContext* security = function->securityContext();
  CallContextPool* pool = state.callPool;
  ScriptContext* context = pool != nullptr ? pool->Top() : nullptr;
  if (chain == nullptr || chain->next() == nullptr || chain->rangeStart() != 0 || security == nullptr ||
      context == nullptr) {
    return false;
  }
  // A kept context's queue is open and holds its cancelled body record or
  // nothing (see CallContextPool::PopContext).
  ActionRecord* record = context->queue->head();
  if (record == nullptr || context->registers == nullptr || context->registerCapacity < h.registerCount) return false;
  TimelineThread* clip = nullptr;
  if (!FindQuickCallPlace(player, chain, target, &security, &clip)) return false;

  // The call is made from here on: nothing below allocates or fails.
  CommitQuickCall(player, pool, context, record, function, chain, clip);
  GarbageCollector* gc = player.collector();
  context->calledFunction = function;
  const uint32_t n = h.registerCount;
  context->registerCount = static_cast<uint8_t>(n);
  ScriptValue* registers = context->registers;
  RegisterFile file{registers, n, gc};

  // Arguments in order (the first on top), each moved with its count into
  // its parameter's register; the rest are dropped.
  uint32_t depth = stack.count();
  ScriptValue* slots = stack.slots();
  for (int i = 0; i < argc; ++i) {
    ScriptValue& slot = slots[depth - 1 - static_cast<uint32_t>(i)];
    ScriptValue value = slot;
    slot.SetUndefined();
    uint32_t reg = i < h.paramCount ? h.paramRegisters[i] : 0;
    if (reg != 0 && !value.IsCell()) {
      if (value.Tag() != kTagInt) GcBarrier(gc, registers, value.word);
      ScriptValue old = registers[reg];
      registers[reg] = value;
      old.ReleaseRef();
    } else {
      if (reg != 0) file.Write(reg, value);
      value.Release();
    }
  }
  stack.SetCountInPlace(depth - static_cast<uint32_t>(argc));
  if ((h.flags & kPreloadThis) != 0) file.Write(1, thisValue);

  StartQuickBody(context, record, function, security, clip);
  if (isConstruct) {
    context->kind = 2;
    PushResult(player, stack, thisValue);
  }
  return true;
}

// A call of a function of the older definition whose body cannot reach its
// activation but through its names (see named_slots.h), set up in one pass
// as the general path below sets it up for such a call (a construction or a
// call on an object too, whose `super` is made with the activation): a
// caller of version 6 or later, a captured chain of two or more links, a
// function with a security context, and a spare context whose queue holds
// its cancelled body record, with no register array and a spare argument
// array big enough. False, with nothing touched, for any other call.
bool PrepareNamedSlotCall(Player& player, InterpreterState& state, ValueStack& stack, ScriptFunction* function,
                          ScriptValue thisValue, ScriptObject* thisObject, ScriptObject* holder,
                          TimelineThread* target, int argc, bool isConstruct) {
  if (state.fastPathsOff || player.boundVariableCount != 0 || !state.argumentsAccessorsMade) return false;
  ScopeLink* chain = function->scope();
  SecurityContext* security = function->securityContext();
  CallContextPool* pool = state.callPool;
  ScriptContext* context = pool != nullptr ? pool->Top() : nullptr;
  if (chain == nullptr || chain->next() == nullptr || chain->rangeStart() != 0 || security == nullptr ||
      context == nullptr || context->registers != nullptr) {
    return false;
  }
  ActionRecord* record = context->queue->head();
  ScriptValue* args = argc > 0 ? context->spareArguments : nullptr;
  if (record == nullptr || (argc > 0 && (args == nullptr || context->spareArgumentCapacity < argc))) return false;
  TimelineThread* clip = nullptr;
  if (!FindQuickCallPlace(player, chain, target, &security, &clip)) return false;
  int nameVersion = player.targetVersion();
  KeepSlotNames(player, function, nameVersion);

  // The call is made from here on: nothing below allocates or fails.
  CommitQuickCall(player, pool, context, record, function, chain, clip);
  GarbageCollector* gc = player.collector();
  context->namedSlots = 1;
  context->slotNameVersion = static_cast<uint8_t>(nameVersion);
  // A kept context's this value and spare arguments are undefined: each
  // value stored takes a count (a popped one keeps the stack's).
  ScriptValue self = thisValue.LookThrough();
  if (self.Tag() != kTagInt && self.Tag() != kTagSpecial) GcBarrier(gc, context, self.word);
  self.AddRef();
  context->slotThis = self;
  context->slotCurrent = player.currentContext;
  context->slotEffective = player.effectiveContext;
  context->calledFunction = function;

  // Arguments in order (the first on top).
  for (int i = 0; i < argc; ++i) {
    ScriptValue value = stack.Pop();
    if (value.IsCell()) {
      args[i].AssignField(gc, args, value);
      value.Release();
      continue;
    }
    if (value.Tag() != kTagInt && value.Tag() != kTagSpecial) GcBarrier(gc, args, value.word);
    args[i] = value;
  }
  context->arguments = args;
  context->argumentCount = static_cast<uint32_t>(argc);
  if (thisObject != nullptr) KeepSlotSuper(player, context, thisObject, holder);

  StartQuickBody(context, record, function, security, clip);
  if (isConstruct) {
    context->kind = 2;
    PushResult(player, stack, thisValue);
  }
  return true;
}

// The activation of a call in front of chain: one the pool kept when it has
// one, else a new one on a new link. The weak reference made for a new one
// refers to it alone: the pool does not count it (see KeepActivation).
ScriptObject* SetUpActivation(Player& player, CallContextPool* pool, ScriptContext* context, ScopeLink* chain) {
  if (pool == nullptr || !pool->ReuseActivation(player, context, chain)) {
    GarbageCollector* gc = player.collector();
    uint32_t before = GcWeakRef::MadeFor(gc);
    EnsureThisObject(player, context);
    if (context->thisObject == nullptr) return nullptr;
    ScopeLink* link = PushScope(player, context->thisObject, chain, 0, 0);
    if (pool != nullptr) pool->CountOwnWeakRefs(GcWeakRef::MadeFor(gc) - before);
    // Refused at the heap's ceiling: the body would see none of its names.
    if (link == nullptr) return nullptr;
    SetScopeChain(context, link);
  }
  if (pool != nullptr) context->weakRefMark = pool->WeakRefMark(player.collector());
  return context->thisObject;
}

int PrepareScriptFunction(Player& player, InterpreterState* state, ValueStack& stack, ScriptFunction* function,
                          ScriptValue thisValue, ScriptObject* thisObject, ScriptObject* holder, TimelineThread* target,
                          int argc, bool isConstruct) {
  if (CallHeaderOf(function).registersOnly != 0 &&
      PrepareRegisterCall(player, *state, stack, function, thisValue, target, argc, isConstruct)) {
    return 1;
  }
  if (function->callHeader().namedSlots != 0 &&
      PrepareNamedSlotCall(player, *state, stack, function, thisValue, thisObject, holder, target, argc,
                           isConstruct)) {
    return 1;
  }
  FunctionCode code = ReadFunctionCode(function);
  if (!code.valid) return FailCall(player, stack, argc);
  DisplayList& list = player.displayList();
  GarbageCollector* gc = player.collector();
  // A finished call's context (with its queue) when one is kept, else new ones.
  ScriptContext* context = state->callPool != nullptr ? state->callPool->Take() : nullptr;
  bool reused = context != nullptr;
  ActionQueue* queue = reused ? context->queue : new (gc) ActionQueue();
  // A context that keeps no argument array never shows the arguments.
  bool keepsArguments = (code.flags & kSuppressArguments) == 0;
  // The kept context's spare argument array when it is big enough.
  bool spare = reused && argc > 0 && keepsArguments && context->spareArguments != nullptr &&
               context->spareArgumentCapacity >= argc;
  ScriptValue* args = argc > 0 && keepsArguments
                          ? (spare ? context->spareArguments : NewValues(player, static_cast<uint32_t>(argc)))
                          : nullptr;
  if (!reused && queue != nullptr) context = new (gc) ScriptContext(&player);
  if (context == nullptr || (argc > 0 && keepsArguments && args == nullptr)) {
    if (!reused) delete queue;
    delete context;  // a kept one with its queue, registers and spare arguments
    if (args != nullptr && !spare) gc->Free(args);
    return FailCall(player, stack, argc);
  }
  if (!reused) GcStore(context, &context->queue, queue);
  // The body starts with the constant pool current where it was defined.
  GcStore(context, &context->constantPool, static_cast<const void*>(function->constantPool()));
  int version = player.GetCurrentVersion();
  TimelineThread* clip = nullptr;
  if (version >= 6) {
    clip = FirstClipOfChain(player, function->scope());
    if (clip == nullptr) clip = target;
  } else {
    clip = target;
    if (clip == nullptr) clip = static_cast<TimelineThread*>(thisValue.GetDisplayObject(player));
    if (clip == nullptr) clip = FirstClipOfChain(player, function->scope());
  }
  list.PushScriptContext(context);

  // Scope chain: the activation in front of the captured chain (version 6
  // on), else in front of the target clip's object and the global object.
  ScopeLink* chain = nullptr;
  if (version >= 6) {
    chain = function->scope();
  } else {
    bool linked = true;
    if (ScriptObject* global = player.GetGlobalObject(true)) {
      chain = PushScope(player, global, nullptr, 0, 0);
      linked = chain != nullptr;
    }
    if (linked && clip != nullptr && clip->scriptObject != nullptr) {
      chain = PushScope(player, clip->scriptObject, chain, 0, 0);
      linked = chain != nullptr;
    }
    if (!linked) {  // refused at the heap's ceiling
      list.PopScriptContext();
      return FailCall(player, stack, argc);
    }
  }
  // A function that defines nothing on its activation (every parameter in a
  // register; this, arguments and super preloaded or suppressed; no local
  // definitions) and puts no scope links of its own runs without one: an
  // empty object in front of a chain of two or more links is never read
  // from and never receives a variable (new variables go to the object
  // before the chain's last). Not while the chain starts with a with-scope
  // of the defining block still in force: its range counts in the definer's
  // offsets, and only an activation in front keeps the callee's loop from
  // leaving it.
  ScriptObject* activation = nullptr;
  // A body that cannot reach its activation but through its names starts
  // without it (see named_slots.h); its `super` is made with the activation.
  bool namedSlots = function->callHeader().namedSlots != 0 && !state->fastPathsOff && version >= 6 &&
                    chain != nullptr && chain->next() != nullptr && chain->rangeStart() == 0 &&
                    player.boundVariableCount == 0 && EnsureArgumentsAccessors(player);
  if (namedSlots) {
    context->mayCreateThisObject = 0;
    context->activationOmitted = 1;
    context->namedSlots = 1;
    context->slotNameVersion = static_cast<uint8_t>(player.targetVersion());
    KeepSlotNames(player, function, player.targetVersion());
    context->slotThis.AssignField(gc, context, thisValue);
    // Security contexts are held by their movies, not by the collector.
    context->slotCurrent = player.currentContext;
    context->slotEffective = player.effectiveContext;
    SetScopeChain(context, chain);
  } else if (!function->needsActivation() && !function->pushesScopes() && chain != nullptr && chain->next() != nullptr &&
      chain->rangeStart() == 0) {
    context->mayCreateThisObject = 0;
    context->activationOmitted = 1;
    SetScopeChain(context, chain);
  } else {
    activation = SetUpActivation(player, state->callPool, context, chain);
    if (activation == nullptr) {
      list.PopScriptContext();
      return FailCall(player, stack, argc);
    }
  }

  // No register array (none asked for, or none to be had): the body uses
  // the frame registers.
  TakeRegisters(gc, context, code.registerCount);
  RegisterFile registers{context->registers, context->registerCount, gc};

  if (activation != nullptr && (code.flags & kSuppressThis) == 0 && (code.flags & kPreloadThis) == 0) {
    activation->PutProperty(player, player.wellKnownName(Player::kNameThis), thisValue, kPutHidden);
  }
  GcStore(context, &context->calledFunction, static_cast<ScriptObject*>(function));
  if (keepsArguments) {
    if (activation != nullptr && (code.flags & kPreloadArguments) == 0 && EnsureArgumentsAccessors(player)) {
      player.DefineArgumentsProperty(activation);
    }
    GcStore(context, &context->arguments, args);
    context->argumentCount = static_cast<uint32_t>(argc);
  }

  // Arguments in order; the first parameter-count of them bind parameters.
  ParamReader params(code.params, code.paramBytes, function->format() == 1);
  for (int i = 0; i < argc; ++i) {
    ScriptValue value = stack.Pop();
    if (args != nullptr) args[i].AssignField(player.collector(), args, value);
    if (i < code.paramCount) {
      const char* name = nullptr;
      uint8_t reg = params.Next(&name);
      if (reg != 0) {
        // An integer or special value over anything uncounted needs no
        // count and no barrier.
        if ((value.Tag() == kTagInt || value.Tag() == kTagSpecial) && registers.Valid(reg) &&
            registers.values[reg].Tag() != kTagObject) {
          registers.values[reg] = value;
        } else {
          registers.Write(reg, value);
        }
      } else if (name != nullptr && activation != nullptr) {
        activation->PutProperty(player, ParamName(player, function, i, name), value, 0);
      }
    }
    value.Release();
  }
  for (int i = argc; i < code.paramCount && !params.overrun(); ++i) {
    const char* name = nullptr;
    uint8_t reg = params.Next(&name);
    if (reg == 0 && name != nullptr && activation != nullptr) {
      activation->PutProperty(player, ParamName(player, function, i, name), ScriptValue::Undefined(), 0);
    }
  }

  // `super` (from version 6, for a call on an object).
  ScriptValue superValue = ScriptValue::Undefined();
  if ((code.flags & kSuppressSuper) == 0 && version >= 6 && thisObject != nullptr) {
    if (namedSlots) {
      KeepSlotSuper(player, context, thisObject, holder);
    } else if (ScriptObject* super = MakeSuperObject(player, thisObject, SuperSteps(player, thisObject, holder))) {
      superValue = ScriptValue::Tagged(super, kTagObject);
      if ((code.flags & kPreloadSuper) == 0 && activation != nullptr) {
        activation->PutProperty(player, player.wellKnownName(Player::kNameSuper), superValue, kPutHidden);
      }
    }
  }

  // Register preloads, in order, each into the next register number.
  if (context->registers != nullptr) {
    uint32_t next = 1;
    auto preload = [&](ScriptValue v) {
      if (next < context->registerCount) registers.Write(next, v);
      ++next;
    };
    if (code.flags & kPreloadThis) preload(thisValue);
    if (code.flags & kPreloadArguments) {
      ScriptObject* array = MakeArgumentsObject(player, context);
      preload(array != nullptr ? ScriptValue::Tagged(array, kTagObject) : ScriptValue::Undefined());
    }
    if (code.flags & kPreloadSuper) preload(superValue);
    if (code.flags & kPreloadRoot) {
      ScriptValue root = ScriptValue::Undefined();
      TimelineThread* from = clip != nullptr ? clip : player.levelZero();
      if (ScriptObject* object = ClipRootObject(player, from)) root.SetObject(player, object);
      preload(root);
    }
    if (code.flags & kPreloadParent) {
      ScriptValue parent = ScriptValue::Undefined();
      DisplayObject* up = clip != nullptr && clip->displayObject != nullptr ? clip->displayObject->parent : nullptr;
      if (up != nullptr && up->timeline != nullptr && up->timeline->scriptObject != nullptr) {
        parent.SetObject(player, up->timeline->scriptObject);
      }
      preload(parent);
    }
    if (code.flags & kPreloadGlobal) {
      ScriptValue global = ScriptValue::Undefined();
      if (ScriptObject* g = player.GetGlobalObject(true)) global.SetObject(player, g);
      preload(global);
    }
  }

  // The body: one record of the function's own extent.
  auto bodyOffset = static_cast<uint32_t>(code.body - function->code());
  auto bodyStart = static_cast<uint32_t>(function->position()) + bodyOffset;
  bool added = queue->AddReusing(&player, code.body, bodyStart, clip, -1, function->securityContext(),
                                 static_cast<int32_t>(code.bodySize));
  if (!added) {
    // No record (no security context to run under, no memory): the call fails.
    list.PopScriptContext();
    PushResult(player, stack, ScriptValue::Undefined());
    return 0;
  }
  context->kind = isConstruct ? 2 : 1;
  if (isConstruct) PushResult(player, stack, thisValue);
  return 1;
}

}  // namespace

int CallFunction(Player& player, ScriptObject* thisObject, TimelineThread* target, ScriptValue name, int argc,
                 bool isConstruct, ScriptObject* function, int lookupFlags, bool runConstructEvent) {
  if (player.abortFlag) return 0;
  InterpreterState* state = GetInterpreterState(player);
  if (state == nullptr) return 0;
  ValueStack& stack = *state->stack();
  // The count comes from script: never more than the stack holds.
  if (argc < 0) argc = 0;
  if (static_cast<uint32_t>(argc) > stack.count()) argc = static_cast<int>(stack.count());

  ScriptValue fn = ScriptValue::Undefined();
  ScriptValue thisValue = ScriptValue::Undefined();
  ScriptObject* holder = nullptr;
  ScriptObject* thisSource = nullptr;  // what the this value stands for
  if (function != nullptr) {
    fn = ScriptValue::Tagged(function, kTagObject);
    thisSource = thisObject;
  } else if (!UsableName(name)) {
    if (thisObject != nullptr) fn = ScriptValue::Tagged(thisObject, kTagObject);
  } else if (thisObject == nullptr) {
    ScriptObject* foundOn = nullptr;
    if (LookupScopeVariable(player, name, &fn, &foundOn) == 1) thisSource = foundOn;
  } else {
    LookupMethod(player, thisObject, name, &fn, lookupFlags, isConstruct ? nullptr : &holder);
    thisSource = thisObject;
  }
  fn = fn.LookThrough();
  ScriptObject* callee = fn.IsObject() ? fn.Object() : nullptr;
  // A script function (not a native, not behind super links) as found.
  ScriptObject* behind = callee != nullptr && callee->HasSuperLink() ? callee->GetSuperLinkObject() : nullptr;
  ScriptFunction* script = callee != nullptr && behind == nullptr && callee->rare().dispatcher == nullptr &&
                                   callee->IsFunction()
                               ? static_cast<ScriptFunction*>(callee)
                               : nullptr;
  // The value is made (under the caller's security context) unless the
  // callee never sees it.
  if (thisSource != nullptr && !(script != nullptr && IgnoresThisValue(player, script, target, isConstruct))) {
    thisValue = ThisValueOf(player, thisSource);
  }

  DisplayList& list = player.displayList();
  // Natives that call back into script (conversions, accessors, sort
  // comparators, listeners, call and apply) nest on the machine stack: they
  // stop at the interpreter's own bound whatever the movie's limit.
  if (list.contextDepth >= player.maxRecursion || player.scriptNesting >= player.maxRecursion ||
      player.scriptNesting >= kMaxScriptNesting) {
    player.abortFlag = true;
    return FailCall(player, stack, argc);
  }
  if (callee == nullptr) return FailCall(player, stack, argc);
  SecurityScope security(player, callee->securityContext());

  // A super object called as a function runs the constructor behind it:
  // natives and the body see the real object at the end of the links.
  ScriptObject* effectiveThis = thisObject;
  bool nativeConstruct = isConstruct;
  if (behind != nullptr) {
    ScriptObject* holderOfCtor = behind->GetSuperLinkObject() != nullptr ? behind : behind->GetPrototype(player);
    ScriptValue ctor;
    if (holderOfCtor != nullptr &&
        GetMemberByCName(player, holderOfCtor, "__constructor__", &ctor, 0, nullptr) == 1 && ctor.IsObject()) {
      ScriptObject* super = callee;
      callee = ctor.Object();
      script = nullptr;  // decided again for the constructor
      effectiveThis = super;
      thisValue = ScriptValue::Tagged(super, kTagObject);
      nativeConstruct = true;
    }
  }

  // Construction: a new object, or the given this object of an explicit
  // function (a clip constructed as an instance of its class), gets its links.
  if (isConstruct) {
    ScriptObject* object = nullptr;
    if (function == nullptr) {
      object = NewScriptObject(player, 4);
      if (object == nullptr) return FailCall(player, stack, argc);
      thisValue = ScriptValue::Tagged(object, kTagObject);
    } else if (!thisValue.IsUndefined() && !thisValue.IsNull()) {
      object = thisObject;
    }
    if (object != nullptr) {
      LinkConstructed(player, object, callee);
      // A clip constructed as an instance: its construct event and init
      // object come before the constructor body. An event that removed the
      // clip ends the call.
      if (target != nullptr && function == nullptr) {
        // A new object needs no reference to tell whether it is still there:
        // nothing since its making (the machine stack holds it) can remove it.
        if (player.abortFlag) return FailCall(player, stack, argc);
        target->ApplyInitObject();
      } else if (target != nullptr) {
        ObjectRef* self = object->GetObjectRef(player);
        if (runConstructEvent) target->RunConstructEvent();
        if (self == nullptr || self->target() != object || player.abortFlag) return FailCall(player, stack, argc);
        target->ApplyInitObject();
      }
      effectiveThis = object;
    }
  }
  // Objects behind the value stay reachable through the machine stack.
  ScriptValue realThis = thisValue;
  if (effectiveThis != nullptr && effectiveThis->HasSuperLink()) {
    realThis.SetObject(player, BehindSuperLinks(effectiveThis));
  }

  if (script == nullptr && callee->rare().dispatcher != nullptr) {
    ScriptValue* args = argc > 0 ? NewValues(player, static_cast<uint32_t>(argc)) : nullptr;
    if (argc > 0 && args == nullptr) return FailCall(player, stack, argc);
    for (int i = 0; i < argc; ++i) {
      ScriptValue value = stack.Pop();
      args[i].AssignField(player.collector(), args, value);
      value.Release();
    }
    NativeCall call{&player, target, argc, args, nativeConstruct, ScriptValue::Undefined(), realThis,
                    static_cast<int32_t>(callee->rare().nativeData)};
    ++player.scriptNesting;
    callee->rare().dispatcher(&call);
    --player.scriptNesting;
    // The result is borrowed: the push takes its count.
    PushResult(player, stack, nativeConstruct ? call.thisValue : call.result);
    if (args != nullptr) {
      for (int i = 0; i < argc; ++i) args[i].Release();
      player.collector()->Free(args);
    }
    return 0;
  }
  if (script == nullptr) {
    if (!callee->IsFunction()) return FailCall(player, stack, argc);
    script = static_cast<ScriptFunction*>(callee);
  }
  return PrepareScriptFunction(player, state, stack, script, realThis, effectiveThis, holder, target, argc, isConstruct);
}

bool CallFunctionAndRun(Player& player, ScriptObject* thisObject, TimelineThread* target, ScriptValue name,
                        int argc, ScriptObject* function) {
  if (player.abortFlag) return false;
  if (CallFunction(player, thisObject, target, name, argc, false, function, 0, false) == 1) {
    ActionInterpreter::DoActions(player, true);
  }
  return !player.abortFlag;
}

bool Player::CallFunction(ScriptObject* function, ScriptObject* thisObject, const ScriptValue* args, int argc,
                          ScriptValue* result) {
  if (function == nullptr || !function->IsFunction() || abortFlag) return false;
  InterpreterState* state = GetInterpreterState(*this);
  if (state == nullptr) return false;
  ValueStack& stack = *state->stack();
  if (argc < 0) argc = 0;
  uint32_t depth = stack.count();
  // The first argument ends on top.
  for (int i = argc; i > 0; --i) {
    if (!stack.Push(args[i - 1])) {
      stack.Truncate(depth);
      return false;
    }
  }
  if (vxm::CallFunction(*this, thisObject, nullptr, ScriptValue::Undefined(), argc, false, function, 0, false) == 1) {
    ActionInterpreter::DoActions(*this, true);
  }
  if (abortFlag || stack.count() <= depth) {
    stack.Truncate(depth);
    return false;
  }
  ScriptValue value = stack.Pop();
  stack.Truncate(depth);
  *result = value;
  value.Release();  // the caller reads it at once, as a borrowed value
  return true;
}

int CallMethodByName(Player& player, ScriptObject* thisObject, TimelineThread* target, const char* name,
                     int argc, bool isConstruct, ScriptObject* function, int lookupFlags, bool runConstructEvent) {
  return CallFunction(player, thisObject, target, player.InternCString(name), argc, isConstruct, function,
                      lookupFlags, runConstructEvent);
}

}  // namespace vxm
