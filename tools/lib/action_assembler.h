// Bytecode assembler of the test-movie builder: writes action blocks record
// by record, with labels for branch offsets, computed sizes for function,
// try and with bodies, and a raw escape for deliberately malformed blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lib/movie_bytes.h"

namespace vxm::tools {

// One push entry; Raw lets a test write any type byte and payload.
struct PushItem {
  uint8_t type = 3;
  Bytes payload;

  static PushItem String(std::string_view text);
  static PushItem Float(float f);
  static PushItem Null();
  static PushItem Undefined();
  static PushItem Register(uint8_t number);
  static PushItem Boolean(bool b);
  static PushItem Double(double d);
  static PushItem Integer(int32_t n);
  static PushItem Constant(uint16_t index);  // type 8 below 256, else 9
  static PushItem Constant16(uint16_t index);
  static PushItem Raw(uint8_t type, Bytes payload = {});
};

struct FunctionParam {
  std::string name;
  uint8_t reg = 0;  // extended form only
};

class ActionAssembler {
 public:
  using Label = int;

  // A record without operands (code below 0x80), by code or by name.
  ActionAssembler& Op(uint8_t code);
  ActionAssembler& Op(std::string_view name);  // aborts on an unknown name
  // A record with operands; the length field is computed.
  ActionAssembler& Record(uint8_t code, const Bytes& operands);

  ActionAssembler& Push(const std::vector<PushItem>& items);
  ActionAssembler& Push(const PushItem& item) { return Push(std::vector<PushItem>{item}); }
  ActionAssembler& ConstantPool(const std::vector<std::string>& strings);
  ActionAssembler& CopyToRegister(uint8_t number);
  ActionAssembler& GotoFrame(uint16_t frame);
  ActionAssembler& OpenUrl(std::string_view url, std::string_view window);
  ActionAssembler& IfFrameLoaded(uint16_t frame, uint8_t skipCount);
  ActionAssembler& IfFrameLoadedFromStack(uint8_t skipCount);
  ActionAssembler& SetTarget(std::string_view path);
  ActionAssembler& GotoNamedFrame(std::string_view label);
  ActionAssembler& OpenUrlFromStack(uint8_t flags);
  ActionAssembler& GotoFrameFromStack(bool play, int bias = -1);  // bias < 0: none

  // Branches to a label placed before or after; offsets are relative to the
  // next record and resolved by Finish.
  Label NewLabel();
  ActionAssembler& Place(Label label);
  ActionAssembler& Jump(Label target);
  ActionAssembler& JumpIf(Label target);

  // Function definitions: call Begin, write the body, then End. The body
  // size is patched in at End.
  ActionAssembler& BeginFunction(std::string_view name, const std::vector<std::string>& params);
  ActionAssembler& BeginFunctionEx(std::string_view name, uint8_t registerCount, uint16_t flags,
                                   const std::vector<FunctionParam>& params);
  ActionAssembler& EndFunction();

  // try { } catch (name or register) { } finally { }: Begin, try body,
  // Catch (when hasCatch), catch body, Finally (when hasFinally), body, End.
  ActionAssembler& BeginTry(bool hasCatch, bool hasFinally, std::string_view catchName);
  ActionAssembler& BeginTryRegister(bool hasCatch, bool hasFinally, uint8_t catchRegister);
  ActionAssembler& Catch();
  ActionAssembler& Finally();
  ActionAssembler& EndTry();

  // with (object) { body }: the body size is patched in at End.
  ActionAssembler& BeginWith();
  ActionAssembler& EndWith();

  // Bytes written as they stand (malformed records, missing terminators).
  ActionAssembler& Raw(const Bytes& bytes);
  ActionAssembler& End() { return Op(0); }

  size_t size() const { return out_.size(); }
  // The block; aborts when a label is unplaced or a body is left open.
  Bytes Finish();

 private:
  struct Fixup {
    size_t at;      // offset of the s16 field
    size_t origin;  // offset of the next record
    Label label;
  };
  struct Open {
    int kind;          // 0 function, 1 try, 2 with
    size_t sizeField;  // where the size goes
    size_t start;      // where the body starts
    size_t tryFields = 0;  // try: offset of the three sizes
    int stage = 0;     // try: 0 try body, 1 catch, 2 finally
    size_t stageStart = 0;
    bool hasCatch = false;
    bool hasFinally = false;
  };
  ActionAssembler& Branch(uint8_t code, Label target);
  ActionAssembler& BeginTryWith(uint8_t flags, const Bytes& tail, bool hasCatch, bool hasFinally);
  void CloseTryStage();

  Bytes out_;
  std::vector<int64_t> labels_;
  std::vector<Fixup> fixups_;
  std::vector<Open> open_;
};

}  // namespace vxm::tools
