// A search asked for by code, not by the go command: the current position, a depth or node limit, the result.
#pragma once

#include <cstdint>

namespace velkoro {

// At least one limit should be set: a request with neither runs until a stop.
struct search_request {
    int32_t depth = 0;   // plies; 0 for none
    uint64_t nodes = 0;  // 0 for none
};

struct search_outcome {
    uint32_t move;   // the best move, 0 when the position has none (mate or stalemate)
    int32_t value;   // its score from the side to move's view
    uint64_t nodes;  // nodes of the main thread
};

// Searches the current position of this thread, its game record counting for repetitions, as an analysis
// without a clock: what `go depth` and `go nodes` do. Reports go to this thread's listener.
search_outcome search_position(const search_request& request);

}  // namespace velkoro
