// Attack maps, check sets and x-ray lists of the position, without any score.
#include "board/attacks.h"

namespace velkoro {

namespace {

// Knights, bishops, rooks and queens of one side, against the enemy king.
template <Color Us>
void piece_attacks(dynamic_record& record) {
    using T = colour_traits<Us>;
    // The three fields are only ORed into below, so the caller must have seeded them. mobility()
    // puts the king's own attacks and king contact there and clears the x-ray sets.
    const int king = king_square_of<T::them>();
    const bitboard king_bit = square_fixed[king];
    bitboard& attack = attack_field<Us>(record);
    bitboard& checkers = checks_given_field<Us>(record);
    bitboard& xray = xray_field<Us>(record);
    uint8_t* list = xray_list<Us>();
    const bitboard* board = POSITION.bitboard;

    // A slider that sees the king's line without reaching it: the one piece in between, if only one.
    auto pinned = [&](bitboard reach, bitboard from_king, int from) {
        // Each reach stops at its first blocker and includes it, so on the shared line the two can
        // meet on one square at most. Rook a1, king e1 and a lone piece on c1 meet on c1; with
        // pieces on b1 and d1 the reaches end apart and the result is empty.
        bitboard between = reach & from_king;
        xray |= between;
        // The guard is needed because countr_zero of an empty set gives 64, which is no square.
        // List entries are not cleared, so an entry counts for this position only while its square
        // is in the x-ray set.
        if (between) list[std::countr_zero(between)] = static_cast<uint8_t>(from);
    };

    for (bitboard b = board[T::knight]; b;) {
        const int s = pop_lowest(b);
        const bitboard reach = attack_knight[s];
        BOARD.piece_reach[s] = reach;
        attack |= reach;
        // A knight jumps over pieces, so it can give check but has no x-ray.
        if (reach & king_bit) checkers |= square_fixed[s];
    }
    for (bitboard b = board[T::bishop_light] | board[T::bishop_dark]; b;) {
        const int s = pop_lowest(b);
        const bitboard reach = attack_bishop(s);
        BOARD.piece_reach[s] = reach;
        attack |= reach;
        if (reach & king_bit)
            checkers |= square_fixed[s];
        else if (diagonal[s] & king_bit)
            pinned(reach, attack_bishop(king), s);
    }
    for (bitboard b = board[T::rook]; b;) {
        const int s = pop_lowest(b);
        const bitboard reach = attack_rook(s);
        BOARD.piece_reach[s] = reach;
        attack |= reach;
        if (reach & king_bit)
            checkers |= square_fixed[s];
        else if (perpendicular[s] & king_bit)
            pinned(reach, attack_rook(king), s);
    }
    for (bitboard b = board[T::queen]; b;) {
        const int s = pop_lowest(b);
        const bitboard diagonal_reach = attack_bishop(s), straight_reach = attack_rook(s);
        BOARD.piece_reach[s] = diagonal_reach | straight_reach;
        attack |= diagonal_reach | straight_reach;
        // Check is tested on both reaches first. Otherwise the king shares at most one line with
        // the queen, and only the reach along that line goes to pinned.
        if ((diagonal_reach | straight_reach) & king_bit)
            checkers |= square_fixed[s];
        else if (diagonal[s] & king_bit)
            pinned(diagonal_reach, attack_bishop(king), s);
        else if (perpendicular[s] & king_bit)
            pinned(straight_reach, attack_rook(king), s);
    }
}

template <Color Us>
void pawn_attacks(dynamic_record& record) {
    const bitboard pawns = POSITION.bitboard[colour_traits<Us>::pawn];
    attack_field<Us>(record) |= pawn_attack_set<Us>(pawns);
    // Looks back from the enemy king: with a Black king on e5, White pawns on d4 and f4 are the
    // ones kept.
    checks_given_field<Us>(record) |= pawn_sources<Us>(king_square_of<colour_traits<Us>::them>()) & pawns;
}

template <Color Us>
void check_lines() {
    using T = colour_traits<Us>;
    const bitboard* board = POSITION.bitboard;
    const int king = king_square_of<T::them>();
    const bitboard diagonal_sliders = board[T::bishop_light] | board[T::bishop_dark] | board[T::queen];
    const bitboard straight_sliders = board[T::rook] | board[T::queen];
    // Reads the checkers that mobility() stored, so it must run after it on the same position.
    for (bitboard set = checks_given_field<Us>(*DYNAMIC) & (diagonal_sliders | straight_sliders); set;) {
        const int s = pop_lowest(set);
        // With a check on the line, both reaches cover the empty squares between. Rook e1 against
        // king e8 gives e2 to e7, and the lowest bit, e2, receives the rook's square 4. A slider
        // next to the king gives an empty set and writes nothing.
        const bitboard between = (diagonal[s] & square_fixed[king]) ? attack_bishop(s) & attack_bishop(king)
                                                                    : attack_rook(s) & attack_rook(king);
        if (between) xray_list<Us>()[std::countr_zero(between)] = static_cast<uint8_t>(s);
    }
}

}  // namespace

void mobility_check_lines() {
    check_lines<White>();
    check_lines<Black>();
}

bitboard mobility() {
    dynamic_record& record = *DYNAMIC;
    const int white_king = POSITION.white_king_square, black_king = POSITION.black_king_square;
    // These assignments replace what the record held before, so they must come before the piece
    // and pawn passes, which only add bits.
    record.white_attack = attack_king[white_king];
    // Touching kings count as check, which is how a king move next to the other king shows up as
    // illegal.
    record.black_in_check = (record.white_attack & square_fixed[black_king]) ? square_fixed[white_king] : 0;
    record.white_xray = record.black_xray = 0;
    record.black_attack = attack_king[black_king];
    record.white_in_check = (record.black_attack & square_fixed[white_king]) ? square_fixed[black_king] : 0;
    piece_attacks<White>(record);
    piece_attacks<Black>(record);
    pawn_attacks<White>(record);
    pawn_attacks<Black>(record);
    return record.white_in_check;
}

}  // namespace velkoro
