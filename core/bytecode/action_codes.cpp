/*
 * Translates action bytes to names and to handler numbers, starting from two constant lists. The
 * numbers are worked out once, on the first handler lookup: codes with a handler of their own are
 * numbered in list order, then the sharing codes copy their twin's number. Name lookups walk the
 * list directly and never touch the built tables.
 */
#include "core/bytecode/action_codes.h"

#include <array>
#include <cstring>

namespace vxm {

namespace {

// In kCodeNames the name belongs to the code itself; in kSharedHandlers it names the twin whose
// handler the code borrows.
struct CodeName {
  uint8_t code;
  const char* name;
};

// Every assigned code; the order is the order of handler numbers.
constexpr CodeName kCodeNames[] = {
    {0x04, "OpNextFrame"}, {0x05, "OpPrevFrame"}, {0x06, "OpPlay"}, {0x07, "OpStop"},
    {0x08, "OpSwitchQuality"}, {0x09, "OpStopAllSounds"}, {0x0A, "OpNumAdd"},
    {0x0B, "OpNumSubtract"}, {0x0C, "OpNumMultiply"}, {0x0D, "OpNumDivide"},
    {0x0E, "OpNumEquals"}, {0x0F, "OpNumLess"}, {0x10, "OpLogicalAnd"}, {0x11, "OpLogicalOr"},
    {0x12, "OpLogicalNot"}, {0x13, "OpTextEquals"}, {0x14, "OpTextLength"},
    {0x15, "OpTextSubstring"}, {0x17, "OpDrop"}, {0x18, "OpTruncate"}, {0x1C, "OpReadVariable"},
    {0x1D, "OpWriteVariable"}, {0x20, "OpTargetFromStack"}, {0x21, "OpTextConcat"},
    {0x22, "OpReadClipProperty"}, {0x23, "OpWriteClipProperty"}, {0x24, "OpDuplicateClip"},
    {0x25, "OpRemoveClip"}, {0x26, "OpTrace"}, {0x27, "OpBeginDrag"}, {0x28, "OpStopDrag"},
    {0x29, "OpTextLess"}, {0x2A, "OpThrow"}, {0x2B, "OpCastTo"}, {0x2C, "OpDeclareInterfaces"},
    {0x30, "OpRandom"}, {0x31, "OpCharCount"}, {0x32, "OpByteOf"}, {0x33, "OpByteToText"},
    {0x34, "OpElapsedTime"}, {0x35, "OpCharSubstring"}, {0x36, "OpCharCodeOf"},
    {0x37, "OpCharFromCode"}, {0x3A, "OpDeleteMember"}, {0x3B, "OpDeleteVariable"},
    {0x3C, "OpDeclareLocalValue"}, {0x3D, "OpCallNamed"}, {0x3E, "OpReturn"},
    {0x3F, "OpModulo"}, {0x40, "OpConstructNamed"}, {0x41, "OpDeclareLocal"},
    {0x42, "OpMakeArray"}, {0x43, "OpMakeObject"}, {0x44, "OpTypeName"}, {0x45, "OpClipPath"},
    {0x46, "OpEnumerateVariable"}, {0x47, "OpAdd"}, {0x48, "OpLess"}, {0x49, "OpEquals"},
    {0x4A, "OpToNumber"}, {0x4B, "OpToText"}, {0x4C, "OpDuplicateTop"}, {0x4D, "OpSwapTop"},
    {0x4E, "OpReadMember"}, {0x4F, "OpWriteMember"}, {0x50, "OpIncrement"},
    {0x51, "OpDecrement"}, {0x52, "OpCallMember"}, {0x53, "OpConstructMember"},
    {0x54, "OpIsInstance"}, {0x55, "OpEnumerateObject"}, {0x60, "OpBitAnd"}, {0x61, "OpBitOr"},
    {0x62, "OpBitXor"}, {0x63, "OpShiftLeft"}, {0x64, "OpShiftRight"},
    {0x65, "OpShiftRightUnsigned"}, {0x66, "OpIdentical"}, {0x67, "OpGreater"},
    {0x68, "OpTextGreater"}, {0x69, "OpInherit"}, {0x81, "OpGotoFrame"}, {0x83, "OpOpenUrl"},
    {0x87, "OpCopyToRegister"}, {0x88, "OpNamePool"}, {0x89, "OpUnused89"},
    {0x8A, "OpIfFrameLoaded"}, {0x8B, "OpSetTarget"}, {0x8C, "OpGotoNamedFrame"},
    {0x8D, "OpIfFrameLoadedFromStack"}, {0x8E, "OpDefineFunctionEx"}, {0x8F, "OpTry"},
    {0x94, "OpWith"}, {0x96, "OpPush"}, {0x99, "OpJump"}, {0x9A, "OpOpenUrlFromStack"},
    {0x9B, "OpDefineFunction"}, {0x9D, "OpJumpIf"}, {0x9E, "OpRunFrame"},
    {0x9F, "OpGotoFrameFromStack"},
};

// Codes that differ only by a form or a flag share one handler: multibyte
// text forms, the two function definitions, call and construct, the two
// local declarations. 0x89 has no operation.
constexpr CodeName kSharedHandlers[] = {
    {0x31, "OpTextLength"}, {0x35, "OpTextSubstring"}, {0x36, "OpByteOf"},
    {0x37, "OpByteToText"}, {0x8E, "OpDefineFunction"}, {0x40, "OpCallNamed"},
    {0x53, "OpCallMember"}, {0x41, "OpDeclareLocalValue"},
};

// Entries start as 0 and null, so a code that is never filled in has handler 0, meaning none.
struct Tables {
  std::array<uint8_t, 256> handler{};
  std::array<const char*, 256> name{};
};

Tables BuildTables() {
  Tables t;
  // Numbering starts at 1 to keep 0 free for codes without a handler.
  int next = 1;
  for (const CodeName& entry : kCodeNames) {
    t.name[entry.code] = entry.name;
    // Skipped after the name is stored: the code keeps its name but takes no number.
    if (entry.code == 0x89) continue;
    bool shared = false;
    for (const CodeName& s : kSharedHandlers) shared |= (s.code == entry.code);
    // A sharing code uses up no number: 0x30 gets 36, 0x31 is passed over, and 0x32 gets 37.
    // Inserting an entry with its own handler renumbers all that follow it.
    if (!shared) t.handler[entry.code] = static_cast<uint8_t>(next++);
  }
  // Must run after the loop above, because the twins' numbers are set there: 0x31 copies 17 from
  // 0x14. A twin must not itself be in this list, or the result would depend on the order.
  for (const CodeName& s : kSharedHandlers) {
    // The name must occur in kCodeNames, since the -1 for an unknown name would index outside the
    // array. The lookup walks the list and not GetTables(), which would re-enter the static
    // initialization in progress.
    int twin = ActionCodeFromName(s.name);
    t.handler[s.code] = t.handler[twin];
  }
  t.name[0] = "End";
  return t;
}

// The function-local static is built on first use, so callers do not depend on the initialization
// order of other globals.
const Tables& GetTables() {
  static const Tables tables = BuildTables();
  return tables;
}

}  // namespace

// Any byte is a valid index into the 256 entries; 0 comes back for End, 0x89 and unassigned codes.
int ActionHandlerIndex(uint8_t code) { return GetTables().handler[code]; }

const char* ActionCodeName(uint8_t code) {
  if (code == 0) return "End";
  for (const CodeName& entry : kCodeNames) {
    if (entry.code == code) return entry.name;
  }
  return nullptr;
}

int ActionCodeFromName(const char* name) {
  if (name == nullptr) return -1;
  // Code 0 has no entry in kCodeNames, so both lookups handle it ahead of the walk.
  if (std::strcmp(name, "End") == 0) return 0;
  for (const CodeName& entry : kCodeNames) {
    if (std::strcmp(entry.name, name) == 0) return entry.code;
  }
  return -1;
}

}  // namespace vxm
