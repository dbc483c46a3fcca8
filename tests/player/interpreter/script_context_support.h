// Script contexts for tests that must not see the queue headers.
#pragma once

namespace vxm {
class GarbageCollector;
class ScriptContext;
}  // namespace vxm

namespace vxm::test {

// A bare context on the collected heap (frame code kind, no player).
ScriptContext* NewBareContext(GarbageCollector* gc);

}  // namespace vxm::test
