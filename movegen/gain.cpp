// Positional-gain moves over empty destinations, filtered by the remembered gain and sorted in place.
#include "movegen/gain.h"

#include <bit>

#include "board/geometry.h"
#include "board/position.h"

namespace velkoro {

namespace {

// The entry fills the high half of the word and the move the low half, so comparing whole words
// ranks non-negative entries first and breaks ties by move code. Entry 5 gives 0x0005 above the
// move. The cast to 16 bits keeps a negative entry's sign from spreading further.
inline move_entry* offer(const positional_gain_table& gains, move_entry* list, int piece, int from, int to,
                         int threshold) {
    const uint16_t move = make_move(from, to);
    const int entry = gains.slot(piece, move);
    if (entry >= threshold) *list++ = move | static_cast<uint32_t>(static_cast<uint16_t>(entry)) << 16;
    return list;
}

template <typename Attacks>
inline move_entry* offer_pieces(const position_record& pos, const positional_gain_table& gains, move_entry* list,
                                int piece, bitboard empty, int threshold, Attacks attacks) {
    // Masking with the empty squares drops captures as well as our own men.
    for (bitboard p = pos.bitboard[piece]; p; p &= p - 1) {
        const int from = std::countr_zero(p);
        for (bitboard t = attacks(from) & empty; t; t &= t - 1)
            list = offer(gains, list, piece, from, std::countr_zero(t), threshold);
    }
    return list;
}

// Insertion from the back: each word moves right past every larger word, leaving the list in descending order.
void sort_descending(move_entry* list, int count) {
    // Everything after i is already in order when its word is placed. From 3, 9, 5 the 9 stays
    // ahead of 5, then 3 moves past both, giving 9, 5, 3. Lists of no or one word skip the loop.
    for (int i = count - 2; i >= 0; --i) {
        const move_entry w = list[i];
        int j = i;
        for (; j + 1 < count && list[j + 1] > w; ++j) list[j] = list[j + 1];
        list[j] = w;
    }
}

}  // namespace

// Captures, promotions and castling are not produced; a move is listed only if its remembered
// entry reaches threshold. The words are gathered in generation order and sorted once at the end.
template <Color Us>
move_entry* gain(const board_state& b, const positional_gain_table& gains, move_entry* list, int threshold) {
    using T = colour_traits<Us>;
    constexpr int up = T::forward;
    const position_record& pos = b.position;
    move_entry* const first = list;
    const bitboard empty = ~pos.occupied;

    // Pawn steps from the second to the sixth rank (seventh to third for Black), the double step before the single one.
    const bitboard movable = pos.bitboard[T::pawn] & (Us == White ? 0x0000ffffffffff00ULL : 0x00ffffffffff0000ULL);
    const bitboard steps = (Us == White ? movable << 8 : movable >> 8) & empty;
    for (bitboard t = steps; t; t &= t - 1) {
        const int to = std::countr_zero(t);
        // A pawn arriving on its third rank started on the second, so it may go one further if
        // that square is empty too: for White, e3 (20) leads to e2 (12) moving to e4 (28).
        if (rank_of(to) == T::relative_rank(2) && (empty >> (to + up) & 1))
            list = offer(gains, list, T::pawn, to - up, to + up, threshold);
        list = offer(gains, list, T::pawn, to - up, to, threshold);
    }

    list = offer_pieces(pos, gains, list, T::knight, empty, threshold, [](int s) { return attack_knight[s]; });
    // The two bishop codes go through separately because the piece code selects the table entry.
    list = offer_pieces(pos, gains, list, T::bishop_light, empty, threshold,
                        [&pos](int s) { return attack_bishop(pos, s); });
    list = offer_pieces(pos, gains, list, T::bishop_dark, empty, threshold,
                        [&pos](int s) { return attack_bishop(pos, s); });
    list = offer_pieces(pos, gains, list, T::rook, empty, threshold, [&pos](int s) { return attack_rook(pos, s); });
    list = offer_pieces(pos, gains, list, T::queen, empty, threshold, [&pos](int s) { return attack_queen(pos, s); });

    const bitboard their_attack = Us == White ? b.current->black_attack : b.current->white_attack;
    const int king = Us == White ? pos.white_king_square : pos.black_king_square;
    // Attacked squares are removed here, as the king may not step into check.
    for (bitboard t = attack_king[king] & empty & ~their_attack; t; t &= t - 1)
        list = offer(gains, list, T::king, king, std::countr_zero(t), threshold);

    *list = 0;
    // The count stops short of the zero word, which therefore stays last.
    sort_descending(first, static_cast<int>(list - first));
    return list;
}

template move_entry* gain<White>(const board_state&, const positional_gain_table&, move_entry*, int);
template move_entry* gain<Black>(const board_state&, const positional_gain_table&, move_entry*, int);

}  // namespace velkoro
