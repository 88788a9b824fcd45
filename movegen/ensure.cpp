// Validity test for moves not generated in the current position (hash move, killers).
#include <cstdlib>

#include "board/geometry.h"
#include "board/position.h"
#include "movegen/bits.h"
#include "movegen/generators.h"

namespace velkoro {

using namespace movegen_bits;

namespace {

template <Color Us>
bool pawn_move_valid(int from, int to, int special) {
    using P = pawn_steps<Us>;
    using E = colour_traits<colour_traits<Us>::them>;
    const position_record& pos = POSITION;
    const bool promotes = (bit(to) & P::last_rank) != 0;
    if (promotes != (special >= special_promote_knight)) return false;
    if (!promotes && special != special_ordinary && special != special_en_passant) return false;
    // A diagonal step changes the file by exactly one; without this, from + 7 could wrap to the far edge.
    const bool diagonal =
        (to == from + P::a_side || to == from + P::h_side) && std::abs(file_of(to) - file_of(from)) == 1;
    if (special == special_en_passant) return diagonal && to == DYNAMIC->en_passant;
    if (diagonal) return (pos.bitboard[E::own] >> to) & 1;
    if (to == from + P::push) return pos.board[to] == empty_square;
    if (to == from + 2 * P::push)
        return (bit(from) & P::second) && pos.board[from + P::push] == empty_square && pos.board[to] == empty_square;
    return false;
}

template <Color Us>
bool king_move_valid(int from, int to, int special) {
    using T = colour_traits<Us>;
    const position_record& pos = POSITION;
    const bitboard their_attack = Us == White ? DYNAMIC->black_attack : DYNAMIC->white_attack;
    if (special == special_ordinary) return (attack_king[from] & ~their_attack) >> to & 1;
    constexpr int king_home = T::relative_square(4);
    const int castle = DYNAMIC->castle;
    if (to == king_home + 2)
        return (castle & (Us == White ? 1 : 4)) && !(pos.occupied & (bit(king_home + 1) | bit(king_home + 2))) &&
               !(their_attack & (bit(king_home + 1) | bit(king_home + 2)));
    return (castle & (Us == White ? 2 : 8)) &&
           !(pos.occupied & (bit(king_home - 1) | bit(king_home - 2) | bit(king_home - 3))) &&
           !(their_attack & (bit(king_home - 1) | bit(king_home - 2)));
}

}  // namespace

template <Color Us>
bool ensure_move(uint32_t move) {
    using T = colour_traits<Us>;
    using E = colour_traits<T::them>;
    const position_record& pos = POSITION;
    const int from = move_from(move), to = move_to(move), special = move_special_of(move);
    const int piece = pos.board[from];
    if (piece == empty_square || piece_colour(piece) != Us) return false;
    const int victim = pos.board[to];
    if (victim != empty_square && (piece_colour(victim) == Us || victim == E::king)) return false;

    // The special code must fit the piece and the destination.
    const int kind = piece_kind(piece);
    if (special == 2) return false;
    if (special == special_castling &&
        !(kind == piece_kind(white_king) && (to == T::relative_square(6) || to == T::relative_square(2))))
        return false;
    if ((special == special_en_passant || special >= special_promote_knight) && kind != piece_kind(white_pawn))
        return false;

    switch (kind) {
        case piece_kind(white_pawn):
            return pawn_move_valid<Us>(from, to, special);
        case piece_kind(white_knight):
            return (attack_knight[from] >> to) & 1;
        case piece_kind(white_bishop_light):
        case piece_kind(white_bishop_dark):
            return (attack_bishop(from) >> to) & 1;
        case piece_kind(white_rook):
            return (attack_rook(from) >> to) & 1;
        case piece_kind(white_queen):
            return (attack_queen(from) >> to) & 1;
        default:
            return king_move_valid<Us>(from, to, special);
    }
}

template bool ensure_move<White>(uint32_t);
template bool ensure_move<Black>(uint32_t);

}  // namespace velkoro
