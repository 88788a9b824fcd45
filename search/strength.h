// Limited playing strength: the search a level gets and the weighted choice among its best root lines.
#pragma once

#include <cstdint>

namespace velkoro {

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

// This thread's running search plays at no level; the limits' reset calls it.
void strength_reset();
// This thread's next search plays at `elo`: the node limit is lowered to the level's and the root searches its
// lines. The choice is a function of `seed` and the position only.
void strength_limit(int32_t elo, uint64_t seed);
bool strength_limited();
// Root lines the level wants searched; 1 when no level is set.
int strength_lines();

// After each whole root iteration: its lines become the ones the choice is made from.
void strength_iteration_end();

// The level's pause, as a person of its strength takes time over a move: a share of `allocation` (the normal
// time for this move, in microseconds, measured from go), planned by the go command for a search on the clock.
void strength_pause_plan(int64_t allocation);
// After the search, before the answer: waits out the planned pause with the input heard, so that a stop (or the
// end of input) ends it at once through search_halt; the search's node budget is spent by then.
void strength_pause();
// The pause is running.
bool strength_pausing();
// At the end of the search: root_move and root_value become the chosen line's.
void strength_choose();

}  // namespace velkoro
