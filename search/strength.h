// Limited playing strength: the search a level gets and the weighted choice among its best root lines.
#pragma once

#include <cstdint>

#include "search/root.h"

namespace velkoro {

struct search_worker;

// The levels the table covers, on the rating scale it was fitted to.
constexpr int32_t strength_elo_minimum = 1350;
constexpr int32_t strength_elo_maximum = 2850;

// What a level searches: the nodes it may spend, the root lines it weighs, the spread of the choice among them
// (a line `spread` centipawns below the best is e times less likely to be played; 0 plays the best).
struct strength_settings {
    uint64_t nodes;
    int lines;
    int32_t spread;
};
strength_settings strength_for(int32_t elo);

// The root lines a level weighs at most.
constexpr int strength_weighed_lines = 4;

// A worker's level for its running search, and the lines its choice is made from.
struct strength_state {
    bool limited = false;
    int lines = 1;
    int32_t spread = 0;
    uint64_t seed = 0;
    int count = 0;  // lines of the last whole iteration
    root_line lines_found[strength_weighed_lines]{};
    int32_t elo = 0;
    int64_t pause_allocation = 0;  // 0: no pause
    bool pausing = false;
};

// The worker's next search plays at `elo`: the node limit is lowered to the level's and the root searches its
// lines. The choice is a function of `seed` and the position only. A reset of the limits plays at no level.
void strength_limit(search_worker& w, int32_t elo, uint64_t seed);
// Root lines the level wants searched; 1 when no level is set.
inline int strength_lines(const strength_state& s) { return s.lines; }

// After each whole root iteration: its lines become the ones the choice is made from.
void strength_iteration_end(search_worker& w);

// The level's pause, as a person of its strength takes time over a move: a share of `allocation` (the normal
// time for this move, in microseconds, measured from go), planned by the go command for a search on the clock.
void strength_pause_plan(search_worker& w, int64_t allocation);
// After the search, before the answer: waits out the planned pause with the input heard, so that a stop (or the
// end of input) ends it at once through search_halt; the search's node budget is spent by then.
void strength_pause(search_worker& w);
// The pause is running.
inline bool strength_pausing(const strength_state& s) { return s.pausing; }
// At the end of the search: root_move and root_value become the chosen line's.
void strength_choose(search_worker& w);

}  // namespace velkoro
