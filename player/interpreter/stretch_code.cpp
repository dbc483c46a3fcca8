/*
 * Decodes the records of a bytecode block from one offset into a vector of compact operations, and
 * keeps such translations in cache slots that are refilled in turn. Decoding stops at a record
 * that needs the full loop or at a size limit; then branch offsets become operation indexes, the
 * bytes relied on are copied, strings used only as names are marked, and fused operations are
 * inserted. Fusing comes last because it shifts the indexes and looks at the marked names. The
 * cache hands a translation out with one busy hold taken, so its slot is not overwritten before
 * the release.
 */
#include "player/interpreter/stretch_code.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/bytecode/action_codes.h"
#include "core/bytecode/action_format.h"
#include "player/interpreter/action_context.h"
#include "player/actions/function_actions.h"
#include "player/actions/member_actions.h"
#include "player/actions/variable_actions.h"
#include "core/script/script_value.h"

namespace vxm {

namespace {

// A translation stops after this many operations (the rest is another one).
constexpr size_t kMaxOps = 512;
// ... or when its records hold this many bytes.
constexpr uint32_t kMaxSourceBytes = 8192;

// Record asks this after its switch and after IsStretchArithmetic; an opcode that none of them
// takes ends the translation there.
bool IsStretchComparison(uint8_t code) {
  switch (code) {
    case kOpNumEquals:
    case kOpNumLess:
    case kOpLess:
    case kOpGreater:
    case kOpEquals:
    case kOpIdentical:
      return true;
    default:
      return false;
  }
}

// Division and modulo are decoded too, but GroupAt leaves division out of its fused groups, and
// modulo out of those that start with a name pair.
bool IsStretchArithmetic(uint8_t code) {
  switch (code) {
    case kOpAdd:
    case kOpNumAdd:
    case kOpNumSubtract:
    case kOpNumMultiply:
    case kOpNumDivide:
    case kOpModulo:
      return true;
    default:
      return false;
  }
}

// The handler of a call or construct opcode.
ActionHandler CallHandler(uint8_t code) {
  // The default stands for kOpConstructMember, so callers must pass one of the four call opcodes;
  // Record does so by its case labels.
  switch (code) {
    case kOpCallNamed:
      return OpCallNamedHandler;
    case kOpConstructNamed:
      return OpConstructNamedHandler;
    case kOpCallMember:
      return OpCallMemberHandler;
    default:
      return OpConstructMemberHandler;
  }
}

// The handler of a variable or member read or write.
ActionHandler VariableHandler(uint8_t code) {
  // The default stands for kOpWriteMember; a code outside the four would silently get that
  // handler.
  switch (code) {
    case kOpReadVariable:
      return OpReadVariableHandler;
    case kOpWriteVariable:
      return OpWriteVariableHandler;
    case kOpReadMember:
      return OpReadMemberHandler;
    default:
      return OpWriteMemberHandler;
  }
}

// Builds one translation and is then done: its record starts and branches describe a single pass,
// and Run is called once on cleared output. It writes straight into the output's vectors, so the
// output must outlive it.
class Translator {
 public:
  // ops_ refers to the output's own vector, and end_ begins at start, so a translation that
  // decodes nothing keeps an empty source.
  Translator(const uint8_t* block, uint32_t length, uint32_t start, StretchCode* out)
      : block_(block), length_(length), out_(out), ops_(out->ops), end_(start) {}

  void Run(uint32_t pc) {
    // The limit is tested between records only, so one long push record may carry the count past
    // it; the test after Record bounds that overshoot.
    while (ops_.size() < kMaxOps) {
      if (pc >= length_ || block_[pc] == kActionEnd) break;
      uint8_t code = block_[pc];
      uint32_t n = 0;
      uint32_t next = pc + 1;
      const uint8_t* operands = nullptr;
      if (code >= 0x80) {
        // Opcodes from 0x80 on carry a two-byte length, low byte first. The remaining size is
        // compared by subtraction, which cannot wrap because pc is below length_ here.
        if (length_ - pc < 3) break;
        n = block_[pc + 1] | uint32_t{block_[pc + 2]} << 8;
        if (n > length_ - pc - 3) break;  // cut by the block's end: the full loop ends the block
        operands = block_ + pc + 3;
        next = pc + 3 + n;
      }
      size_t first = ops_.size();
      uint32_t readBefore = end_;
      uint32_t after = 0;
      // A record is taken whole or not at all. With 500 operations present, a push of 600 entries
      // would make 1100, above 1024, so it is undone and the stretch leaves in front of it. If
      // that happens to the first record, the translation is just the leave operation.
      if (!Record(code, pc, operands, n, next, &after) || ops_.size() > 2 * kMaxOps ||
          end_ - out_->start > kMaxSourceBytes) {
        ops_.resize(first);
        // Branches of the removed operations must go as well, or the loop that resolves them would
        // index operations that no longer exist.
        branches_.erase(std::remove_if(branches_.begin(), branches_.end(), [&](const Branch& b) { return b.op >= first; }),
                        branches_.end());
        // The rejected record's bytes drop out of the kept source: the full loop reads them
        // itself, so a change there does not make this translation stale.
        end_ = readBefore;
        break;
      }
      // Recorded only once the record is accepted, so the undo above has nothing to remove here.
      // Record emits at least one operation when it succeeds, which the two lines below rely on.
      starts_.push_back(RecordStart{pc, static_cast<uint32_t>(first)});
      ops_[first].flags |= kStretchFirst;
      ops_.back().count = 1;
      pc = after;
    }
    Emit(kStretchLeave, pc, pc);
    // Done after decoding because a forward branch can name a record that was not yet reached. A
    // destination inside a record, on a consumed one, before start or at the final leave is not
    // found and becomes a way out to the full loop.
    for (const Branch& b : branches_) {
      StretchOp& op = ops_[b.op];
      // Records come in rising offsets.
      auto found = std::lower_bound(starts_.begin(), starts_.end(), b.destination,
                                    [](const RecordStart& r, uint32_t pc) { return r.pc < pc; });
      // For example, a register store at 10 with one operand byte ends at 14 and consumes the drop
      // there. A branch to 14 finds no record start, so it leaves the stretch with word 14 and the
      // drop runs by itself.
      if (found != starts_.end() && found->pc == b.destination) {
        op.target = found->op;
      } else {
        op.kind = op.kind == kStretchJump ? kStretchJumpOut
                  : op.kind == kStretchJumpIf ? kStretchJumpIfOut
                                              : kStretchCompareJumpOut;
        op.word = b.destination;
      }
    }
    // Copies up to the furthest byte that influenced decoding, which may lie one or more bytes
    // behind the last record because of the look-ahead in Record.
    out_->source.assign(block_ + out_->start, block_ + end_);
    MarkInlineNames();
    Fuse();
  }

 private:
  // Follows the operand stack through the operations, each value by the
  // operation that pushed it, and turns the inline-text pushes whose one
  // consumer takes them as a name into name pushes. A value that anything
  // else reads, copies, or that may go on along a branch or past the
  // translation keeps its string.
  void MarkInlineNames() {
    // These are bits gathered per push: a string becomes a name push only if its final value is
    // exactly kAsName, so a single use as a value rules it out.
    enum : uint8_t { kAsName = 1, kAsValue = 2 };
    struct Held {
      int32_t pusher;   // the inline-text push, else -1
      int64_t integer;  // an inline integer pushed, else -1 (a call's count)
    };
    std::vector<Held> stack;
    std::vector<uint8_t> use(ops_.size(), 0);
    auto push = [&](int32_t pusher, int64_t integer = -1) { stack.push_back(Held{pusher, integer}); };
    // A value from before the translation is no push of it.
    auto pop = [&](uint8_t how) -> Held {
      // An empty stack means the value was there before the stretch. The -1 integer also makes a
      // call whose count comes from there count as unknown.
      if (stack.empty()) return Held{-1, -1};
      Held top = stack.back();
      stack.pop_back();
      if (top.pusher >= 0) use[top.pusher] |= how;
      return top;
    };
    // Marks what is still held without dropping it, since the code behind a conditional branch
    // goes on with the same stack.
    auto spread = [&] {
      for (const Held& h : stack) {
        if (h.pusher >= 0) use[h.pusher] |= kAsValue;
      }
    };
    auto reset = [&] {
      spread();
      stack.clear();
    };
    for (size_t i = 0; i < ops_.size(); ++i) {
      const StretchOp& op = ops_[i];
      switch (op.kind) {
        case kStretchPushWord:
          // An inline integer sits above three tag bits, so the arithmetic shift gives back its
          // value with the sign. A negative one is later treated like an unknown count.
          push(-1, (op.word & 7) == kTagInt ? static_cast<int64_t>(static_cast<intptr_t>(op.word) >> 3) : -1);
          break;
        case kStretchPushRegister:
        case kStretchPushConstant:
          push(-1);
          break;
        case kStretchPushString:
          push(static_cast<int32_t>(i));
          break;
        case kStretchNop:
          break;
        case kStretchStoreRegister:
          if (op.flags & kStretchDropsTop) {
            pop(kAsValue);
          } else if (!stack.empty() && stack.back().pusher >= 0) {
            // The register keeps the value after the stack entry is consumed, so a later read of
            // the register could see it as a string.
            use[stack.back().pusher] |= kAsValue;  // copied
          }
          break;
        case kStretchDrop:
          pop(kAsValue);
          break;
        case kStretchJumpIf:
        case kStretchJumpIfOut:
        case kStretchJumpIfEnd:
          pop(kAsValue);
          spread();  // the rest goes on along the branch too
          break;
        case kStretchArithmetic:
        case kStretchCompare:
          pop(kAsValue);
          pop(kAsValue);
          push(-1);
          break;
        case kStretchCompareJump:
        case kStretchCompareJumpOut:
        case kStretchCompareJumpEnd:
          pop(kAsValue);
          pop(kAsValue);
          spread();
          break;
        case kStretchStep:
          pop(kAsValue);
          push(-1);
          break;
        case kStretchCall: {
          // From the top down, a call finds its name, for member calls the object, then the
          // argument count, then the arguments.
          pop(kAsName);
          if (op.a == kOpCallMember || op.a == kOpConstructMember) pop(kAsValue);
          Held count = pop(kAsValue);
          // With an unknown count it is not clear which pushes the call consumes, so everything
          // held is marked as a value and tracking starts again with the call's result.
          if (count.integer < 0) {
            reset();  // the arguments are not known
          } else {
            // The stack test ends the loop early when some of the arguments were pushed before the
            // stretch, and it also bounds a huge count.
            for (int64_t n = 0; n < count.integer && !stack.empty(); ++n) pop(kAsValue);
          }
          push(-1);
          break;
        }
        case kStretchHandler:
          if (op.a == kOpReadVariable) {
            pop(kAsName);
            push(-1);
          } else {  // OpWriteVariable
            pop(kAsValue);
            pop(kAsName);
          }
          break;
        case kStretchReadMember:
          pop(kAsName);
          pop(kAsValue);
          push(-1);
          break;
        case kStretchWriteMember:
          pop(kAsValue);
          pop(kAsName);
          pop(kAsValue);
          break;
        default:  // the rest of a push record, jumps, the block's end, a return, the end
          // Control does not simply fall through here, or the stack changes by an unknown amount,
          // so what is known so far cannot be carried on.
          reset();
          break;
      }
    }
    reset();
    for (size_t i = 0; i < ops_.size(); ++i) {
      if (ops_[i].kind != kStretchPushString || use[i] != kAsName) continue;
      NameSite site;
      // The text offset must be saved before word is overwritten with the index into names.
      site.text = static_cast<uint32_t>(ops_[i].word);
      ops_[i].kind = kStretchPushName;
      ops_[i].word = out_->names.size();
      out_->names.push_back(site);
    }
  }

  // A push of a name: a pool entry or inline text taken as a name.
  static bool IsNamePush(const StretchOp& op) { return op.kind == kStretchPushConstant || op.kind == kStretchPushName; }
  // Whether two name pushes give the same name.
  bool SameName(const StretchOp& a, const StretchOp& b) const {
    // A pool entry and an inline text with the same spelling count as different; that only loses a
    // fused operation. The comparison of texts stays inside the block because Push accepts a
    // string only with its terminator in the record.
    if (a.kind != b.kind) return false;
    if (a.kind == kStretchPushConstant) return a.word == b.word;
    return std::strcmp(reinterpret_cast<const char*>(block_ + out_->names[a.word].text),
                       reinterpret_cast<const char*>(block_ + out_->names[b.word].text)) == 0;
  }
  // A push record of one name twice, the start of x = x op y.
  bool NamePairAt(const std::vector<StretchOp>& u, size_t i) const {
    // The pair must be the whole record: the first push opens it and the second closes it, as its
    // count of 1 shows.
    return i + 1 < u.size() && IsNamePush(u[i]) && (u[i].flags & kStretchFirst) && IsNamePush(u[i + 1]) &&
           u[i + 1].pc == u[i].pc && SameName(u[i], u[i + 1]) && u[i + 1].count == 1;
  }
  // The length of the fusable group at ops[i], else 0.
  size_t GroupAt(const std::vector<StretchOp>& u, size_t i) const {
    // The length test in this helper lets the patterns below look ahead freely; integer has none,
    // so it is asked only after is has accepted the same index.
    auto is = [&](size_t j, uint8_t kind) { return j < u.size() && u[j].kind == kind; };
    auto integer = [&](size_t j) { return (u[j].word & 7) == kTagInt; };
    auto arithmetic = [&](size_t j) { return is(j, kStretchArithmetic) && u[j].a != kOpNumDivide; };
    auto comparison = [&](size_t j) {
      return is(j, kStretchCompare) || is(j, kStretchCompareJump) || is(j, kStretchCompareJumpOut) ||
             is(j, kStretchCompareJumpEnd);
    };
    if (is(i, kStretchPushRegister)) {
      // The patterns of three are tried before the pair of two. Pushing register 2, pushing 5 and
      // adding gives 3, while register 2 followed directly by an add gives 2.
      if (is(i + 1, kStretchPushWord) && integer(i + 1) && (arithmetic(i + 2) || comparison(i + 2))) return 3;
      if (is(i + 1, kStretchStep) && is(i + 2, kStretchStoreRegister) && (u[i + 2].flags & kStretchDropsTop)) return 3;
      if (arithmetic(i + 1)) return 2;
    }
    if (is(i, kStretchPushWord) && integer(i) && arithmetic(i + 1)) return 2;
    if (NamePairAt(u, i)) {
      // x = x op y, x = x op n, x = x op register, x = x + 1 or x - 1.
      auto handler = [&](size_t j, uint8_t code) { return is(j, kStretchHandler) && u[j].a == code; };
      auto nameArithmetic = [&](size_t j) {
        return is(j, kStretchArithmetic) &&
               (u[j].a == kOpAdd || u[j].a == kOpNumAdd || u[j].a == kOpNumSubtract || u[j].a == kOpNumMultiply);
      };
      auto lonePush = [&](size_t j, uint8_t kind) { return is(j, kind) && (u[j].flags & kStretchFirst) && u[j].count == 1; };
      // Giving up at once loses nothing: in a pair the first push has count 0, so the last pattern
      // of this method could not match it either.
      if (!handler(i + 2, kOpReadVariable)) return 0;
      if ((lonePush(i + 3, kStretchPushConstant) || lonePush(i + 3, kStretchPushName)) && handler(i + 4, kOpReadVariable) &&
          nameArithmetic(i + 5) &&
          handler(i + 6, kOpWriteVariable)) {
        // The seven are the two pushes of x, the read of x, the push of y, the read of y, the
        // arithmetic and the write.
        return 7;
      }
      if (((lonePush(i + 3, kStretchPushWord) && integer(i + 3)) || lonePush(i + 3, kStretchPushRegister)) &&
          nameArithmetic(i + 4) && handler(i + 5, kOpWriteVariable)) {
        return 6;
      }
      if (is(i + 3, kStretchStep) && handler(i + 4, kOpWriteVariable)) return 5;
    }
    if (i < u.size() && IsNamePush(u[i]) && (u[i].flags & kStretchFirst) && u[i].count == 1 &&
        is(i + 1, kStretchHandler) && u[i + 1].a == kOpReadVariable) {
      return 2;
    }
    return 0;
  }
  // Puts a fused operation in front of each fusable group; branches to the
  // group's first record land on it.
  void Fuse() {
    std::vector<StretchOp> u;
    u.swap(ops_);
    // Maps each old index to its new one. Only a group's first operation maps to the fused one; a
    // branch to a later record of the group must land on the unfused form, since the fused one
    // would repeat the earlier steps.
    std::vector<uint32_t> moved(u.size());
    for (size_t i = 0; i < u.size();) {
      size_t n = GroupAt(u, i);
      if (n != 0) {
        StretchOp fused = u[i];
        // Here target is the number of unfused operations that follow, not a branch destination,
        // so the remapping at the end must not touch it; its check of the kinds sees to that.
        fused.target = static_cast<uint32_t>(n);
        fused.flags = 0;
        fused.count = 0;
        // Register and integer pushed by one record and then added have counts 0, 1 and 1, so the
        // fused operation stands for 2 actions.
        for (size_t j = i; j < i + n; ++j) fused.count = static_cast<uint8_t>(fused.count + u[j].count);
        if (IsNamePush(u[i])) {
          fused.kind = n == 2 ? kStretchFuseNamedSlot : kStretchFuseNameArithmetic;
        } else if (u[i].kind == kStretchPushWord) {
          fused.kind = kStretchFuseImmediate;
        } else if (u[i + 1].kind == kStretchStep) {
          fused.kind = kStretchFuseStepRegister;
          // Register a is read and the register in word is written; the two may differ.
          fused.word = u[i + 2].a;
        } else if (n == 3 && u[i + 2].kind != kStretchArithmetic && u[i + 2].kind != kStretchCompare) {
          // The comparison decided here, its branch taken at once.
          uint8_t code = u[i + 2].a;
          fused.kind = kStretchFuseCompareJump;
          fused.word = u[i + 1].word;
          // The copied flags were cleared above because kStretchFirst and kStretchCompareLess
          // share the value 1. Only the invert bit is taken from the comparison: kOpLess with one
          // OpLogicalNot behind it gives 1 | 4 = 5.
          fused.flags = static_cast<uint8_t>((code == kOpGreater                        ? kStretchCompareGreater
                                              : code == kOpNumLess || code == kOpLess ? kStretchCompareLess
                                                                                      : 0) |
                                             (u[i + 2].flags & kStretchInvert));
        } else if (n == 3) {
          fused.kind = kStretchFuseRegisterImmediate;
          fused.word = u[i + 1].word;
        } else {
          fused.kind = kStretchFuseRegister;
        }
        moved[i] = static_cast<uint32_t>(ops_.size());
        ops_.push_back(fused);
        // With nothing fused earlier, a group of three at index 4 puts the fused operation at 4
        // and its parts at 5, 6 and 7, and the next old operation, 7, moves to 8.
        for (size_t j = i; j < i + n; ++j) {
          if (j != i) moved[j] = static_cast<uint32_t>(ops_.size());
          ops_.push_back(u[j]);
        }
        i += n;
      } else {
        moved[i] = static_cast<uint32_t>(ops_.size());
        ops_.push_back(u[i]);
        ++i;
      }
    }
    // In the other kinds target is an operand offset, a member site or a group length, which do
    // not shift when operations are inserted.
    for (StretchOp& op : ops_) {
      if (op.kind == kStretchJump || op.kind == kStretchJumpIf || op.kind == kStretchCompareJump) {
        op.target = moved[op.target];
      }
    }
  }

  struct Branch {
    size_t op;
    uint32_t destination;
  };
  struct RecordStart {
    uint32_t pc;
    uint32_t op;  // its first operation
  };

  // The reference is valid only until the next call, as the vector may move its storage.
  StretchOp& Emit(uint8_t kind, uint32_t pc, uint32_t next, uint32_t target = 0) {
    ops_.push_back(StretchOp{kind, 0, 0, 0, pc, next, target, 0});
    return ops_.back();
  }
  // Bytes up to `offset` (exclusive) decided the translation.
  void Read(uint32_t offset) {
    // Peeked bytes must be reported even when they did not match: had the byte been different, the
    // translation would have been too.
    if (offset > end_) end_ = offset;
  }
  // A branch at op from `from` by the offset at bytes[0, 2): to a record
  // in the block (resolved later), else the block ends.
  void BranchTo(uint8_t kind, uint8_t endKind, const uint8_t* offset, uint32_t from, StretchOp& op) {
    // The offset is signed, low byte first, and counts from behind the record. With from at 20,
    // the bytes F6 FF mean -10 and lead to 10. The sum is made in 64 bits so that a result below
    // zero is seen.
    int64_t destination = int64_t{from} + static_cast<int16_t>(offset[0] | (offset[1] << 8));
    if (destination < 0 || destination >= int64_t{length_}) {
      op.kind = endKind;
      return;
    }
    op.kind = kind;
    // An index is stored rather than a pointer because later records can make the vector move.
    branches_.push_back(Branch{static_cast<size_t>(&op - ops_.data()), static_cast<uint32_t>(destination)});
  }

  // Emits the operations of one record; false when it needs the full loop.
  bool Record(uint8_t code, uint32_t pc, const uint8_t* operands, uint32_t n, uint32_t next, uint32_t* after) {
    *after = next;
    Read(next);
    switch (code) {
      case kOpPush:
        Push(pc, operands, n, next);
        return true;
      case kOpCopyToRegister: {
        if (n < 1) return false;
        StretchOp& op = Emit(kStretchStoreRegister, pc, next);
        op.a = operands[0];
        if (next < length_) {
          Read(next + 1);
          if (block_[next] == kOpDrop) {
            op.flags |= kStretchDropsTop;
            op.next = next + 1;
            *after = next + 1;
          }
        }
        return true;
      }
      case kOpDrop:
        Emit(kStretchDrop, pc, next);
        return true;
      case kOpJump: {
        // Emitted as the end of the block first, so a jump with fewer than two operand bytes needs
        // no further handling.
        StretchOp& op = Emit(kStretchEndBlock, pc, next);
        if (n >= 2) BranchTo(kStretchJump, kStretchEndBlock, operands, next, op);
        return true;
      }
      case kOpJumpIf: {
        // A cut branch ends the block and keeps its condition.
        StretchOp& op = Emit(kStretchEndBlock, pc, next);
        if (n >= 2) BranchTo(kStretchJumpIf, kStretchJumpIfEnd, operands, next, op);
        return true;
      }
      case kOpIncrement:
      case kOpDecrement:
        Emit(kStretchStep, pc, next).a = code;
        return true;
      case kOpCallNamed:
      case kOpConstructNamed:
      case kOpCallMember:
      case kOpConstructMember:
      {
        StretchOp& op = Emit(kStretchCall, pc, next);
        op.a = code;
        op.word = reinterpret_cast<uintptr_t>(CallHandler(code));
        return true;
      }
      case kOpReturn:
        Emit(kStretchReturn, pc, next);
        return true;
      case kOpReadVariable:
      case kOpWriteVariable:
      case kOpReadMember:
      case kOpWriteMember: {
        bool member = code == kOpReadMember || code == kOpWriteMember;
        StretchOp& op = Emit(!member ? kStretchHandler : code == kOpReadMember ? kStretchReadMember : kStretchWriteMember,
                             pc, next);
        op.a = code;
        op.word = reinterpret_cast<uintptr_t>(VariableHandler(code));
        if (member) {
          // Each member operation gets a site of its own, so two reads of the same name in a block
          // do not share a kept answer.
          op.target = static_cast<uint32_t>(out_->sites.size());
          out_->sites.emplace_back();
        }
        return true;
      }
      default:
        break;
    }
    if (IsStretchArithmetic(code)) {
      Emit(kStretchArithmetic, pc, next).a = code;
      return true;
    }
    if (!IsStretchComparison(code)) return false;
    // The OpLogicalNot records (one inverts, two keep) and the OpJumpIf
    // behind a comparison take its result without a push.
    StretchOp& op = Emit(kStretchCompare, pc, next);
    op.a = code;
    uint32_t at = next;
    if (at < length_) {
      Read(at + 1);
      // For a comparison at 10, one OpLogicalNot at 11 and an OpJumpIf at 12 with two operand
      // bytes, all three become one operation with next at 17, and the branch counts from 17.
      if (block_[at] == kOpLogicalNot) {
        ++at;
        bool second = false;
        if (at < length_) {
          Read(at + 1);
          second = block_[at] == kOpLogicalNot;
        }
        if (second) {
          ++at;
        } else {
          op.flags |= kStretchInvert;
        }
      }
    }
    op.next = at;
    *after = at;
    if (at < length_) {
      Read(at + 1);
      if (block_[at] == kOpJumpIf && length_ - at >= 3) {
        Read(at + 3);
        uint32_t jumpLength = block_[at + 1] | uint32_t{block_[at + 2]} << 8;
        // A branch that is cut or has too few operand bytes is not folded in; the comparison then
        // pushes its result and the branch is handled as the next record.
        if (jumpLength <= length_ - at - 3 && jumpLength >= 2) {
          uint32_t jumpNext = at + 3 + jumpLength;
          Read(jumpNext);
          op.next = jumpNext;
          *after = jumpNext;
          BranchTo(kStretchCompareJump, kStretchCompareJumpEnd, block_ + at + 3, jumpNext, op);
        }
      }
    }
    return true;
  }

  // Registers, integers, constants and the one-byte entries decoded; from
  // the first other entry on, the push handler takes the rest of the
  // record. An entry cut by the record's end ends the record.
  void Push(uint32_t pc, const uint8_t* p, uint32_t n, uint32_t next) {
    uint32_t i = 0;
    size_t first = ops_.size();
    while (i < n) {
      uint32_t left = n - i;
      uint8_t type = p[i];
      if (type == kPushRegister) {
        if (left < 2) break;
        StretchOp& op = Emit(kStretchPushRegister, pc, next);
        op.a = p[i + 1];
        op.target = pc + 3 + i;
        i += 2;
      } else if (type == kPushInteger) {
        if (left < 5) break;
        // The bytes are widened to unsigned before the shifts, since a plain byte would become a
        // signed int and overflow when shifted by 24.
        auto k = static_cast<int32_t>(p[i + 1] | uint32_t{p[i + 2]} << 8 | uint32_t{p[i + 3]} << 16 |
                                      uint32_t{p[i + 4]} << 24);
        // An integer too wide for the inline form cannot be an immediate, so the push handler
        // takes this entry and the ones behind it.
        if (!ScriptValue::FitsInline(k)) {
          Rest(pc, next, i);
          return;
        }
        Emit(kStretchPushWord, pc, next, pc + 3 + i).word = ScriptValue::InlineInt(k).word;
        i += 5;
      } else if (type == kPushConstant8 || type == kPushConstant16) {
        uint32_t size = type == kPushConstant8 ? 2 : 3;
        if (left < size) break;
        Emit(kStretchPushConstant, pc, next, pc + 3 + i).word = size == 2 ? p[i + 1] : p[i + 1] | uint32_t{p[i + 2]} << 8;
        i += size;
      } else if (type == kPushString) {
        // The text up to its terminator inside the record; without one the
        // handler ends the record.
        const void* end = left >= 2 ? std::memchr(p + i + 1, 0, left - 1) : nullptr;
        if (end == nullptr) {
          Rest(pc, next, i);
          return;
        }
        Emit(kStretchPushString, pc, next, pc + 3 + i).word = pc + 3 + i + 1;
        i = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - p) + 1;
      } else if (type == kPushNull || type == kPushUndefined) {
        Emit(kStretchPushWord, pc, next, pc + 3 + i).word = type == kPushNull ? kNullWord : kUndefinedWord;
        ++i;
      } else if (type == kPushBoolean) {
        if (left < 2) break;
        Emit(kStretchPushWord, pc, next, pc + 3 + i).word = p[i + 1] != 0 ? kTrueWord : kFalseWord;
        i += 2;
      } else {
        Rest(pc, next, i);
        return;
      }
    }
    // An empty or at once cut push still needs an operation, which carries its action count and
    // gives branches to this record a place to land.
    if (ops_.size() == first) Emit(kStretchNop, pc, next);
  }
  // The target skips the three header bytes: entry 2 of a record at 40 is at 45.
  void Rest(uint32_t pc, uint32_t next, uint32_t entry) { Emit(kStretchPushRest, pc, next, pc + 3 + entry); }

  const uint8_t* block_;
  uint32_t length_;
  StretchCode* out_;
  std::vector<StretchOp>& ops_;
  uint32_t end_;
  std::vector<RecordStart> starts_;
  std::vector<Branch> branches_;
};

}  // namespace

// Frees the slots whatever their busy counts are, so no holder may use or release a cached
// translation afterwards.
StretchCache::~StretchCache() {
  for (StretchCode* code : slots) delete code;
}

void TranslateStretch(const uint8_t* block, uint32_t length, uint32_t start, StretchCode* out) {
  out->block = block;
  out->length = length;
  out->start = start;
  // Clearing keeps the vectors' storage, so a reused slot seldom allocates again. The busy and
  // temporary fields are left to the caller.
  out->ops.clear();
  out->sites.clear();
  out->names.clear();
  out->source.clear();
  Translator(block, length, start, out).Run(start);
}

StretchCache* EnsureStretchCache(StretchCache** where) {
  if (*where == nullptr) *where = new (std::nothrow) StretchCache;
  return *where;
}

// Called by AcquireStretchCode when no matching translation was found. The result has one hold,
// which the caller gives back through ReleaseStretchCode.
StretchCode* TranslateIntoCache(StretchCache** where, const uint8_t* block, uint32_t length, uint32_t start) {
  if (EnsureStretchCache(where) == nullptr) return nullptr;
  StretchCache& cache = **where;
  size_t set = StretchCache::SetOf(block, start);
  size_t victim = set * StretchCache::kWays + cache.nextVictim[set];
  // The turn moves on even if this slot proves busy, so the next miss in the set tries another
  // one. Set 5 with turn 2 picks slot 22 and goes on to turn 3.
  cache.nextVictim[set] = static_cast<uint8_t>((cache.nextVictim[set] + 1) % StretchCache::kWays);
  StretchCode*& slot = cache.slots[victim];
  // Overwriting a running translation would change the operations under its runner. The slot and
  // its keys therefore stay as they are, and the new code is not found by later lookups.
  if (slot != nullptr && slot->busy != 0) {
    // The slot runs further up this thread: a translation of its own,
    // freed when released.
    auto* code = new (std::nothrow) StretchCode;
    if (code == nullptr) return nullptr;
    TranslateStretch(block, length, start, code);
    code->busy = 1;
    code->temporary = true;
    return code;
  }
  if (slot == nullptr) slot = new (std::nothrow) StretchCode;
  if (slot == nullptr) return nullptr;
  TranslateStretch(block, length, start, slot);
  // The keys are set only together with a filled slot. AcquireStretchCode depends on this: it
  // reads the slot without a null test once block and start match.
  cache.blocks[victim] = block;
  cache.starts[victim] = start;
  slot->busy = 1;
  return slot;
}

// ReleaseStretchCode calls this when the last hold on a temporary translation ends; cached ones
// stay in their slots with a busy count of 0.
void FreeTemporaryStretchCode(StretchCode* code) { delete code; }

void DeleteStretchCache(StretchCache* cache) { delete cache; }

// Slots are refilled but not emptied while the cache lives, so this number only rises, up to 128.
// Temporary translations are not counted.
size_t StretchCacheEntries(const StretchCache* cache) {
  size_t n = 0;
  if (cache != nullptr) {
    for (const StretchCode* slot : cache->slots) n += slot != nullptr;
  }
  return n;
}

size_t StretchCacheBytes(const StretchCache* cache) {
  if (cache == nullptr) return 0;
  size_t bytes = sizeof(StretchCache);
  for (const StretchCode* slot : cache->slots) {
    if (slot != nullptr) {
      // Capacities are counted instead of sizes, because a slot keeps the storage of its largest
      // translation so far.
      bytes += sizeof(StretchCode) + slot->source.capacity() + slot->ops.capacity() * sizeof(StretchOp) +
               slot->sites.capacity() * sizeof(MemberSite) + slot->names.capacity() * sizeof(NameSite);
    }
  }
  return bytes;
}

}  // namespace vxm
