// The network's view of the positions a board goes through: the sums of each of its per-ply records.
#pragma once

#include <bit>
#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "eval/network.h"

namespace velkoro {

// Use Network is on and a network is loaded; read by every thread, changed only while no search runs.
extern bool network_active;

// The current record's sums computed from the board: after a set-up, and when the network comes into use.
void network_refresh(board_state& b);

// After a make: the current record's sums from the previous one's and the pieces the move changed.
inline void network_follow(board_state& b, const network_delta& delta) {
    if (!network_active) return;
    const int here = b.index_of(b.current);
    accumulator_update(b.accumulators[here - 1], b.accumulators[here], delta, b.position.board, b.network_cache);
}

// After a null move: the same pieces as before.
inline void network_follow_null(board_state& b) {
    if (!network_active) return;
    const int here = b.index_of(b.current);
    accumulator_copy(b.accumulators[here - 1], b.accumulators[here]);
}

// The network's score of the current position from White's side.
inline int network_score_white(const board_state& b) {
    const position_record& p = b.position;
    const int v = network_evaluate(b.accumulator_here(), p.white_to_move ? White : Black, std::popcount(p.occupied));
    return p.white_to_move ? v : -v;
}

}  // namespace velkoro
