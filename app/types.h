// Registration of every component type the game's scenes may use.
#pragma once

namespace app {
// Registers the engine modules' and the game folders' types with the process-wide registry.
// Runs once per process; later calls do nothing.
void registerAllTypes();
}  // namespace app
