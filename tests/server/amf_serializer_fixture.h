// The fixture of the AMF0 serializer tests: a bare runtime, pinned slots,
// and one-value write/read helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/script/conversions.h"
#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/page_heap.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"
#include "server/amf/amf_serializer.h"

namespace vxm {
namespace {

using Bytes = std::vector<uint8_t>;

// Keeps the values of a test alive through pins_, which the collector sees through root_.
// NewObject, Num, Str and Read each take a slot, and slots are not given back, so a test has 512
// of them to spend.
class AmfSerializerTest : public ::testing::Test {
 protected:
  // Each part is built on the one before: page heap, collector, runtime, then the root over slots
  // that already hold undefined.
  void SetUp() override {
    heap_ = new PageHeap;
    gc_ = new GarbageCollector(heap_);
    rt_ = std::make_unique<ScriptRuntime>(gc_);
    ASSERT_TRUE(rt_->Init());
    for (ScriptValue& v : pins_) v.SetUndefined();
    root_ = new GcRoot(gc_, pins_, sizeof(pins_));
  }
  // The slots are cleared first, while the runtime and the collector still exist, and the rest
  // goes in the reverse order of SetUp.
  void TearDown() override {
    for (ScriptValue& v : pins_) v.Clear();
    delete root_;
    rt_.reset();
    delete gc_;
    delete heap_;
  }

  ScriptRuntime& rt() { return *rt_; }
  // A counted slot that the collector sees.
  ScriptValue* Slot() { return &pins_[used_++]; }
  ScriptObject* NewObject(uint8_t classCode = kClassObject) {
    ScriptValue* slot = Slot();
    slot->AssignNewObject(rt());
    slot->Object()->setClassCode(classCode);
    return slot->Object();
  }
  // Tags the pointer without taking a slot; an object from NewObject lives on through the slot it
  // was given there.
  ScriptValue Obj(ScriptObject* o) { return ScriptValue::Tagged(o, kTagObject); }
  ScriptValue Num(double d) {
    ScriptValue* slot = Slot();
    slot->AssignNumber(rt(), d);
    return *slot;
  }
  // The text passes as a C string, so it ends at its first zero byte.
  ScriptValue Str(const std::string& text) {
    ScriptValue* slot = Slot();
    slot->AssignStringCopyText(rt(), text.c_str(), 8);
    return *slot;
  }
  void Put(ScriptObject* o, const char* name, ScriptValue v, uint32_t flags = 0) {
    o->PutProperty(rt(), rt().InternNarrow(name, 8), v, flags);
  }
  // A missing property gives the marker word 0xDEAD0, so that it does not look like a property
  // that holds undefined.
  ScriptValue Get(ScriptObject* o, const char* name) {
    PropEntry* e = o->FindSlotForVersion(rt(), rt().InternNarrow(name, 8));
    return e == nullptr ? ScriptValue::FromWord(0xDEAD0) : e->value.LookThrough();
  }
  std::string Text(ScriptValue v) {
    char* t = v.GetUtf8Copy(rt());
    std::string s = t ? t : "";
    MemFree(t);
    return s;
  }

  // Serializes a copy, since TransferValue takes a pointer to the value it works on, and returns
  // the bytes up to the cursor.
  Bytes Write(ScriptValue v, bool strict = false) {
    AmfSerializer w(rt(), strict);
    w.SetClassServices(classes_);
    ScriptValue copy = v;
    w.TransferValue(&copy, true);
    EXPECT_FALSE(w.limitHit());
    return Bytes(w.stream().buffer, w.stream().buffer + w.stream().cursor);
  }
  // Reads one value into a pinned slot.
  ScriptValue Read(const Bytes& bytes, int* marker = nullptr, uint32_t* consumed = nullptr,
                   bool* failed = nullptr) {
    AmfSerializer r(bytes.data(), static_cast<uint32_t>(bytes.size()), rt(), false);
    r.SetClassServices(classes_);
    ScriptValue* slot = Slot();
    int m = r.TransferValue(slot, false);
    if (marker) *marker = m;
    // The cursor shows how many bytes the value took; after an overrun it can lie past the end of
    // the input.
    if (consumed) *consumed = r.stream().cursor;
    if (failed) *failed = r.stream().error != 0;
    return *slot;
  }

  AmfClassServices* classes_ = nullptr;  // none unless a test gives the player's classes
  PageHeap* heap_ = nullptr;
  GarbageCollector* gc_ = nullptr;
  std::unique_ptr<ScriptRuntime> rt_;
  GcRoot* root_ = nullptr;
  ScriptValue pins_[512];
  int used_ = 0;
};

}  // namespace
}  // namespace vxm
