// Conventions every search node shares: depth units, scores, ply, the null move, the undo test, history and killers.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "movegen/generators.h"
#include "search/parameters.h"

namespace velkoro {

// Depth is counted in half-plies: a move costs 2, an extension gives 1 or 2 back.
constexpr int ply_depth = 2;
// Children by remaining depth (not in check): quiescence up to 1, low-depth search up to 7, full nodes above.
constexpr int depth_fine_maximum = 1;
constexpr int depth_half_maximum = 7;

// Scores are from the side to move's view. Being mated at ply p scores p - score_mate.
constexpr int32_t score_mate = 30000;
constexpr int32_t score_bound = 29999;      // null-window nodes clamp beta to +-score_bound
constexpr int32_t score_mate_zone = 25000;  // beyond it a score is a mate score
constexpr int32_t score_draw = 0;
constexpr int32_t no_score = -32750;  // below every score: nothing searched yet

// Deepest ply a node may sit at before it answers statically: keeps the records, the key stack and the
// machine stack (a node frame holds its move lists) far from their ends whatever the extensions do.
constexpr int ply_maximum = 200;

// Distance of the current record from the root, which the search driver keeps in dynamic_initial[1].
inline int ply() { return static_cast<int>(DYNAMIC - BOARD.dynamic_initial) - 1; }
inline int32_t mated_score() { return ply() - score_mate; }

// The bit of material_flags that lets a side make a null move: it has pieces, and did not just pass.
template <Color Us>
constexpr uint8_t null_bit = Us == White ? 2 : 1;
template <Color Us>
inline bool null_allowed() {
    return (DYNAMIC->material_flags & null_bit<Us>) != 0;
}

// Null moves made since the search driver last cleared the counter.
extern thread_local constinit uint64_t move_null_number;

// Passes the move: the next record copies the position state with the side to move flipped and no en passant.
void make_null();
// Takes the null move back; the record before it gets its material flags again.
void cancel_null();

// Reply depth after a null move at this depth: the reduction grows with the margin over beta, up to three plies.
inline int32_t null_depth(int32_t depth, int32_t beta) {
    const search_parameters& p = PARAMETERS;
    const int32_t margin = DYNAMIC->valuation_score - beta;
    const int32_t by_depth = p.null_depth_divisor ? depth / p.null_depth_divisor : 0;
    return depth - p.null_reduction -
           (margin < p.null_margin_cap ? margin : p.null_margin_cap) / p.null_margin_divisor - by_depth;
}

// The move would only take back the side's own previous move: it is skipped when the bound is positive.
inline bool undo_test(uint32_t move, int32_t beta) {
    if (beta <= 0 || DYNAMIC->reversible < 2 || DYNAMIC == BOARD.dynamic_initial) return false;
    const uint32_t from = move_from(move), to = move_to(move);
    if (POSITION.board[to] != empty_square) return false;
    return static_cast<uint32_t>((to << 6) | from) == (DYNAMIC - 1)->move;
}

// A move counts for history and killers when it took nothing and is neither en passant nor a promotion.
inline bool quiet_move(uint32_t move, uint8_t captured) { return captured == 0 && (move & 0x6000) == 0; }

// History after a fail-high (good) or a searched move that did not fail high (bad); depths past 256 act as 256
// so that the counter stays within 0..0xff00.
inline uint32_t history_weight(int32_t depth) {
    return static_cast<uint32_t>(depth < 0 ? 0 : depth > 256 ? 256 : depth);
}
inline void history_good(int piece, int to, int32_t depth) {
    const uint32_t d = history_weight(depth);
    uint16_t& h = MOVEGEN.history_value[piece][to];
    h = static_cast<uint16_t>(h + (((0xFF00u - h) * d) >> 8));
}
inline void history_bad(int piece, int to, int32_t depth) {
    const uint32_t d = history_weight(depth);
    uint16_t& h = MOVEGEN.history_value[piece][to];
    h = static_cast<uint16_t>(h - ((h * d) >> 8));
}

// After a quiet move was searched, taken back and did not fail high.
inline void quiet_fail_update(uint32_t move, int32_t depth) {
    history_bad(POSITION.board[move_from(move)], move_to(move), depth);
}

}  // namespace velkoro
