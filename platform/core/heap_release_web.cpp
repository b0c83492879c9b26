/*
 * Does nothing, so shared code can call it without a platform check.
 */
#include "platform/core/heap_release.h"

namespace engine {

void releaseFreedMemory() {}

}  // namespace engine
