// Attack maps, check sets and x-ray lists of the position, without any score.
#include "board/attacks.h"

namespace velkoro {

namespace {

// Knights, bishops, rooks and queens of one side, against the enemy king.
template <Color Us>
void piece_attacks(board_state& b, dynamic_record& record) {
    using T = colour_traits<Us>;
    const position_record& p = b.position;
    const int king = king_square_of<T::them>(p);
    const bitboard king_bit = square_fixed[king];
    bitboard& attack = attack_field<Us>(record);
    bitboard& checkers = checks_given_field<Us>(record);
    bitboard& xray = xray_field<Us>(record);
    uint8_t* list = xray_list<Us>(b);
    const bitboard* board = p.bitboard;

    // A slider that sees the king's line without reaching it: the one piece in between, if only one.
    auto pinned = [&](bitboard reach, bitboard from_king, int from) {
        // Both ray sets include the first piece they hit, so they share a square only when one
        // piece stops both. With rook e1, king e8 and a lone piece on e4 they meet on e4 (28), and
        // entry 28 becomes 4. Another piece on e6 would stop the king's ray there and leave
        // nothing shared.
        bitboard between = reach & from_king;
        xray |= between;
        // The test is needed because countr_zero of an empty set is 64, past the end of the list.
        // Old entries stay; the bit in xray tells whether one counts.
        if (between) list[std::countr_zero(between)] = static_cast<uint8_t>(from);
    };

    for (bitboard men = board[T::knight]; men;) {
        const int s = pop_lowest(men);
        const bitboard reach = attack_knight[s];
        b.piece_reach[s] = reach;
        attack |= reach;
        if (reach & king_bit) checkers |= square_fixed[s];
    }
    for (bitboard men = board[T::bishop_light] | board[T::bishop_dark]; men;) {
        const int s = pop_lowest(men);
        const bitboard reach = attack_bishop(p, s);
        b.piece_reach[s] = reach;
        attack |= reach;
        // The alignment test is needed for the result, not just for speed: a bishop on c1 and a
        // king on e1 share no diagonal, yet both see d2, which would be entered as an x-ray.
        if (reach & king_bit)
            checkers |= square_fixed[s];
        else if (diagonal[s] & king_bit)
            pinned(reach, attack_bishop(p, king), s);
    }
    for (bitboard men = board[T::rook]; men;) {
        const int s = pop_lowest(men);
        const bitboard reach = attack_rook(p, s);
        b.piece_reach[s] = reach;
        attack |= reach;
        if (reach & king_bit)
            checkers |= square_fixed[s];
        else if (perpendicular[s] & king_bit)
            pinned(reach, attack_rook(p, king), s);
    }
    for (bitboard men = board[T::queen]; men;) {
        const int s = pop_lowest(men);
        // The two reaches stay apart because a joint set would give false x-rays: with queen a1,
        // king a5 and a piece on a3, the queen's diagonal and the king's rank can also cross on
        // e5.
        const bitboard diagonal_reach = attack_bishop(p, s), straight_reach = attack_rook(p, s);
        b.piece_reach[s] = diagonal_reach | straight_reach;
        attack |= diagonal_reach | straight_reach;
        if ((diagonal_reach | straight_reach) & king_bit)
            checkers |= square_fixed[s];
        else if (diagonal[s] & king_bit)
            pinned(diagonal_reach, attack_bishop(p, king), s);
        else if (perpendicular[s] & king_bit)
            pinned(straight_reach, attack_rook(p, king), s);
    }
}

template <Color Us>
void pawn_attacks(const position_record& p, dynamic_record& record) {
    const bitboard pawns = p.bitboard[colour_traits<Us>::pawn];
    attack_field<Us>(record) |= pawn_attack_set<Us>(pawns);
    // The shifted attack set no longer tells which pawn attacks a square, so the checking pawns
    // are found backwards, from the king.
    checks_given_field<Us>(record) |= pawn_sources<Us>(king_square_of<colour_traits<Us>::them>(p)) & pawns;
}

template <Color Us>
void check_lines(board_state& b) {
    using T = colour_traits<Us>;
    const position_record& p = b.position;
    const bitboard* board = p.bitboard;
    const int king = king_square_of<T::them>(p);
    const bitboard diagonal_sliders = board[T::bishop_light] | board[T::bishop_dark] | board[T::queen];
    const bitboard straight_sliders = board[T::rook] | board[T::queen];
    for (bitboard set = checks_given_field<Us>(*b.current) & (diagonal_sliders | straight_sliders); set;) {
        const int s = pop_lowest(set);
        const bitboard between = (diagonal[s] & square_fixed[king]) ? attack_bishop(p, s) & attack_bishop(p, king)
                                                                    : attack_rook(p, s) & attack_rook(p, king);
        // A slider next to the king leaves the set empty. Otherwise the lowest square number is
        // taken, whichever end the slider is on: rook e1 against king e8 writes 4 at e2 (12), rook
        // e8 against king e1 writes 60 there.
        if (between) xray_list<Us>(b)[std::countr_zero(between)] = static_cast<uint8_t>(s);
    }
}

// The men of Us that attack the enemy king: its own attackers read from the king's square, the same set as
// piece_attacks and pawn_attacks record (attacks between two squares go both ways).
template <Color Us>
bitboard checkers(const position_record& p) {
    using T = colour_traits<Us>;
    const bitboard* board = p.bitboard;
    const int king = king_square_of<T::them>(p);
    return (attack_knight[king] & board[T::knight]) | (pawn_sources<Us>(king) & board[T::pawn]) |
           (attack_king[king] & board[T::king]) |
           (attack_bishop(p, king) & (board[T::bishop_light] | board[T::bishop_dark] | board[T::queen])) |
           (attack_rook(p, king) & (board[T::rook] | board[T::queen]));
}

}  // namespace

// Assigns both sets outright, so their old contents do not matter. The attack maps and x-ray sets
// are left as they were, and mobility must still run before they are read.
void check_sets(board_state& b) {
    checks_given_field<White>(*b.current) = checkers<White>(b.position);
    checks_given_field<Black>(*b.current) = checkers<Black>(b.position);
}

void mobility_check_lines(board_state& b) {
    check_lines<White>(b);
    check_lines<Black>(b);
}

bitboard mobility(board_state& b) {
    dynamic_record& record = *b.current;
    const position_record& p = b.position;
    const int white_king = p.white_king_square, black_king = p.black_king_square;
    // The kings come first because these lines assign, while the calls below only add bits to the
    // same fields.
    record.white_attack = attack_king[white_king];
    // Kings side by side count as checking each other, so a king's step next to the other king
    // shows in the check sets too.
    record.black_in_check = (record.white_attack & square_fixed[black_king]) ? square_fixed[white_king] : 0;
    record.white_xray = record.black_xray = 0;
    record.black_attack = attack_king[black_king];
    record.white_in_check = (record.black_attack & square_fixed[white_king]) ? square_fixed[black_king] : 0;
    piece_attacks<White>(b, record);
    piece_attacks<Black>(b, record);
    pawn_attacks<White>(p, record);
    pawn_attacks<Black>(p, record);
    return record.white_in_check;
}

}  // namespace velkoro
