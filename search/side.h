// Per-colour views of the position and the per-ply record, and making a move with its evaluation, for the searches.
#pragma once

#include <cstdint>

#include "board/geometry.h"
#include "board/make.h"
#include "board/position.h"
#include "board/types.h"
#include "eval/evaluation.h"
#include "eval/pawn.h"
#include "search/control.h"
#include "search/state.h"
#include "search/transposition.h"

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
    static int king_square() { return Us == White ? POSITION.white_king_square : POSITION.black_king_square; }

    static bitboard theirs() { return POSITION.bitboard[T::enemy]; }
    static bitboard their(int piece) { return POSITION.bitboard[colour_traits<them>::own + piece]; }
    static bitboard their_minors() {
        return their(white_knight) | their(white_bishop_light) | their(white_bishop_dark);
    }
    // Our men other than king and pawns.
    static bool has_pieces() {
        return (POSITION.bitboard[T::own] & ~POSITION.bitboard[T::pawn] & ~POSITION.bitboard[T::king]) != 0;
    }
    // A pawn move of ours to `square` (this side's rank `rank` or beyond) that no enemy pawn can stop.
    static bool passed_push(int piece, int square, int rank) {
        return piece == T::pawn && T::relative_rank(rank_of(square)) >= rank &&
               (pawn_span(square) & their(white_pawn)) == 0;
    }
};

// The poll comes before the make, so that a stop from there finds the position and its records consistent.
// The child's table line is asked for as soon as its key is known: the evaluation runs while it comes.
template <Color Us>
inline void make_evaluated(uint32_t move, int lower, int upper) {
    node_tick();
    ply_move_made(move, POSITION.board[move_from(move)]);
    do_move<Us>(static_cast<uint16_t>(move));
    __builtin_prefetch(zobrist_bucket_of(DYNAMIC->key));
    __builtin_prefetch(&EVAL.pawn_zobrist[DYNAMIC->pawn_key & pawn_zobrist_mask]);
    valuation(lower, upper, static_cast<int32_t>(move));
}
template <Color Us>
inline void take_back(uint32_t move) {
    cancel_move<Us>(static_cast<uint16_t>(move));
}

}  // namespace velkoro::search_detail
