// The go command's perft extension.
#pragma once

namespace velkoro {

// Deepest "go perft" accepted; deeper requests are ignored. The fuzz harness lowers it.
extern int perft_depth_limit;

// "go perft N": one line per legal move with its count, then the total. Returns false for any other go line.
bool go_perft(const char* line);

}  // namespace velkoro
