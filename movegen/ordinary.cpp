// Quiet move generation: castling, pawn steps, moves to empty squares and under-promotions.
#include "board/geometry.h"
#include "board/position.h"
#include "movegen/bits.h"
#include "movegen/generators.h"

namespace velkoro {

using namespace movegen_bits;

// Value-initialised, so each entry is 0, not the history_initial that clear() writes. Words built
// from it have key 0 and keep only their move code and flag.
const movegen_state unordered_history{};

void movegen_state::clear() {
    for (auto& row : history_value)
        for (uint16_t& entry : row) entry = history_initial;
}

namespace {

// The key comes from the moving piece and its destination alone, so two knights of one colour
// bound for the same square get equal keys. The entry is widened to move_entry before the shift
// because a value such as 0xff00 moved up 16 bits would not fit a signed int. With entry 0x0800
// and a check, the word is 0x08008000 plus the move code.
inline move_entry history_word(const movegen_state& m, int piece, int from, int to, int special, bool checks) {
    return static_cast<move_entry>(m.history_value[piece][to]) << 16 | (checks ? move_flag : 0) |
           make_move(from, to, special);
}

// Appends the moves to empty squares of one kind, flagged when the destination is in `checking`.
template <typename Reach>
move_entry* piece_quiets(const position_record& pos, const movegen_state& m, move_entry* list, bitboard pieces,
                         bitboard empty, bitboard checking, Reach reach) {
    while (pieces) {
        int from = pop_lowest(pieces);
        // Read per square, so light and dark bishops passed in one set still use their own history
        // rows.
        int piece = pos.board[from];
        bitboard destinations = reach(from) & empty;
        while (destinations) {
            int to = pop_lowest(destinations);
            *list++ = history_word(m, piece, from, to, special_ordinary, (checking >> to) & 1);
        }
    }
    // No terminator is written here; the next batch continues at this address and the caller
    // closes the list.
    return list;
}

}  // namespace

// Needs the current record's attack maps to match the board, since castling and king steps rely on
// them. Pins are not examined, so a move may still expose the own king and callers must test
// legality.
template <Color Us>
move_entry* ordinary_moves(const board_state& b, const movegen_state& m, move_entry* list) {
    using T = colour_traits<Us>;
    using P = pawn_steps<Us>;
    constexpr Color Them = T::them;
    using E = colour_traits<Them>;
    const position_record& pos = b.position;
    const dynamic_record* const here = b.current;
    const bitboard occupied = pos.occupied;
    const bitboard empty = ~occupied;
    const bitboard their_attack = Us == White ? here->black_attack : here->white_attack;
    const int their_king = Us == White ? pos.black_king_square : pos.white_king_square;
    const bitboard* pawn_checks = Us == White ? attack_pawn_white : attack_pawn_black;

    // Squares from which each kind would attack the enemy king.
    const bitboard rook_checks = (pos.bitboard[T::queen] | pos.bitboard[T::rook]) ? attack_rook(pos, their_king) : 0;
    // Looking outward from their king gives the squares a slider would check from. The mover still
    // stands on its origin in this lookup, and checks uncovered by its departure are not flagged.
    const bitboard bishop_checks =
        (pos.bitboard[T::queen] | pos.bitboard[T::bishop_light] | pos.bitboard[T::bishop_dark])
            ? attack_bishop(pos, their_king)
            : 0;
    // The table is read from the target's side: its entry for a square holds the origins from
    // which our pawns attack it, as in see.
    const bitboard pawn_check_squares = pawn_checks[their_king];
    const bitboard knight_checks = attack_knight[their_king];

    // Castling, short then long: the king onto the g- or c-file, the paths of king and rook empty, no square the
    // king crosses or lands on attacked (its own is not: this generator runs out of check).
    const int castle = here->castle;
    constexpr int short_index = castling_index(Us, castling_short), long_index = castling_index(Us, castling_long);
    if ((castle & (1 << short_index)) && !(occupied & pos.castling_empty[short_index]) &&
        !(their_attack & pos.castling_safe[short_index]))
        *list++ = history_word(m, T::king, Us == White ? pos.white_king_square : pos.black_king_square,
                               T::relative_square(6), special_castling, false);
    if ((castle & (1 << long_index)) && !(occupied & pos.castling_empty[long_index]) &&
        !(their_attack & pos.castling_safe[long_index]))
        *list++ = history_word(m, T::king, Us == White ? pos.white_king_square : pos.black_king_square,
                               T::relative_square(2), special_castling, false);

    const bitboard pawns = pos.bitboard[T::pawn];
    bitboard steps = shift<P::push>(pawns & P::stepping) & empty;
    while (steps) {
        int to = pop_lowest(steps);
        int from = to - P::push;
        // The single step already proved the middle square empty, so only the far one is tested. A
        // white pawn on e2 (12) has `to` 20 and may also reach 28.
        if ((bit(to) & P::third) && pos.board[to + P::push] == empty_square)
            *list++ = history_word(m, T::pawn, from, to + P::push, special_ordinary,
                                   (pawn_check_squares >> (to + P::push)) & 1);
        *list++ = history_word(m, T::pawn, from, to, special_ordinary, (pawn_check_squares >> to) & 1);
    }

    list = piece_quiets(pos, m, list, pos.bitboard[T::queen], empty, rook_checks | bishop_checks,
                        [&pos](int from) { return attack_queen(pos, from); });
    list = piece_quiets(pos, m, list, pos.bitboard[T::rook], empty, rook_checks,
                        [&pos](int from) { return attack_rook(pos, from); });
    list = piece_quiets(pos, m, list, pos.bitboard[T::bishop_light] | pos.bitboard[T::bishop_dark], empty,
                        bishop_checks, [&pos](int from) { return attack_bishop(pos, from); });
    // A king never gives direct check, hence the empty checking set.
    list = piece_quiets(pos, m, list, pos.bitboard[T::king], empty & ~their_attack, 0,
                        [](int from) { return attack_king[from]; });
    list = piece_quiets(pos, m, list, pos.bitboard[T::knight], empty, knight_checks,
                        [](int from) { return attack_knight[from]; });

    // Under-promotions; a knight promotion that checks is in the capture list.
    const bitboard their_pieces = pos.bitboard[E::own];
    const bitboard knight_promotion_checks = knight_checks;
    bitboard promoting = pawns & P::seventh;
    while (promoting) {
        int from = pop_lowest(promoting);
        auto promote_to = [&](int to) {
            // Emitting the checking knight promotion here too would offer the same move twice when
            // both lists are joined.
            if (!((knight_promotion_checks >> to) & 1))
                *list++ = history_word(m, T::pawn, from, to, special_promote_knight, false);
            *list++ = history_word(m, T::pawn, from, to, special_promote_rook, false);
            *list++ = history_word(m, T::pawn, from, to, special_promote_bishop, false);
        };
        if (pos.board[from + P::push] == empty_square) promote_to(from + P::push);
        // The file tests stop a capture wrapping round the board edge: from a7 (48), seven squares
        // on is h7 (55), not a neighbour.
        if (file_of(from) != 0 && (their_pieces & bit(from + P::a_side))) promote_to(from + P::a_side);
        if (file_of(from) != 7 && (their_pieces & bit(from + P::h_side))) promote_to(from + P::h_side);
    }
    *list = 0;
    // Points at the terminator, not past it, so another generator can append by overwriting it, as
    // all_moves does with the capture list.
    return list;
}

// The template body is visible only here, so these two instantiations are what the other users
// link against.
template move_entry* ordinary_moves<White>(const board_state&, const movegen_state&, move_entry*);
template move_entry* ordinary_moves<Black>(const board_state&, const movegen_state&, move_entry*);

}  // namespace velkoro
