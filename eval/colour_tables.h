// Colour-relative views of the square tables, so that one template serves both sides of the evaluation.
#pragma once

#include <bit>

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/position.h"
#include "board/types.h"

namespace velkoro::eval_detail {

constexpr bitboard light_squares = 0x55AA55AA55AA55AAULL;

// Squares above s on its file (toward the enemy), for Us.
template <Color Us>
inline bitboard ahead(int s) {
    return Us == White ? file_open_white[s] : file_open_black[s];
}
// The span a passed pawn of Us on s must find free of enemy pawns.
template <Color Us>
inline bitboard passed_span(int s) {
    return Us == White ? pawn_free_white[s] : pawn_free_black[s];
}
// Adjacent files on the rank of s and behind it.
template <Color Us>
inline bitboard support_span(int s) {
    return Us == White ? pawn_protected_white[s] : pawn_protected_black[s];
}
// Every rank strictly in front of rank r.
template <Color Us>
inline bitboard ranks_ahead(int r) {
    return Us == White ? infront_white[r] : infront_black[r];
}
// Every rank strictly behind rank r: the enemy's ranks ahead.
template <Color Us>
inline bitboard ranks_behind(int r) {
    return ranks_ahead<colour_traits<Us>::them>(r);
}
// Squares that a pawn of Us standing on s attacks: where an enemy pawn would attack s from.
template <Color Us>
inline bitboard pawn_targets(int s) {
    return pawn_sources<colour_traits<Us>::them>(s);
}
// One step toward the enemy for every square of the set.
template <Color Us>
constexpr bitboard step_forward(bitboard squares) {
    return Us == White ? squares << 8 : squares >> 8;
}
// The square of the set nearest to Us's back rank (lowest for White, highest for Black); the set is not empty.
template <Color Us>
constexpr int nearest_own_side(bitboard squares) {
    return Us == White ? std::countr_zero(squares) : 63 - std::countl_zero(squares);
}
// The square of the set nearest to the enemy's back rank; the set is not empty.
template <Color Us>
constexpr int nearest_enemy_side(bitboard squares) {
    return nearest_own_side<colour_traits<Us>::them>(squares);
}
constexpr int lowest(bitboard squares) { return std::countr_zero(squares); }
constexpr int count(bitboard squares) { return square_count(squares); }

template <Color Us>
inline bitboard pieces_of(const position_record& p, int white_code) {
    return p.bitboard[colour_traits<Us>::own + white_code];
}
template <Color Us>
inline bitboard all_of(const position_record& p) {
    return p.bitboard[colour_traits<Us>::own];
}

}  // namespace velkoro::eval_detail
