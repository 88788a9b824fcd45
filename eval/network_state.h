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

// After a make: what the move changed, for the current record's sums to be made from the previous one's when
// an evaluation asks for them.
inline void network_follow(board_state& b, const network_delta& delta) {
    if (!network_active) return;
    network_accumulator& here = b.accumulators[b.index_of(b.current)];
    here.delta = delta;
    here.computed[White] = here.computed[Black] = 0;
}

// After a null move: the same pieces as before.
inline void network_follow_null(board_state& b) { network_follow(b, network_delta{}); }

// The current record's sums, brought up to date first while the network is in use. The board is logically
// unchanged: the sums are a cache of its pieces.
inline const network_accumulator& network_sums(const board_state& b) {
    const int here = b.index_of(b.current);
    if (network_active) accumulator_catch_up(b.accumulators, here, b.position.board, b.network_cache);
    return b.accumulators[here];
}

// The network's score of the current position from White's side.
inline int network_score_white(const board_state& b) {
    const position_record& p = b.position;
    const int v = network_evaluate(network_sums(b), p.white_to_move ? White : Black, std::popcount(p.occupied));
    return p.white_to_move ? v : -v;
}

}  // namespace velkoro
