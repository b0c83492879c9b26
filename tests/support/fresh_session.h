// Every test runs in a fresh engine::Session (platform/core/session.h): its own type registry
// (empty until the test registers what it uses), asset libraries, store (an empty MemoryStore),
// advert record, driving settings, random source and cross-scene selections. It is made
// before the test's fixture and ends after it, so nothing a test leaves in them reaches the
// next test and no test puts them back by hand.
#pragma once

#include "platform/core/session.h"

namespace testsupport {

// The running test's session.
engine::Session& session();

// For the next case of a table within one test: the store, the advert record and the driving
// settings as a new session has them (the types, the engine and its scene stay).
void freshCase();

}  // namespace testsupport
