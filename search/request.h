// A search asked for by code, not by the go command: the current position, a depth or node limit, the result.
#pragma once

#include <cstdint>

namespace velkoro {

struct search_worker;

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

// Every limit of the worker back to none; the go command then sets those its line gives. The analysis flag,
// the clocks and the line count stay: they are the go command's to set.
void limits_reset(search_worker& w);

// Searches the worker's current position, its game record counting for repetitions, as an analysis without a
// clock: what `go depth` and `go nodes` do. Reports go to the worker's listener.
search_outcome search_position(search_worker& w, const search_request& request);

}  // namespace velkoro
