// The limits of the running search and the wall clock they are measured on.
#include "search/limits.h"

#include <ctime>

#include "search/strength.h"

namespace velkoro {

thread_local constinit search_limits LIMITS{};

void limits_reset() {
    // The analysis flag, the clocks and the line count are the go command's to set, not a reset's.
    const search_limits kept = LIMITS;
    LIMITS = search_limits{};
    ANALYSIS = kept.analysis, CLOCK = kept.clock, CLOCK_UCI = kept.clock_uci, multi_pv = kept.lines;
    strength_reset();
}

bool search_limited() {
    return DEPTH != depth_unbounded || node_limit != 0 || mate_limit != 0 || TIME_MAX != time_unbounded;
}

int64_t clock_() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);  // immune to the clock being set
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace velkoro
