// Table 101: the methods of Object.prototype, Object.registerClass, the
// constructor of Object and Function, Function.prototype.call and apply, and
// the listener broadcast of broadcasters.
#include "builtins/language/native_dispatchers.h"
#include "core/script/conversions.h"
#include "core/memory/garbage_collector.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/value_array.h"
#include "player/player.h"
#include "core/script/security_context.h"
#include "player/movie/sprite.h"

namespace vxm {

namespace {

enum ObjectMethod {
  kWatch = 0, kUnwatch = 1, kAddProperty = 2, kValueOf = 3, kToString = 4, kHasOwnProperty = 5,
  kIsPrototypeOf = 6, kIsPropertyEnumerable = 7, kRegisterClass = 8, kConstructor = 9, kCall = 10,
  kApply = 11, kBroadcastMessage = 12,
};

// The most values apply and broadcastMessage copy out of an array: a
// script-made "length" must not decide how much is allocated and pushed.
constexpr int32_t kMaxCopiedElements = 65536;

bool IsFunctionObject(ScriptValue v) { return v.IsObject() && v.Object()->IsFunction(); }

// A collected array of n values that the machine stack keeps alive; the
// values are dropped and the array freed by Release.
class ValueCopies {
 public:
  ValueCopies(Player& player, int32_t n) : player_(player), n_(n) {
    values_ = n > 0 ? NewValueArray(player, static_cast<uint32_t>(n)) : nullptr;
  }
  ~ValueCopies() {
    if (values_ == nullptr) return;
    for (int32_t i = 0; i < n_; ++i) values_[i].Clear();
    player_.collector()->Free(values_);
  }
  ValueCopies(const ValueCopies&) = delete;
  ValueCopies& operator=(const ValueCopies&) = delete;
  bool ok() const { return n_ == 0 || values_ != nullptr; }
  void Set(int32_t i, ScriptValue v) { values_[i].AssignField(player_.collector(), values_, v); }
  ScriptValue* data() { return values_; }

 private:
  Player& player_;
  int32_t n_;
  ScriptValue* values_ = nullptr;
};

void Watch(NativeCall* call, ScriptObject* object) {
  Player& player = *call->player;
  call->result.SetBool(false);
  if (call->argc < 2) return;
  ScriptValue data = call->argc >= 3 ? call->argv[2] : ScriptValue::Undefined();
  ScriptValue name = ValueToName(player, call->argv[0]);
  if (!name.IsName()) return;
  call->result.SetBool(object->Watch(player, name, call->argv[1], data, player.caseSensitive()));
}

void Unwatch(NativeCall* call, ScriptObject* object) {
  Player& player = *call->player;
  call->result.SetBool(false);
  if (call->argc < 1) return;
  ScriptValue name = ValueToName(player, call->argv[0]);
  if (!name.IsName()) return;
  call->result.SetBool(object->Unwatch(player, name));
}

void AddProperty(NativeCall* call, ScriptObject* object) {
  Player& player = *call->player;
  call->result.SetBool(false);
  if (call->argc < 3) return;
  ScriptValue name = ValueToName(player, call->argv[0]);
  if (!name.IsName()) return;
  call->result.SetBool(object->AddGetterSetter(player, name, call->argv[1], call->argv[2], 0));
}

// The own property the first argument names, or null.
PropEntry* OwnProperty(NativeCall* call, ScriptObject* object) {
  Player& player = *call->player;
  if (call->argc < 1) return nullptr;
  char* text = ValueToCString(player, call->argv[0]);
  if (text == nullptr) return nullptr;
  PropEntry* entry = object->GetPropertyByName(player, text);
  MemFree(text);
  return entry;
}

void HasOwnProperty(NativeCall* call, ScriptObject* object, uint32_t absentBit) {
  call->result.SetBool(false);
  PropEntry* entry = OwnProperty(call, object);
  call->result.SetBool(entry != nullptr && (entry->GetAttributes() & absentBit) == 0);
}

void IsPrototypeOf(NativeCall* call, ScriptObject* object) {
  Player& player = *call->player;
  call->result.SetBool(false);
  if (call->argc < 1) return;
  ScriptObject* step = ToObject(player, call->argv[0]);
  for (int n = 0; step != nullptr && n < kMaxPrototypeSteps; ++n) {
    step = step->GetPrototype(player);
    if (step == object) {
      call->result.SetBool(true);
      return;
    }
  }
}

void RegisterClassNative(NativeCall* call) {
  Player& player = *call->player;
  call->result.SetBool(false);
  if (call->argc < 2) return;
  ScriptValue cls = call->argv[1];
  bool none = cls.IsNull() || cls.IsUndefined();
  if (!none && !IsFunctionObject(cls)) return;
  char* symbol = ValueToCString(player, call->argv[0]);
  if (symbol == nullptr) return;
  call->result.SetBool(player.RegisterClass(symbol, none ? nullptr : cls.Object()) != 0);
  MemFree(symbol);
}

void ObjectConstructor(NativeCall* call) {
  Player& player = *call->player;
  bool given = call->argc >= 1 && !call->argv[0].IsNull() && !call->argv[0].IsUndefined();
  ScriptValue converted = ScriptValue::Undefined();
  if (given) {
    if (call->argv[0].IsObject() || call->argv[0].IsClipRef()) {
      converted = call->argv[0].LookThrough();
    } else if (ScriptObject* object = ToObject(player, call->argv[0])) {
      converted.SetObject(player, object);
    }
  }
  if (call->isConstruct) {
    if (given && !converted.IsUndefined()) call->thisValue = converted;
    return;
  }
  if (given) {
    call->result = converted.LookThrough();
    return;
  }
  ScriptObject* fresh = NewScriptObject(player, 4);
  if (fresh == nullptr) return;
  player.SetObjectClassByName(fresh, "Object", false);
  call->result.SetObject(player, fresh);
}

// call and apply: the function runs with the chosen this and the arguments.
void CallOrApply(NativeCall* call, ScriptObject* function, bool apply) {
  Player& player = *call->player;
  if (!function->IsFunction()) return;
  ScriptObject* thisObject = nullptr;
  if (call->argc >= 1 && !call->argv[0].IsNull() && !call->argv[0].IsUndefined()) {
    thisObject = ToObject(player, call->argv[0]);
  }
  if (thisObject == nullptr) thisObject = player.GetGlobalObject(true);
  if (thisObject == nullptr || !player.CanReach(thisObject, 1)) return;
  ScriptValue result = ScriptValue::Undefined();
  if (!apply) {
    if (player.CallFunction(function, thisObject, call->argv + 1, call->argc - 1, &result)) {
      call->result = result.LookThrough();
    }
    return;
  }
  ScriptObject* list = call->argc >= 2 ? ToObject(player, call->argv[1]) : nullptr;
  int32_t n = list != nullptr ? list->GetLength(player) : 0;
  if (n < 0) n = 0;
  if (n > kMaxCopiedElements) n = kMaxCopiedElements;
  ValueCopies args(player, n);
  if (!args.ok()) return;
  for (int32_t i = 0; i < n; ++i) {
    ScriptValue element = ScriptValue::Undefined();
    if (list->GetElement(player, i, &element)) args.Set(i, element);
  }
  if (player.CallFunction(function, thisObject, args.data(), n, &result)) call->result = result.LookThrough();
}

// The listener's method named by the event, called with the extra arguments.
// True when the listener is an object.
bool CallListener(NativeCall* call, ScriptValue listener, ScriptValue eventName) {
  Player& player = *call->player;
  ScriptObject* object = ToObject(player, listener);
  if (object == nullptr) return false;
  ScriptValue method = ScriptValue::Undefined();
  if (GetMemberForTarget(player, object, eventName, &method, 0, nullptr) == 1 && method.IsObject()) {
    ScriptValue result = ScriptValue::Undefined();
    player.CallFunction(method.Object(), object, call->argv + 1, call->argc - 1, &result);
  }
  return true;
}

void BroadcastMessage(NativeCall* call, ScriptObject* broadcaster) {
  Player& player = *call->player;
  Sprite* root = player.levelZero();
  const bool exactCase = root != nullptr && root->security.version >= 7;
  ScriptValue listenersName = player.wellKnownName(Player::kNameListeners);
  ScriptValue value = ScriptValue::Undefined();
  int found = exactCase ? GetMemberCaseSensitive(player, broadcaster, listenersName, &value, 0, nullptr)
                        : GetMember(player, broadcaster, listenersName, &value, 0, nullptr);
  if (found == 0) return;
  ScriptObject* listeners = ToObject(player, value);
  if (listeners == nullptr || call->argc < 1) return;
  ScriptValue eventName = call->argv[0].LookThrough();
  if (!eventName.IsName()) eventName = ValueToName(player, eventName);
  if (!eventName.IsName()) return;
  bool any = false;
  if (player.GetCurrentVersion() >= 7) {
    int32_t n = listeners->GetLength(player);
    if (n <= 0) return;
    if (n > kMaxCopiedElements) n = kMaxCopiedElements;
    ValueCopies copies(player, n);
    if (!copies.ok()) return;
    for (int32_t i = 0; i < n; ++i) {
      ScriptValue element = ScriptValue::Undefined();
      if (listeners->GetElement(player, i, &element)) copies.Set(i, element);
    }
    for (int32_t i = 0; i < n && !player.abortFlag; ++i) any |= CallListener(call, copies.data()[i], eventName);
  } else {
    for (int32_t i = 0; i < listeners->GetLength(player) && i < kMaxCopiedElements && !player.abortFlag; ++i) {
      ScriptValue element = ScriptValue::Undefined();
      if (!listeners->GetElement(player, i, &element)) continue;
      ScriptValue kept = ScriptValue::Undefined();
      kept.InitCopy(element);
      any |= CallListener(call, kept, eventName);
      kept.Clear();
    }
  }
  if (any) call->result.SetBool(true);
}

}  // namespace

void ObjectNatives(NativeCall* call) {
  Player& player = *call->player;
  switch (call->methodIndex) {
    case kRegisterClass: RegisterClassNative(call); return;
    case kConstructor: ObjectConstructor(call); return;
    default: break;
  }
  if (call->methodIndex < kWatch || call->methodIndex > kBroadcastMessage) return;
  ScriptObject* object = ToObject(player, call->thisValue);
  if (object == nullptr) return;
  switch (call->methodIndex) {
    case kWatch: Watch(call, object); return;
    case kUnwatch: Unwatch(call, object); return;
    case kAddProperty: AddProperty(call, object); return;
    case kValueOf: call->result = call->thisValue.LookThrough(); return;
    case kToString:
      call->result.SetStringForVersion(player, object->IsFunction() ? "[type Function]" : "[object Object]",
                                       player.GetCurrentVersion());
      return;
    case kHasOwnProperty: HasOwnProperty(call, object, kAttrHiddenUntilStored); return;
    case kIsPrototypeOf: IsPrototypeOf(call, object); return;
    case kIsPropertyEnumerable: HasOwnProperty(call, object, kAttrDontEnum); return;
    case kCall: CallOrApply(call, object, false); return;
    case kApply: CallOrApply(call, object, true); return;
    case kBroadcastMessage: BroadcastMessage(call, object); return;
    default: return;
  }
}

}  // namespace vxm
