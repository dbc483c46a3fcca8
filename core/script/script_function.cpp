#include "core/script/script_function.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/script/scope_link.h"
#include "core/script/script_runtime.h"

namespace vxm {
namespace {

bool Contains(const MovieCode* movie, const uint8_t* code, uint32_t length) {
  if (movie == nullptr || movie->data == nullptr || code < movie->data) return false;
  size_t offset = static_cast<size_t>(code - movie->data);
  return offset <= movie->length && length <= movie->length - offset;
}

// Reads the bytes of a function record; past the end everything reads 0
// and the overrun flag is set.
struct RecordReader {
  const uint8_t* p;
  const uint8_t* end;
  bool overrun = false;
  uint8_t U8() {
    if (p >= end) {
      overrun = true;
      return 0;
    }
    return *p++;
  }
  uint16_t U16() {
    uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
  }
  void SkipString() {
    while (U8() != 0 && !overrun) {
    }
  }
};

}  // namespace

void ReleaseMovieCode(MovieCode* movie) {
  if (movie == nullptr) return;
  if (movie->useCount != nullptr && --*movie->useCount > 0) {
    movie->data = nullptr;  // the functions free it with the count
    movie->useCount = nullptr;
    return;
  }
  if (movie->useCount != nullptr) MemFree(movie->useCount);
  if (movie->data != nullptr) MemFree(movie->data);
  movie->data = nullptr;
  movie->useCount = nullptr;
}

ScriptFunction* NewScriptFunction(ScriptRuntime& rt) {
  auto* f = new (rt.collector()) ScriptFunction();
  if (f == nullptr || !f->InitStorage(rt.collector(), 4)) return nullptr;
  f->SetSecurityContext(rt.currentContext);
  f->SetEffectiveContext(rt.effectiveContext);
  return f;
}

namespace {

// Walks an OpDefineFunctionEx body action by action (one-byte actions below
// 0x80, longer ones skip their 16-bit length): true at the first action
// that is one of the codes.
bool BodyHasAction(RecordReader r, const uint8_t* codes, int count) {
  uint16_t bodyLength = r.U16();
  if (r.overrun) return true;
  const uint8_t* bodyEnd = r.p + bodyLength < r.end ? r.p + bodyLength : r.end;
  RecordReader body{r.p, bodyEnd};
  for (;;) {
    uint8_t action = body.U8();
    if (body.overrun || action == 0) return false;
    for (int i = 0; i < count; ++i)
      if (action == codes[i]) return true;
    if (action >= 0x80) {
      uint16_t skip = body.U16();
      if (body.overrun) return false;
      body.p = skip < body.end - body.p ? body.p + skip : body.end;
    }
  }
}

// The reader at the body length of an OpDefineFunctionEx record; false
// when a parameter is not in a register (with needRegisters) or the
// operands run out.
bool SkipToBody(RecordReader* r, uint16_t* flags, bool needRegisters) {
  r->SkipString();  // name
  uint16_t parameters = r->U16();
  r->U8();  // register count
  *flags = r->U16();
  for (uint16_t i = 0; i < parameters; ++i) {
    if (r->U8() == 0 && needRegisters) return false;  // a parameter that is not in a register
    r->SkipString();
  }
  return !r->overrun;
}

}  // namespace

bool ScriptFunction::NeedsActivation(const uint8_t* code, uint32_t length, uint8_t format) {
  if (format != 1 || code == nullptr) return true;
  RecordReader r{code, code + length};
  uint16_t flags = 0;
  if (!SkipToBody(&r, &flags, true)) return true;
  // this, arguments and super: each must be preloaded or suppressed.
  for (int shift = 0; shift < 6; shift += 2) {
    if (((flags >> shift) & 3) == 0) return true;
  }
  static constexpr uint8_t kLocalDefinitions[] = {0x3C, 0x41, 0x9B, 0x8E};
  return BodyHasAction(r, kLocalDefinitions, 4);
}

bool ScriptFunction::BodyPushesScopes(const uint8_t* code, uint32_t length, uint8_t format) {
  if (format != 1 || code == nullptr) return true;
  RecordReader r{code, code + length};
  uint16_t flags = 0;
  if (!SkipToBody(&r, &flags, false)) return true;
  static constexpr uint8_t kScopeActions[] = {0x94, 0x8F};  // with, try
  return BodyHasAction(r, kScopeActions, 2);
}

void ScriptFunction::DropCode() {
  if (ownedCode_ != nullptr) MemFree(ownedCode_);
  ownedCode_ = nullptr;
  if (sharedCount_ != nullptr && --*sharedCount_ <= 0) {
    MemFree(sharedCount_);
    MemFree(sharedData_);
  }
  sharedCount_ = nullptr;
  sharedData_ = nullptr;
  code_ = nullptr;
  codeLength_ = 0;
}

void ScriptFunction::SetCode(ScriptRuntime& rt, uint32_t offset, const uint8_t* base,
                             int32_t position, uint32_t length, void* constantPool,
                             MovieCode* hint, ScopeLink* scope, uint8_t format) {
  DropCode();
  const uint8_t* code = base == nullptr ? nullptr : base + offset;
  MovieCode* movie = nullptr;
  if (code != nullptr && length != 0 && length <= kMaxFunctionCode) {
    movie = Contains(hint, code, length) ? hint : rt.FindMovieCode(code, length);
    if (movie != nullptr && !Contains(movie, code, length)) movie = nullptr;
  }
  if (movie != nullptr) {
    if (movie->useCount == nullptr) {
      movie->useCount = static_cast<int32_t*>(MemAlloc(sizeof(int32_t)));
      if (movie->useCount != nullptr) *movie->useCount = 0;
    }
    if (movie->useCount != nullptr) {
      // The first sharer also counts the movie's own hold.
      *movie->useCount += *movie->useCount == 0 ? 2 : 1;
      sharedCount_ = movie->useCount;
      sharedData_ = movie->data;
      code_ = code;
      codeLength_ = length;
    }
  }
  if (code_ == nullptr && code != nullptr && length != 0 && length <= kMaxFunctionCode) {
    ownedCode_ = static_cast<uint8_t*>(MemAlloc(size_t{length} + 1));
    if (ownedCode_ != nullptr) {
      std::memcpy(ownedCode_, code, length);
      ownedCode_[length] = 0;
      code_ = ownedCode_;
      codeLength_ = length;
    }
  }
  // An invalid length leaves the function without code: calls run nothing.
  position_ = position;
  format_ = format;
  GarbageCollector* gc = rt.collector();
  GcStoreWord(gc, this, &constantPool_, constantPool);
  if (scope != nullptr) scope->AddRef();
  if (scope_ != nullptr) scope_->Release();
  GcStoreWord(gc, this, &scope_, scope);
  needsActivation_ = NeedsActivation(code_, codeLength_, format_) ? 1 : 0;
  pushesScopes_ = BodyPushesScopes(code_, codeLength_, format_) ? 1 : 0;
  callHeader_ = CallHeader{};
}

ScriptFunction::~ScriptFunction() {
  if (scope_ != nullptr && !GcOf(this)->collecting()) scope_->Release();
  scope_ = nullptr;
  DropCode();
}

}  // namespace vxm
