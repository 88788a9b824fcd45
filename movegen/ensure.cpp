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
bool pawn_move_valid(const board_state& b, int from, int to, int special) {
    using P = pawn_steps<Us>;
    using E = colour_traits<colour_traits<Us>::them>;
    const position_record& pos = b.position;
    const bool promotes = (bit(to) & P::last_rank) != 0;
    if (promotes != (special >= special_promote_knight)) return false;
    if (!promotes && special != special_ordinary && special != special_en_passant) return false;
    // A diagonal step changes the file by exactly one; without this, from + 7 could wrap to the far edge.
    const bool diagonal =
        (to == from + P::a_side || to == from + P::h_side) && std::abs(file_of(to) - file_of(from)) == 1;
    if (special == special_en_passant) return diagonal && to == b.current->en_passant;
    if (diagonal) return (pos.bitboard[E::own] >> to) & 1;
    if (to == from + P::push) return pos.board[to] == empty_square;
    if (to == from + 2 * P::push)
        return (bit(from) & P::second) && pos.board[from + P::push] == empty_square && pos.board[to] == empty_square;
    return false;
}

template <Color Us>
bool king_move_valid(const board_state& b, int from, int to) {
    const bitboard their_attack = Us == White ? b.current->black_attack : b.current->white_attack;
    return (attack_king[from] & ~their_attack) >> to & 1;
}

// A castling code: our king on its square with the right, its target on the g- or c-file, the paths empty and
// the king's squares safe, as the quiet generator has it. The target may hold the rook, or be the king's square.
template <Color Us>
bool castling_valid(const board_state& b, int from, int to) {
    using T = colour_traits<Us>;
    const position_record& pos = b.position;
    const int side = to == T::relative_square(6) ? castling_short : castling_long;
    if (from != (Us == White ? pos.white_king_square : pos.black_king_square) || pos.board[from] != T::king ||
        (to != T::relative_square(6) && to != T::relative_square(2)))
        return false;
    const int index = castling_index(Us, side);
    const bitboard their_attack = Us == White ? b.current->black_attack : b.current->white_attack;
    return (b.current->castle & (1 << index)) && !(pos.occupied & pos.castling_empty[index]) &&
           !(their_attack & pos.castling_safe[index]);
}

}  // namespace

template <Color Us>
bool ensure_move(const board_state& b, uint32_t move) {
    using E = colour_traits<colour_traits<Us>::them>;
    const position_record& pos = b.position;
    const int from = move_from(move), to = move_to(move), special = move_special_of(move);
    const int piece = pos.board[from];
    if (piece == empty_square || piece_colour(piece) != Us) return false;
    if (special == special_castling) return castling_valid<Us>(b, from, to);
    const int victim = pos.board[to];
    if (victim != empty_square && (piece_colour(victim) == Us || victim == E::king)) return false;

    // The special code must fit the piece and the destination.
    const int kind = piece_kind(piece);
    if (special == 2) return false;
    if ((special == special_en_passant || special >= special_promote_knight) && kind != piece_kind(white_pawn))
        return false;

    switch (kind) {
        case piece_kind(white_pawn):
            return pawn_move_valid<Us>(b, from, to, special);
        case piece_kind(white_knight):
            return (attack_knight[from] >> to) & 1;
        case piece_kind(white_bishop_light):
        case piece_kind(white_bishop_dark):
            return (attack_bishop(pos, from) >> to) & 1;
        case piece_kind(white_rook):
            return (attack_rook(pos, from) >> to) & 1;
        case piece_kind(white_queen):
            return (attack_queen(pos, from) >> to) & 1;
        default:
            return special == special_ordinary && king_move_valid<Us>(b, from, to);
    }
}

template bool ensure_move<White>(const board_state&, uint32_t);
template bool ensure_move<Black>(const board_state&, uint32_t);

}  // namespace velkoro
