// Conventions every search node shares: scores by ply, the null move, the undo test, history and killers, the
// node count.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "movegen/generators.h"
#include "search/control.h"
#include "search/parameters.h"
#include "search/units.h"
#include "search/worker.h"

namespace velkoro {

inline int32_t mated_score(const search_worker& w) { return ply(w) - score_mate; }

// The bit of material_flags that lets a side make a null move: it has pieces, and did not just pass.
template <Color Us>
constexpr uint8_t null_bit = Us == White ? 2 : 1;
template <Color Us>
inline bool null_allowed(const search_worker& w) {
    return (w.board.current->material_flags & null_bit<Us>) != 0;
}

// Counts a node about to be made; runs the poll when it is due, before anything changes.
inline void node_tick(search_worker& w) {
    if (--w.polls.countdown <= 0) node_poll(w);
}

// Passes the move: the next record copies the position state with the side to move flipped and no en passant.
void make_null(search_worker& w);
// Takes the null move back; the record before it gets its material flags again.
void cancel_null(search_worker& w);

// Reply depth after a null move at this depth: the reduction grows with the margin over beta, up to three plies.
inline int32_t null_depth(const search_worker& w, int32_t depth, int32_t beta) {
    const search_parameters& p = PARAMETERS;
    const int32_t margin = w.board.current->valuation_score - beta;
    const int32_t by_depth = p.null_depth_divisor ? depth / p.null_depth_divisor : 0;
    return depth - p.null_reduction -
           (margin < p.null_margin_cap ? margin : p.null_margin_cap) / p.null_margin_divisor - by_depth;
}

// The move would only take back the side's own previous move: it is skipped when the bound is positive.
inline bool undo_test(const search_worker& w, uint32_t move, int32_t beta) {
    const board_state& b = w.board;
    const dynamic_record* const here = b.current;
    if (beta <= 0 || here->reversible < 2 || here == b.dynamic_initial) return false;
    const uint32_t from = move_from(move), to = move_to(move);
    if (b.position.board[to] != empty_square) return false;
    return static_cast<uint32_t>((to << 6) | from) == (here - 1)->move;
}

// A move counts for history and killers when it took nothing and is neither en passant nor a promotion.
inline bool quiet_move(uint32_t move, uint8_t captured) { return captured == 0 && (move & 0x6000) == 0; }

// History after a fail-high (good) or a searched move that did not fail high (bad); depths past 256 act as 256
// so that the counter stays within 0..0xff00.
inline uint32_t history_weight(int32_t depth) {
    return static_cast<uint32_t>(depth < 0 ? 0 : depth > 256 ? 256 : depth);
}
inline void history_good(movegen_state& m, int piece, int to, int32_t depth) {
    const uint32_t d = history_weight(depth);
    uint16_t& h = m.history_value[piece][to];
    h = static_cast<uint16_t>(h + (((0xFF00u - h) * d) >> 8));
}
inline void history_bad(movegen_state& m, int piece, int to, int32_t depth) {
    const uint32_t d = history_weight(depth);
    uint16_t& h = m.history_value[piece][to];
    h = static_cast<uint16_t>(h - ((h * d) >> 8));
}

// After a quiet move was searched, taken back and did not fail high.
inline void quiet_fail_update(search_worker& w, uint32_t move, int32_t depth) {
    history_bad(w.moves, w.board.position.board[move_from(move)], move_to(move), depth);
}

}  // namespace velkoro
