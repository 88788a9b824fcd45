// Check evasions: king steps, captures of a single checker, interpositions and en passant of a checking pawn.
#include "board/geometry.h"
#include "board/position.h"
#include "movegen/bits.h"
#include "movegen/generators.h"

namespace velkoro {

using namespace movegen_bits;

namespace {

// The four promotions of one pawn move, queen first; only the queen carries a key.
inline move_entry* promotions(move_entry* list, int from, int to, uint32_t queen_key) {
    *list++ = queen_key | make_move(from, to, special_promote_queen);
    *list++ = make_move(from, to, special_promote_knight);
    *list++ = make_move(from, to, special_promote_rook);
    *list++ = make_move(from, to, special_promote_bishop);
    return list;
}

}  // namespace

// The king's own steps come first, then captures of the checker, blocks and piece moves, with a
// zero word closing the list at the returned address. At least one checker must exist: with an
// empty checker set std::countr_zero gives 64, which is no square to index with. Pins are not
// looked at, so a listed move may still expose the king.
template <Color Us>
move_entry* evasion_moves(const board_state& b, move_entry* list, bitboard targets) {
    using T = colour_traits<Us>;
    using P = pawn_steps<Us>;
    using E = colour_traits<T::them>;
    const position_record& pos = b.position;
    const dynamic_record* const here = b.current;
    const int king = Us == White ? pos.white_king_square : pos.black_king_square;
    const bitboard checkers = Us == White ? here->white_in_check : here->black_in_check;
    const bitboard their_attack = Us == White ? here->black_attack : here->white_attack;
    const int first = std::countr_zero(checkers);

    // A pawn checker attacks nothing behind the king, so every neighbour stays a candidate.
    auto king_squares = [&](int checker) {
        return pos.board[checker] == E::pawn ? attack_king[king] : EVASION[king][checker];
    };
    bitboard king_targets = king_squares(first) & ~their_attack & ~pos.bitboard[T::own] & targets;
    // Clearing the lowest bit leaves something only when a second man gives check.
    const bool double_check = (checkers & (checkers - 1)) != 0;
    // The king has to leave the reach of both checkers, so the two candidate sets are intersected.
    if (double_check) king_targets &= king_squares(std::countr_zero(checkers & (checkers - 1)));
    while (king_targets) {
        int to = pop_lowest(king_targets);
        *list++ = capture_value[T::king][pos.board[to]] | make_move(king, to);
    }
    // One move can neither take nor block two checkers, so the king steps are the whole list.
    if (double_check) {
        *list = 0;
        return list;
    }

    // The mask covers the checker's own square as well as those between it and the king, so
    // captures and blocks both draw on it. When targets excludes all of them, only king steps
    // remain.
    const bitboard blocking = targets & INTERPOSITION[king][first];
    if (!blocking) {
        *list = 0;
        return list;
    }
    const bitboard pawns = pos.bitboard[T::pawn];
    const uint32_t* pawn_keys = capture_value[T::pawn];

    // Pawn captures of the checker, from the a-side origin first.
    const bitboard victims = blocking & pos.bitboard[E::own];
    // Origins are recovered by undoing the step: for White, a capture landing on f5 (37) with step
    // 9 came from e4 (28).
    auto pawn_captures = [&](bitboard destinations, int step) {
        while (destinations) {
            int to = pop_lowest(destinations);
            uint32_t key = pawn_keys[pos.board[to]];
            // A capture that promotes to a queen is raised above the plain capture of the same
            // victim; the other three promotions carry no key.
            if (bit(to) & P::last_rank)
                list = promotions(list, to - step, to, key + 0x20000000);
            else
                *list++ = key | make_move(to - step, to);
        }
    };
    // The edge file is masked off before the shift, otherwise a White pawn on h4 (31) would land
    // on a6 (40).
    pawn_captures(shift<P::h_side>(pawns & ~file_h) & victims, P::h_side);
    pawn_captures(shift<P::a_side>(pawns & ~file_a) & victims, P::a_side);

    // En passant only when the pawn that just stepped twice is the checker.
    if (int e = here->en_passant; e && (blocking & bit(e - P::push))) {
        const uint32_t key = capture_value[T::pawn][E::pawn];
        // Without the file test, a6 (40) minus 9 would name h4 (31), a pawn that cannot capture
        // there.
        if (file_of(e) != 0 && pos.board[e - P::h_side] == T::pawn)
            *list++ = key | make_move(e - P::h_side, e, special_en_passant);
        if (file_of(e) != 7 && pos.board[e - P::a_side] == T::pawn)
            *list++ = key | make_move(e - P::a_side, e, special_en_passant);
    }

    const bitboard empty_blocks = blocking & ~pos.occupied;
    const uint32_t step_key = pawn_keys[empty_square];
    // Shifting the blocking squares back by one push and keeping our pawns yields the origins
    // directly.
    bitboard stepping = shift<-P::push>(empty_blocks) & pawns;
    while (stepping) {
        int from = pop_lowest(stepping);
        if (bit(from) & P::seventh)
            list = promotions(list, from, from + P::push, step_key);
        else
            *list++ = step_key | make_move(from, from + P::push);
    }
    // Both the landing square and the one passed over must be empty: a pawn on e2 (12) needs e4
    // (28) among the blocks and e3 (20) free.
    bitboard doubles = shift<-2 * P::push>(empty_blocks) & shift<-P::push>(~pos.occupied) & pawns & P::second;
    while (doubles) {
        int from = pop_lowest(doubles);
        *list++ = step_key | make_move(from, from + 2 * P::push);
    }

    // The same mask serves captures and blocks for the pieces, and bishops of both square colours
    // share one row of keys.
    list = piece_moves(pos, list, pos.bitboard[T::knight], blocking, capture_value[T::knight],
                       [](int from) { return attack_knight[from]; });
    list = piece_moves(pos, list, pos.bitboard[T::bishop_light] | pos.bitboard[T::bishop_dark], blocking,
                       capture_value[T::bishop_light], [&pos](int from) { return attack_bishop(pos, from); });
    list = piece_moves(pos, list, pos.bitboard[T::rook], blocking, capture_value[T::rook],
                       [&pos](int from) { return attack_rook(pos, from); });
    list = piece_moves(pos, list, pos.bitboard[T::queen], blocking, capture_value[T::queen],
                       [&pos](int from) { return attack_queen(pos, from); });
    *list = 0;
    return list;
}

template move_entry* evasion_moves<White>(const board_state&, move_entry*, bitboard);
template move_entry* evasion_moves<Black>(const board_state&, move_entry*, bitboard);

}  // namespace velkoro
