// The modern search's root: iterative deepening with aspiration windows, MultiPV lines and its own time use.
#pragma once

#include "search/modern_state.h"

namespace velkoro {
struct search_worker;
}
#include "search/worker.h"

namespace velkoro::modern {

// One thread's search of the root set up in record 1, until its iterations end or the abort; it leaves its
// result where the reports and the driver read it (root_move, root_value, root_lines ...).
void root_search(search_worker& w);

// Called by the root node when root move `index` beats alpha in the window (alpha, beta) of the running line.
void root_best_found(search_worker& w, int index, int value, int alpha, int beta);

}  // namespace velkoro::modern
