// A script runtime for tests: its function objects run C++ lambdas, and
// values that tests keep are pinned in a collector root.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/memory/page_heap.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"

namespace vxm::test {

// Runs C++ lambdas in place of script functions. The lambdas sit in natives_, and a function
// object carries only an index into that vector, so the vector must not lose or reorder entries
// while such objects are in use.
class TestRuntime : public ScriptRuntime {
 public:
  using Native = std::function<ScriptValue(TestRuntime&, ScriptObject* self,
                                           const ScriptValue* args, int argc)>;
  explicit TestRuntime(GarbageCollector* gc) : ScriptRuntime(gc) {}

  // A function object whose call runs fn.
  ScriptObject* MakeFunction(Native fn) {
    ScriptObject* f = NewScriptObject(*this, 4);
    if (f == nullptr) return nullptr;
    f->SetNativeDispatcher(&Dispatch);
    // Multiplying by 8 keeps the low three bits clear. The third function has index 2, stores 16,
    // and CallFunction gets 16 / 8 = 2 back.
    f->SetNativeData(natives_.size() * 8);  // looks like an integer to the collector
    natives_.push_back(std::move(fn));
    return f;
  }

  bool CallFunction(ScriptObject* function, ScriptObject* thisObject, const ScriptValue* args,
                    int argc, ScriptValue* result) override {
    // The dispatcher address marks objects made by MakeFunction; for others nativeData is no index
    // here. They are refused with result and calls untouched.
    if (function == nullptr || function->rare().dispatcher != &Dispatch) return false;
    // Counted before the lambda runs, so a lambda that reads calls sees its own call included.
    ++calls;
    *result = natives_[function->rare().nativeData / 8](*this, thisObject, args, argc);
    return true;
  }

  SecurityContext* RunningContext() const override { return running; }
  bool CanAccessMovie(const ScriptObject*, int) override { return allowOthers; }

  // Tests set these two directly to steer the access checks, and read calls to see how many
  // functions ran.
  SecurityContext* running = nullptr;
  bool allowOthers = true;
  int calls = 0;

 private:
  // Does nothing when called; its address is what matters.
  static void Dispatch(NativeCall*) {}
  std::vector<Native> natives_;
};

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gc_ = MakeCollector();
    rt_ = std::make_unique<TestRuntime>(gc_);
    ASSERT_TRUE(rt_->Init());
    // The root covers the whole array by address and size, so later pins need no registration of
    // their own.
    root_ = new GcRoot(gc_, pins_, sizeof(pins_));
    for (ScriptValue& v : pins_) v.SetUndefined();
  }
  void TearDown() override {
    // Undone in reverse: the root and the runtime were both built on the collector, so it has to
    // outlive them.
    delete root_;
    rt_.reset();
    DestroyCollector(gc_);
  }

  static GarbageCollector* MakeCollector();
  static void DestroyCollector(GarbageCollector* gc);

  TestRuntime& rt() { return *rt_; }
  GarbageCollector* gc() { return gc_; }

  // Keeps a value alive across collections.
  ScriptValue Pin(ScriptValue v) {
    // The slots are used in a ring: the 257th pin overwrites the first. A test that makes more
    // values must keep the ones it needs in some other way.
    pins_[pinned_++ % kPins] = v;
    return v;
  }
  ScriptValue Name(const char* text) { return Pin(rt_->InternNarrow(text, 8)); }
  ScriptValue Str(const char* text, int version = 8) {
    ScriptValue v;
    v.SetStringCopy(*rt_, text, version);
    return Pin(v);
  }
  // Unlike Num() and Str(), the result is not pinned. Small integers need no memory, but one
  // outside the 29-bit range is boxed, and the caller must pin it to keep it across a collection.
  ScriptValue Int(int32_t n) {
    ScriptValue v;
    v.SetInt(*rt_, n);
    return v;
  }
  ScriptValue Num(double d) {
    ScriptValue v;
    v.SetNumber(*rt_, d);
    return Pin(v);
  }
  ScriptObject* NewObject(uint32_t capacity = 4) {
    ScriptObject* o = NewScriptObject(*rt_, capacity);
    Pin(ScriptValue::Tagged(o, kTagObject));
    return o;
  }
  ScriptObject* NewArray() {
    ScriptObject* a = NewObject();
    a->setClassCode(kClassArray);
    return a;
  }
  ScriptValue ObjValue(ScriptObject* o) { return ScriptValue::Tagged(o, kTagObject); }
  ScriptObject* Function(TestRuntime::Native fn) {
    ScriptObject* f = rt_->MakeFunction(std::move(fn));
    Pin(ScriptValue::Tagged(f, kTagObject));
    return f;
  }
  // The value of a property, or a marker when absent.
  ScriptValue Get(ScriptObject* o, const char* name) {
    PropEntry* e = o->FindSlotForVersion(*rt_, rt_->InternNarrow(name, 8));
    // The marker has its low three bits clear, so it reads as an integer and not as a pointer.
    // Stored values come back without their named cell.
    return e == nullptr ? ScriptValue::FromWord(0xDEAD0) : e->value.LookThrough();
  }
  bool Has(ScriptObject* o, const char* name) {
    return o->FindSlotForVersion(*rt_, rt_->InternNarrow(name, 8)) != nullptr;
  }
  PropEntry* Put(ScriptObject* o, const char* name, ScriptValue v, uint32_t flags = 0) {
    return o->PutProperty(*rt_, rt_->InternNarrow(name, 8), v, flags);
  }
  std::u16string Units(ScriptValue v) {
    ScriptString* s = v.String();
    // Reading the units flattens the string if it was a chain; v must hold a string.
    const uint16_t* u = s->Chars();
    return std::u16string(reinterpret_cast<const char16_t*>(u), s->length());
  }
  // The names of an object's properties in iteration order, joined by ','.
  std::string Names(ScriptObject* o) {
    std::string out;
    PropIterator it;
    it.Init(o, false);
    while (PropEntry* e = it.Next()) {
      char* text = e->GetName().GetUtf8Copy(*rt_);
      if (!out.empty()) out += ',';
      out += text;
      // Each name arrives as a fresh copy that is owned here, so it is freed once it has been
      // appended.
      MemFree(text);
    }
    return out;
  }

  static constexpr int kPins = 256;
  ScriptValue pins_[kPins];
  int pinned_ = 0;

 private:
  GarbageCollector* gc_ = nullptr;
  std::unique_ptr<TestRuntime> rt_;
  GcRoot* root_ = nullptr;
};

}  // namespace vxm::test
