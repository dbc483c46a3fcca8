/*
 * Lets a call by parameter names run without its activation object, and builds that object when it
 * is needed after all. NamedSlotsFit scans a function's record once for names and instructions
 * that permit this. During such a call the context holds this, the arguments and the makings of
 * super, while the function's call header holds the interned parameter names, valid for one lookup
 * epoch and version. ReadNamedSlot answers reads from these, and NamedSlotsMayHoldSlow tells when
 * a name could belong to the missing activation. MaterializeNamedSlots turns the kept state into
 * real properties and clears it.
 */
#include "player/interpreter/named_slots.h"

#include <vector>

#include "core/bytecode/action_codes.h"
#include "core/memory/garbage_collector.h"
#include "core/script/name_lookup_epoch.h"
#include "core/script/scope_link.h"
#include "core/script/script_function.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "core/script/security_scope.h"
#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/script_context_setup.h"
#include "player/interpreter/super_object.h"
#include "player/player.h"
#include "player/timeline/action_queue.h"

namespace vxm {

namespace {

constexpr uint32_t kPutHidden = kAttrDontEnum | kAttrDontDelete;

// The instructions a body may hold: none of them defines, deletes or
// enumerates a name, pushes a scope, changes the target or the frame, or
// hands out the running scope in any other way.
bool PlainInstruction(uint8_t code) {
  switch (code) {
    case kOpNumAdd: case kOpNumSubtract: case kOpNumMultiply: case kOpNumDivide: case kOpNumEquals:
    case kOpNumLess: case kOpLogicalAnd: case kOpLogicalOr: case kOpLogicalNot: case kOpTextEquals:
    case kOpTextLength: case kOpTextSubstring: case kOpDrop: case kOpTruncate: case kOpReadVariable:
    case kOpWriteVariable: case kOpTextConcat: case kOpTrace: case kOpTextLess: case kOpRandom:
    case kOpCharCount: case kOpByteOf: case kOpByteToText: case kOpCharSubstring: case kOpCharCodeOf:
    case kOpCharFromCode: case kOpCallNamed: case kOpReturn: case kOpModulo: case kOpConstructNamed:
    case kOpMakeArray: case kOpMakeObject: case kOpTypeName: case kOpAdd: case kOpLess: case kOpEquals:
    case kOpToNumber: case kOpToText: case kOpDuplicateTop: case kOpSwapTop: case kOpReadMember:
    case kOpWriteMember: case kOpIncrement: case kOpDecrement: case kOpCallMember: case kOpConstructMember:
    case kOpIsInstance: case kOpBitAnd: case kOpBitOr: case kOpBitXor: case kOpShiftLeft: case kOpShiftRight:
    case kOpShiftRightUnsigned: case kOpIdentical: case kOpGreater: case kOpTextGreater:
    case kOpCopyToRegister: case kOpNamePool: case kOpPush: case kOpJump: case kOpJumpIf:
      return true;
    // The list names what is allowed, so an instruction code added later makes NamedSlotsFit
    // refuse the body until it is listed here.
    default:
      return false;
  }
}

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The loop stops at the first terminator, so the final comparison holds only when both strings end
// together: "ab" against "abc" compares 0 with 'c' and fails. Only ASCII letters are folded, which
// is enough for names that passed PlainParameterName.
bool SameFolded(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (Folded(*a) != Folded(*b)) return false;
  }
  return *a == *b;
}

// A parameter name that the activation holds as a plain entry, and that no
// other name of the call can meet in any case: letters, digits and '$' only
// (no path, no leading '_' of the special names), not this, arguments or super.
bool PlainParameterName(const char* name, uint32_t length) {
  // The handler test is by prefix alone, in any case, so "once" and "Only" are refused too. An
  // underscore is refused only in front: "my_arg" passes, "_x" does not.
  if (length == 0 || name[0] == '_' || (Folded(name[0]) == 'o' && Folded(name[1]) == 'n')) return false;
  for (uint32_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '_';
    if (!plain) return false;
  }
  return !SameFolded(name, "this") && !SameFolded(name, "arguments") && !SameFolded(name, "super");
}

// The parameter names of an older function record (null-terminated in the
// code); false when the record is cut short.
bool ReadParameterNames(const uint8_t* code, uint32_t length, const char** names, uint32_t* count,
                        uint32_t* bodyAt) {
  // As an example, the bytes 'f' 0 2 0 'a' 0 'b' 'c' 0 leave p at 1 after the function's name,
  // give a count of 2 and put the parameters at 4 and 6, with bodyAt 9. The names returned point
  // into the code itself and last only as long as it does.
  uint32_t p = 0;
  while (p < length && code[p] != 0) ++p;  // the function's name
  // The terminator and the two count bytes, low byte first, must all lie within the record.
  if (p + 3 > length) return false;
  uint32_t n = code[p + 1] | (code[p + 2] << 8);
  p += 3;
  // Callers pass arrays of kNamedSlotParams elements, so a larger count must be turned away before
  // the first name is stored.
  if (n > kNamedSlotParams) return false;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t start = p;
    while (p < length && code[p] != 0) ++p;
    if (p >= length) return false;
    names[i] = reinterpret_cast<const char*>(code + start);
    ++p;
  }
  *count = n;
  *bodyAt = p;
  return true;
}

// The interned names of the function's parameters for version: the call
// header keeps them while the name-lookup epoch stands.
void SlotNames(PlayerCore& player, ScriptFunction* f, int version, uintptr_t* out, uint32_t* count) {
  const char* names[kNamedSlotParams];
  uint32_t n = 0, bodyAt = 0;
  *count = 0;
  // An unreadable record leaves the count at 0 and the header untouched.
  if (!ReadParameterNames(f->code(), f->codeLength(), names, &n, &bodyAt)) return;
  ScriptFunction::CallHeader& h = f->callHeader();
  // The old words are wiped before the header gets the new epoch and version; otherwise a word
  // interned under the former ones would pass as current.
  if (h.paramNamesEpoch != NameLookupEpoch() || h.paramNamesVersion != version) {
    for (uintptr_t& name : h.paramNames) name = 0;
    h.paramNamesEpoch = NameLookupEpoch();
    h.paramNamesVersion = version;
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (h.paramNames[i] != 0) {
      out[i] = h.paramNames[i];
      continue;
    }
    ScriptValue name = player.InternNarrow(names[i], version);
    out[i] = name.word;
    // Interning may have moved the epoch. The word then goes to the caller only, and the stale
    // stamp makes the next call start the header afresh.
    if (name.IsName() && h.paramNamesEpoch == NameLookupEpoch()) {
      GcBarrier(player.collector(), f, name.word);  // the function may be marked already
      h.paramNames[i] = name.word;
    }
  }
  *count = n;
}

// The kept parameter names, when they stand (the common case after the
// first call), else null.
const uintptr_t* KeptSlotNames(const ScriptContext* context, ScriptFunction* f) {
  const ScriptFunction::CallHeader& h = f->callHeader();
  if (h.paramNamesEpoch != NameLookupEpoch() || h.paramNamesVersion != context->slotNameVersion) return nullptr;
  // Each word is checked because SlotNames may have kept only some of them. A function without
  // parameters passes and gives a non-null array with nothing to read in it.
  for (uint32_t i = 0; i < h.paramCount; ++i) {
    if (h.paramNames[i] == 0) return nullptr;
  }
  return h.paramNames;
}

// Null means that no folded comparison is possible. NamedSlotsMayHoldSlow takes that as a possible
// match, ReadNamedSlot as none.
ScriptString* TwinOf(ScriptValue name) {
  ScriptString* s = name.IsName() ? name.String() : nullptr;
  return s != nullptr ? s->twin() : nullptr;
}

}  // namespace

// The object is counted here because the context keeps it until MaterializeNamedSlots builds super
// from it and releases it.
void KeepSlotSuper(ScriptRuntime& rt, ScriptContext* context, ScriptObject* thisObject, ScriptObject* holder) {
  context->slotSuperSteps = SuperSteps(rt, thisObject, holder);
  thisObject->AddRef();
  GcStore(context, &context->slotSuperOf, thisObject);
}

// The local array is only a place for SlotNames to write; the wanted result is the filled call
// header.
void InternSlotNames(PlayerCore& player, ScriptFunction* f, int version) {
  uintptr_t names[kNamedSlotParams];
  uint32_t n = 0;
  SlotNames(player, f, version, names, &n);
}

bool NamedSlotsFit(const uint8_t* code, uint32_t length) {
  const char* names[kNamedSlotParams];
  uint32_t n = 0, p = 0;
  if (code == nullptr || !ReadParameterNames(code, length, names, &n, &p)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const char* name = names[i];
    uint32_t size = 0;
    while (name[size] != 0) ++size;
    if (!PlainParameterName(name, size)) return false;
    // Two parameters that differ only in case, such as "a" and "A", refuse the function: without
    // case sensitivity they would be one property of the activation, but two slots here.
    for (uint32_t j = 0; j < i; ++j) {
      if (SameFolded(name, names[j])) return false;
    }
  }
  if (p + 2 > length) return false;
  uint32_t bodyLength = code[p] | (code[p + 1] << 8);
  p += 2;
  // The preceding check keeps p within length, so this subtraction cannot wrap.
  if (bodyLength > length - p) return false;
  const uint8_t* body = code + p;
  // Every instruction plain, and every jump landing on an instruction's
  // start (or leaving the body).
  std::vector<uint8_t> starts(size_t{bodyLength} + 1, 0);
  std::vector<uint32_t> jumps;
  uint32_t at = 0;
  while (at < bodyLength) {
    starts[at] = 1;
    uint8_t action = body[at];
    // The end code is marked as a start before the scan stops, so a jump to it is accepted, while
    // a jump to any byte behind it is refused.
    if (action == 0) break;
    if (!PlainInstruction(action)) return false;
    uint32_t next = at + 1;
    // Codes from 0x80 up carry a two-byte size and that many operand bytes; lower ones are a
    // single byte.
    if (action >= 0x80) {
      if (at + 3 > bodyLength) return false;
      uint32_t size = body[at + 1] | (body[at + 2] << 8);
      next = at + 3 + size;
      if (next > bodyLength) return false;
      if (action == kOpJump || action == kOpJumpIf) {
        if (size < 2) return false;
        // The offset is signed and counts from the next instruction: a jump at 10 with size 2 has
        // next 15, and the bytes F6 FF (-10) lead to 5.
        auto offset = static_cast<int16_t>(body[at + 3] | (body[at + 4] << 8));
        int64_t target = int64_t{next} + offset;
        if (target >= 0 && target < bodyLength) jumps.push_back(static_cast<uint32_t>(target));
      }
    }
    at = next;
  }
  // This waits for the end of the scan, since the target of a forward jump is not yet marked when
  // the jump is read.
  for (uint32_t target : jumps) {
    if (starts[target] == 0) return false;
  }
  return true;
}

// True is the answer in doubt, and makes the caller pass over kept answers. Names are compared by
// twin even under the exact case rule, so "COUNT" is reported for a parameter "count".
bool NamedSlotsMayHoldSlow(PlayerCore& player, const ScriptContext* context, ScriptValue name) {
  ScriptString* twin = TwinOf(name);
  Player* full = player.AsPlayer();
  auto* f = static_cast<ScriptFunction*>(context->calledFunction);
  if (twin == nullptr || full == nullptr || f == nullptr) return true;
  if (twin == TwinOf(player.thisName()) || twin == TwinOf(player.argumentsName())) return true;
  if (context->slotSuperOf != nullptr && twin == TwinOf(player.superName())) return true;
  uintptr_t words[kNamedSlotParams];
  uint32_t n = f->callHeader().paramCount;
  const uintptr_t* names = KeptSlotNames(context, f);
  if (names == nullptr) {
    SlotNames(player, f, context->slotNameVersion, words, &n);
    names = words;
  }
  for (uint32_t i = 0; i < n; ++i) {
    ScriptString* own = TwinOf(ScriptValue::FromWord(names[i]));
    if (own == nullptr || own == twin) return true;
  }
  return false;
}

// Only this and parameters are answered. For arguments or super the result is false, as it is when
// the kept names no longer stand, because this road does not intern them again.
bool ReadNamedSlot(PlayerCore& player, ScriptContext* context, ScriptValue name, ScriptValue* out) {
  // The activation would be a plain object of the running context, read at
  // once; anything else takes the general road.
  if (!name.IsName() || !player.runningIsCurrent() || player.currentContext != context->slotCurrent ||
      player.boundVariableCount != 0) {
    return false;
  }
  auto* f = static_cast<ScriptFunction*>(context->calledFunction);
  const uintptr_t* names = KeptSlotNames(context, f);
  if (names == nullptr) return false;
  uint32_t n = f->callHeader().paramCount;
  bool exact = player.caseSensitive();
  ScriptString* twin = exact ? nullptr : TwinOf(name);
  if (name.word == player.thisName().word || (twin != nullptr && twin == TwinOf(player.thisName()))) {
    *out = context->slotThis;
    return true;
  }
  // A parameter beyond the passed arguments reads as undefined: with two parameters and one
  // argument, index 1 is not below argumentCount 1.
  for (uint32_t i = 0; i < n; ++i) {
    if (names[i] == name.word || (twin != nullptr && TwinOf(ScriptValue::FromWord(names[i])) == twin)) {
      *out = i < context->argumentCount ? context->arguments[i] : ScriptValue::Undefined();
      return true;
    }
  }
  return false;
}

void MaterializeNamedSlots(PlayerCore& player, ScriptContext* context) {
  if (context->namedSlots == 0) return;
  // Cleared first, so that a nested call for the same context returns at once instead of building
  // a second activation.
  context->namedSlots = 0;
  auto* f = static_cast<ScriptFunction*>(context->calledFunction);
  uintptr_t names[kNamedSlotParams];
  uint32_t n = 0;
  if (f != nullptr) SlotNames(player, f, context->slotNameVersion, names, &n);
  // The context's hold on this passes to the local, which is released only at the end, after the
  // activation has been given the value.
  ScriptValue self = context->slotThis;
  context->slotThis = ScriptValue::Undefined();
  // Made under the contexts the call started with, as the call makes it.
  SecurityContext* current = player.currentContext;
  // Both contexts are saved here and put back after the last property is stored, since the running
  // code may have switched them since the call began.
  SecurityContext* effective = player.effectiveContext;
  player.currentContext = context->slotCurrent;
  player.effectiveContext = context->slotEffective;
  MaterializeActivation(player, context);
  // When no activation results, the properties are skipped, but the kept state below is still
  // released and cleared.
  if (ScriptObject* activation = context->activationOmitted == 0 ? context->thisObject : nullptr) {
    Player* full = player.AsPlayer();
    activation->PutProperty(player, full->wellKnownName(Player::kNameThis), self, kPutHidden);
    player.DefineArgumentsProperty(activation);
    // Missing arguments are stored as undefined rather than left out; without an entry, a lookup
    // of that parameter would go on to the outer scopes.
    for (uint32_t i = 0; i < n; ++i) {
      ScriptValue value = i < context->argumentCount ? context->arguments[i] : ScriptValue::Undefined();
      activation->PutProperty(player, ScriptValue::FromWord(names[i]), value, 0);
    }
    if (ScriptObject* of = context->slotSuperOf) {
      if (ScriptObject* super = MakeSuperObject(player, of, context->slotSuperSteps)) {
        activation->PutProperty(player, player.superName(), ScriptValue::Tagged(super, kTagObject), kPutHidden);
      }
    }
    context->mayCreateThisObject = 1;
  }
  // This gives back the reference KeepSlotSuper took, whether or not a super object was made.
  if (context->slotSuperOf != nullptr) {
    context->slotSuperOf->Release();
    context->slotSuperOf = nullptr;
    context->slotSuperSteps = 0;
  }
  player.currentContext = current;
  player.effectiveContext = effective;
  self.Release();
  context->slotCurrent = nullptr;
  context->slotEffective = nullptr;
}

}  // namespace vxm
