// The limits of the running search and the wall clock they are measured on.
#include "search/limits.h"

#include <ctime>

namespace velkoro {

thread_local constinit int32_t DEPTH = depth_unbounded;
thread_local constinit uint64_t node_limit = 0;
thread_local constinit int32_t mate_limit = 0;
thread_local constinit int64_t TIME_MAX = time_unbounded;
thread_local constinit int64_t TIME_DESIRED = time_unbounded;
thread_local constinit int64_t TIME_EASY = time_unbounded;
thread_local constinit int64_t TIME_ORDINARY = time_unbounded;
thread_local constinit int64_t TIME_BATTLE = time_unbounded;
thread_local constinit float time_factor = 1.0f;
thread_local constinit uint8_t PONDERING = 0;
thread_local constinit uint8_t ANALYSIS = 0;
thread_local constinit bool infinite_search = false;
thread_local constinit int64_t CLOCK = 0;
thread_local constinit int64_t CLOCK_UCI = 0;
thread_local constinit int32_t multi_pv = 1;
thread_local constinit uint16_t search_moves[search_moves_capacity];
thread_local constinit int search_move_count = 0;

void limits_reset() {
    DEPTH = depth_unbounded;
    node_limit = 0;
    mate_limit = 0;
    TIME_DESIRED = TIME_MAX = TIME_EASY = TIME_ORDINARY = TIME_BATTLE = time_unbounded;
    time_factor = 1.0f;
    PONDERING = 0;
    infinite_search = false;
    search_move_count = 0;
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
