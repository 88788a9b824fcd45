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

}  // namespace velkoro::modern
