// Checks the modern search tells before a move is made: for its extension, its picker and its pruning.
#pragma once

#include <cstdint>

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/position.h"
#include "board/types.h"

namespace velkoro::modern {

// Whether a move of Us may check the enemy king, cheap enough for any move: true for every move that does.
// Castling, en passant and promotions always may; another move only from a square on a line or a knight's jump
// from the king, or from a square whose man alone stands between one of our sliders and the king. The maps
// must be the position's.
template <Color Us>
bool may_check(const board_state& b, uint32_t move) {
    if (move_special_of(move) != special_ordinary) return true;
    const int king = king_square_of<colour_traits<Us>::them>(b.position);
    return ((xray_field<Us>(*b.current) >> move_from(move)) & 1) ||
           (((diagonal[king] | perpendicular[king] | attack_knight[king]) >> move_to(move)) & 1);
}

// Whether a move of Us (neither a castling nor a promotion) checks the enemy king from its destination, through
// the men as they stand: the check the quiet generator flags. The man's origin never lies between destination
// and king, where it would give check already.
template <Color Us>
bool direct_check(const position_record& p, uint32_t move) {
    const int king = king_square_of<colour_traits<Us>::them>(p);
    const bitboard to = square_fixed[move_to(move)];
    switch (piece_kind(p.board[move_from(move)])) {
        case white_pawn:
            return (pawn_sources<Us>(king) & to) != 0;
        case white_knight:
            return (attack_knight[king] & to) != 0;
        case white_bishop_light:
        case white_bishop_dark:
            return (attack_bishop(p, king) & to) != 0;
        case white_rook:
            return (attack_rook(p, king) & to) != 0;
        case white_queen:
            return (attack_queen(p, king) & to) != 0;
        default:
            return false;  // the king
    }
}

// Whether a quiet move of Us (neither a castling nor a promotion) uncovers a check: its man alone stood between
// one of our sliders and the enemy king, and it leaves their line (a man that could stay on it, a slider or the
// king, may move along it). The check the quiet generator does not flag. The maps must be the position's.
template <Color Us>
bool discovered_check(const board_state& b, uint32_t move) {
    const int from = move_from(move);
    if (move_special_of(move) == special_castling || !((xray_field<Us>(*b.current) >> from) & 1)) return false;
    const int king = king_square_of<colour_traits<Us>::them>(b.position);
    return index_line[king][from] != index_line[king][move_to(move)];
}

// Whether a capture of Us that does not promote checks the enemy king: directly, or by uncovering a slider whose
// line to the king its man (or, en passant, the pawn taken) alone stood on. A capture's destination holds a man,
// so it is no square of such a line; en passant lands on an empty square, which closes the line again when it
// lies on it, and empties two squares of one rank, read afresh. The maps must be the position's.
template <Color Us>
bool capture_checks(const board_state& b, uint32_t move) {
    using T = colour_traits<Us>;
    const position_record& p = b.position;
    if (direct_check<Us>(p, move)) return true;
    const bitboard alone = xray_field<Us>(*b.current);
    const int from = move_from(move);
    if (move_special_of(move) != special_en_passant) return ((alone >> from) & 1) != 0;
    const int king = king_square_of<T::them>(p), to = move_to(move), taken = to - T::forward;
    const auto uncovers = [&](int s) { return ((alone >> s) & 1) && index_line[king][s] != index_line[king][to]; };
    if (uncovers(from) || uncovers(taken)) return true;
    if (rank_of(from) != rank_of(king)) return false;
    const bitboard occupied = p.occupied & ~(square_fixed[from] | square_fixed[taken]);
    const bitboard rank_reach = line_obscured[direction_rank][king][(occupied >> lineturn[direction_rank][king]) & 63];
    return (rank_reach & (p.bitboard[T::rook] | p.bitboard[T::queen])) != 0;
}

}  // namespace velkoro::modern
