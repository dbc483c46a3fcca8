// ScriptFunction: a function object defined by bytecode. Its code points into
// the data of the movie that defined it (sharing that data through a use
// count) or into an owned copy.
#pragma once

#include <cstdint>

#include "core/script/script_object.h"

namespace vxm {

class ScopeLink;

// The data block of a loaded movie that function code may point into. The
// movie and the functions that point into it share it through the use count.
struct MovieCode {
  uint8_t* data;      // MemAlloc block
  uint32_t length;
  int32_t* useCount;  // MemAlloc; null until a function first shares the data
};

// The movie lets go of its data: freed now unless functions still share it.
void ReleaseMovieCode(MovieCode* movie);

// Function code longer than this is invalid and leaves the function empty.
constexpr uint32_t kMaxFunctionCode = 1u << 24;

class ScriptFunction : public ScriptObject {
 public:
  ScriptFunction() = default;
  ~ScriptFunction() override;

  bool IsFunction() const override { return true; }
  void* GetDisplayObject() const override { return nullptr; }

  // code = base + offset: the record's operands (name, parameters, body
  // length) followed by the body, length bytes in all. The code is shared
  // with the movie whose data holds it (the hint movie first, then the
  // runtime's root movies), else copied.
  void SetCode(ScriptRuntime& rt, uint32_t offset, const uint8_t* base, int32_t position,
               uint32_t length, void* constantPool, MovieCode* hint, ScopeLink* scope,
               uint8_t format);

  const uint8_t* code() const { return code_; }
  uint32_t codeLength() const { return codeLength_; }
  bool sharesMovieData() const { return sharedCount_ != nullptr; }
  void* constantPool() const { return constantPool_; }
  ScopeLink* scope() const { return scope_; }
  uint8_t format() const { return format_; }
  bool needsActivation() const { return needsActivation_ != 0; }
  bool pushesScopes() const { return pushesScopes_ != 0; }
  int32_t position() const { return position_; }

  // The most parameters a call that needs only its registers binds.
  static constexpr int kRegisterCallParams = 8;
  // The code record's header as the call machinery decoded it once: kept
  // with the function and forgotten whenever the code changes.
  struct CallHeader {
    uint8_t state = 0;  // 0 not decoded, 1 decoded, 2 the record is cut short
    uint8_t registerCount = 0;
    uint16_t paramCount = 0;
    uint16_t flags = 0;
    uint32_t paramsOffset = 0;
    uint32_t paramBytes = 0;
    uint32_t bodyOffset = 0;
    uint32_t bodySize = 0;
    // Set when a call needs no more than its registers (see function_call.cpp):
    // then paramRegisters holds each parameter's register.
    uint8_t registersOnly = 0;
    // Set when a call may start without its activation, the parameters read
    // by name from its argument array (see player/interpreter/named_slots.h).
    uint8_t namedSlots = 0;
    uint8_t paramRegisters[kRegisterCallParams] = {};
    // The interned names of the first parameters, each made on first use,
    // for the movie version and name-lookup epoch they were interned in (a
    // sweep of names moves the epoch): while both stand, a call binds its
    // named parameters without interning them again.
    uint64_t paramNamesEpoch = 0;
    int paramNamesVersion = 0;
    uintptr_t paramNames[kRegisterCallParams] = {};
  };
  CallHeader& callHeader() { return callHeader_; }

  // Whether calling the function needs an activation object.
  static bool NeedsActivation(const uint8_t* code, uint32_t length, uint8_t format);
  // Whether the body may put scope links of its own (with-blocks, catch
  // scopes) in front of its chain; true for the older record form.
  static bool BodyPushesScopes(const uint8_t* code, uint32_t length, uint8_t format);

 private:
  void DropCode();

  const uint8_t* code_ = nullptr;
  uint32_t codeLength_ = 0;
  void* constantPool_ = nullptr;   // collected
  ScopeLink* scope_ = nullptr;     // counted
  int32_t* sharedCount_ = nullptr;  // the movie's use count, when shared
  uint8_t* sharedData_ = nullptr;   // the movie's data, when shared
  uint8_t* ownedCode_ = nullptr;    // MemAlloc copy, when not shared
  uint8_t format_ = 0;
  uint8_t needsActivation_ = 1;
  uint8_t pushesScopes_ = 1;
  CallHeader callHeader_;
  int32_t position_ = 0;
};

// A new function object with the runtime's security contexts; null on failure.
ScriptFunction* NewScriptFunction(ScriptRuntime& rt);

}  // namespace vxm
