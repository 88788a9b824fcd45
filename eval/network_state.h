// The network's view of the positions a thread searches: the accumulator of each per-ply record.
#pragma once

#include <bit>
#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "eval/network.h"

namespace velkoro {

// Use Network is on and a network is loaded; read by every thread, changed only while no search runs.
extern bool network_active;

// The current record's accumulator computed from the board: after a set-up, and when the network comes into use.
void network_refresh();

inline network_accumulator& accumulator_here() { return DYNAMIC->accumulator; }

// After a make: the current record's accumulator from the previous one and the pieces the move changed.
inline void network_follow(const network_delta& delta) {
    if (!network_active) return;
    accumulator_update(DYNAMIC[-1].accumulator, DYNAMIC->accumulator, delta, POSITION.board);
}

// After a null move: the same pieces as before.
inline void network_follow_null() {
    if (!network_active) return;
    accumulator_copy(DYNAMIC[-1].accumulator, DYNAMIC->accumulator);
}

// The network's score of the current position from White's side.
inline int network_score_white() {
    const int v =
        network_evaluate(accumulator_here(), POSITION.white_to_move ? White : Black, std::popcount(POSITION.occupied));
    return POSITION.white_to_move ? v : -v;
}

}  // namespace velkoro
