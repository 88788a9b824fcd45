// The engine's start-up: every table built and the start position set up, once per process.
#pragma once

namespace velkoro {

// Option defaults, the engine's worker and tables, ordering tables, geometry and keys, shelter, material,
// king-and-pawn and piece-square tables, then the new-game reset. Later calls do nothing, so tests and tools may call
// it freely.
void engine_initialization();

}  // namespace velkoro
