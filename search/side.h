// Per-colour views of the position and the per-ply record, and making a move with its evaluation, for the searches.
#pragma once

#include <cstdint>

#include "board/geometry.h"
#include "board/make.h"
#include "board/position.h"
#include "board/types.h"
#include "eval/evaluation.h"
#include "eval/pawn.h"
#include "movegen/picker.h"
#include "search/conventions.h"
#include "search/histories.h"
#include "search/transposition.h"
#include "search/worker.h"

namespace velkoro::search_detail {

template <Color Us>
struct side {
    using T = colour_traits<Us>;
    static constexpr Color them = T::them;

    static bitboard xray(const dynamic_record* r) { return Us == White ? r->white_xray : r->black_xray; }
    static bitboard attack(const dynamic_record* r) { return Us == White ? r->white_attack : r->black_attack; }
    // In a record after a move of Us: the move left our king attacked / the move checks their king.
    static bool illegal(const dynamic_record* r) { return (Us == White ? r->white_in_check : r->black_in_check) != 0; }
    static bool checks(const dynamic_record* r) { return (Us == White ? r->black_in_check : r->white_in_check) != 0; }
    static bitboard pawn_span(int square) { return Us == White ? pawn_free_white[square] : pawn_free_black[square]; }
    static int king_square(const position_record& p) { return Us == White ? p.white_king_square : p.black_king_square; }

    static bitboard theirs(const position_record& p) { return p.bitboard[T::enemy]; }
    static bitboard their(const position_record& p, int piece) { return p.bitboard[colour_traits<them>::own + piece]; }
    static bitboard their_minors(const position_record& p) {
        return their(p, white_knight) | their(p, white_bishop_light) | their(p, white_bishop_dark);
    }
    // Our men other than king and pawns.
    static bool has_pieces(const position_record& p) {
        return (p.bitboard[T::own] & ~p.bitboard[T::pawn] & ~p.bitboard[T::king]) != 0;
    }
    // A pawn move of ours to `square` (this side's rank `rank` or beyond) that no enemy pawn can stop.
    static bool passed_push(const position_record& p, int piece, int square, int rank) {
        return piece == T::pawn && T::relative_rank(rank_of(square)) >= rank &&
               (pawn_span(square) & their(p, white_pawn)) == 0;
    }
};

// The poll comes before the make, so that a stop from there finds the position and its records consistent.
// The child's table line is asked for as soon as its key is known: the evaluation runs while it comes. Asking
// earlier, from the key foreseen at the pick, measured no faster in these nodes: the evaluation hides most of the wait.
template <Color Us>
inline void make_evaluated(search_worker& w, uint32_t move, int lower, int upper) {
    node_tick(w);
    board_state& b = w.board;
    ply_move_made(w, move, b.position.board[move_from(move)]);
    do_move<Us>(b, static_cast<uint16_t>(move));
    zobrist_prefetch(w.table, b.current->key);
    w.eval.pawn_prefetch(b.current->pawn_key);
    valuation(b, w.eval, lower, upper, static_cast<int32_t>(move));
}
template <Color Us>
inline void take_back(search_worker& w, uint32_t move) {
    cancel_move<Us>(w.board, static_cast<uint16_t>(move));
}

// The node's next move from its picker, with the worker's history and gains.
template <Color Us>
inline move_entry pick(search_worker& w, next_record& r) {
    return next<Us>(w.board, w.moves, w.eval.gains, r);
}

}  // namespace velkoro::search_detail
