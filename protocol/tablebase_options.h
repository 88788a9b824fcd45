// The endgame tables seen from the protocol: loading them from the SyzygyPath option, their verdict for "d".
#pragma once

namespace velkoro {

// Loads the tables of a SyzygyPath value (folders separated by ':'; empty or "<empty>" unloads them) and says
// with an info string what came of it.
void syzygy_path_set(const char* value);

// Prints the tables' verdict on the current position, when they know it.
void tablebase_verdict_print();

}  // namespace velkoro
