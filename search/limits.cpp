// The limits of the running search and the wall clock they are measured on.
#include "search/limits.h"

#include <ctime>

#include "search/strength.h"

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
thread_local constinit uint16_t search_moves[search_moves_capacity]{};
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

namespace velkoro {

void limits_save(limits_copy& c) {
    c = {DEPTH,       node_limit,        mate_limit, TIME_MAX, TIME_DESIRED,    TIME_EASY, TIME_ORDINARY,
         TIME_BATTLE, time_factor,       PONDERING,  ANALYSIS, infinite_search, CLOCK,     CLOCK_UCI,
         multi_pv,    search_move_count, {}};
    for (int i = 0; i < search_move_count; ++i) c.moves[i] = search_moves[i];
}

void limits_load(const limits_copy& c) {
    DEPTH = c.depth, node_limit = c.nodes, mate_limit = c.mate;
    TIME_MAX = c.time_max, TIME_DESIRED = c.time_desired, TIME_EASY = c.time_easy;
    TIME_ORDINARY = c.time_ordinary, TIME_BATTLE = c.time_battle, time_factor = c.factor;
    PONDERING = c.pondering, ANALYSIS = c.analysis, infinite_search = c.infinite;
    CLOCK = c.clock, CLOCK_UCI = c.clock_uci, multi_pv = c.lines, search_move_count = c.move_count;
    for (int i = 0; i < c.move_count; ++i) search_moves[i] = c.moves[i];
}

}  // namespace velkoro
