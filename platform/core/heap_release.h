// Giving freed memory back to the system after a scene switch.
//
// The allocator keeps what a program frees for its next allocations, so memory freed when a
// scene goes (its objects, models, text atlases, sounds) stays counted against the process
// until reused. releaseFreedMemory() hands the free pages back; the first call also makes
// large blocks (4 MB and more: a long sound while it is made, a big picture on its way to the
// GPU) always come from the system and go straight back when freed, instead of staying in the
// heap. Call it where a scene's assets have just been freed; it costs about a millisecond.
// Where the allocator has no such calls (the browser) it does nothing.
#pragma once

namespace engine {

void releaseFreedMemory();

}  // namespace engine
