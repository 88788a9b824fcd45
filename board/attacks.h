// Attack maps, check sets, pins and x-rays of the position: the one producer that legality, move generation, the
// exchange test, the search and the evaluation all read.
#pragma once

#include <cstdint>

#include "board/geometry.h"
#include "board/position.h"
#include "board/types.h"

namespace velkoro {

// Fills white_attack, black_attack, white_xray, black_xray, white_in_check and black_in_check of the board's
// current record from its position, and the two x-ray lists and piece_reach of the board. Returns white_in_check.
//
// An x-ray is the one piece, of either colour, standing between a slider and the enemy king on the slider's
// line. A slider that already gives check has no x-ray: the empty squares between it and the king are no
// piece that could move away or be pinned.
bitboard mobility(board_state& b);

// Only white_in_check and black_in_check of the current record, as mobility() fills them: enough for the
// legality and check tests of a move whose position may answer before its moves are generated.
void check_sets(board_state& b);

// After mobility, for each slider that gives check: the x-ray list entry at the first empty square between it and
// the king names it. These entries lie outside the x-ray sets, so they mean nothing to this position; but the
// list is shared by the plies of a search, and the exchange test of a shallower ply reads what deeper
// evaluations left in it, so the search's course depends on them. The full evaluation writes them.
void mobility_check_lines(board_state& b);

// Colour-relative views of the fields, so that one template serves both sides.
template <Color Us>
inline bitboard& attack_field(dynamic_record& record) {
    return Us == White ? record.white_attack : record.black_attack;
}
// Our pieces that check the enemy king.
template <Color Us>
inline bitboard& checks_given_field(dynamic_record& record) {
    return Us == White ? record.black_in_check : record.white_in_check;
}
// The enemy pieces that check our king: after a move of Us, not empty means the move was illegal.
template <Color Us>
inline bitboard checks_taken(const dynamic_record& record) {
    return Us == White ? record.white_in_check : record.black_in_check;
}
template <Color Us>
inline bitboard& xray_field(dynamic_record& record) {
    return Us == White ? record.white_xray : record.black_xray;
}
template <Color Us>
inline uint8_t* xray_list(board_state& b) {
    return Us == White ? b.xray_white_list : b.xray_black_list;
}
template <Color Us>
inline const uint8_t* xray_list(const board_state& b) {
    return Us == White ? b.xray_white_list : b.xray_black_list;
}

// Squares from which a pawn of Us attacks s.
template <Color Us>
inline bitboard pawn_sources(int s) {
    return Us == White ? attack_pawn_white[s] : attack_pawn_black[s];
}
// Every square attacked by the given pawns of Us.
template <Color Us>
constexpr bitboard pawn_attack_set(bitboard pawns) {
    if constexpr (Us == White)
        return ((pawns & ~file_a) << 7) | ((pawns & ~file_h) << 9);
    else
        return ((pawns & ~file_a) >> 9) | ((pawns & ~file_h) >> 7);
}
template <Color Us>
inline int king_square_of(const position_record& p) {
    return Us == White ? p.white_king_square : p.black_king_square;
}

// The king of Us is attacked by a man of the other side; read off the board, not the attack maps.
template <Color Us>
inline bool king_attacked(const position_record& p) {
    using E = colour_traits<colour_traits<Us>::them>;
    const bitboard* b = p.bitboard;
    const int k = king_square_of<Us>(p);
    return (attack_knight[k] & b[E::knight]) || (attack_king[k] & b[E::king]) ||
           (pawn_sources<colour_traits<Us>::them>(k) & b[E::pawn]) ||
           (attack_bishop(p, k) & (b[E::bishop_light] | b[E::bishop_dark] | b[E::queen])) ||
           (attack_rook(p, k) & (b[E::rook] | b[E::queen]));
}

}  // namespace velkoro
