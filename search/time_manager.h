// Time allocation: the clocks of a request turned into the limits of a search, a target time, the soft stops of
// the time rules and a hard limit, with the time-control period the clock is in kept from move to move.
#pragma once

#include <cstdint>

namespace velkoro {

struct search_worker;
struct search_request;

// Fills the worker's time limits and its analysis flag from the request and the root's memory of the period:
// without a clock for the side to move the search analyses, under the fixed time of "movetime" if there is one.
void time_allocate(search_worker& w, const search_request& request);

// After each root iteration of `depth` half-plies searched for `thinking` microseconds: the halt reason of the
// soft time rule that ends the search now (with the root's flags: an obvious move, a falling score, a contested
// best move, one that has stood), or time_go_on.
constexpr int time_go_on = -1;
int time_soft_stop(const search_worker& w, int depth, int64_t thinking);

}  // namespace velkoro
