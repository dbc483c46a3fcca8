/*
 * Includes the full ScriptContext definition here, so callers need only forward declarations.
 */
#include "script_context_support.h"

#include "player/timeline/action_queue.h"

namespace vxm::test {

ScriptContext* NewBareContext(GarbageCollector* gc) { return new (gc) ScriptContext(nullptr); }

}  // namespace vxm::test
