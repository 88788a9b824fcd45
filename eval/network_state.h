// The network's view of the positions a thread searches: one accumulator per record of the thread's records.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "eval/network.h"

namespace velkoro {

// Use Network is on and a network is loaded; read by every thread, changed only while no search runs.
extern bool network_active;

// This thread's accumulators, accumulators[i] belonging to dynamic_initial[i]; none until the thread needs them.
extern thread_local constinit network_accumulator* accumulators;

// Gives this thread its accumulators (once) and computes the current record's from the board.
void network_refresh();

inline network_accumulator& accumulator_here() { return accumulators[DYNAMIC - dynamic_initial]; }

// After a make: the current record's accumulator from the previous one and the pieces the move changed.
inline void network_follow(const network_delta& delta) {
    if (!network_active || !accumulators) return;
    const long at = DYNAMIC - dynamic_initial;
    accumulator_update(accumulators[at - 1], accumulators[at], delta);
}

// After a null move: the same pieces as before.
inline void network_follow_null() {
    if (!network_active || !accumulators) return;
    const long at = DYNAMIC - dynamic_initial;
    accumulators[at] = accumulators[at - 1];
}

// The network's score of the current position from White's side.
inline int network_score_white() {
    const int v = network_evaluate(accumulator_here(), POSITION.white_to_move ? White : Black);
    return POSITION.white_to_move ? v : -v;
}

}  // namespace velkoro
