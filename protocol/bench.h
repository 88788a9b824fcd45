// The bench command: a fixed-depth search of fixed positions whose node count is the search's signature.
#pragma once

namespace velkoro {

constexpr int bench_depth_default = 11;

// "bench" or "bench <depth>": one line per position, then the node total and the speed. Leaves a new game.
void bench(const char* line);

}  // namespace velkoro
