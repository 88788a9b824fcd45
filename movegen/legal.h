// The legality test of a pseudo-legal move, and whether the side to move has any legal move.
#pragma once

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/make.h"
#include "board/position.h"
#include "movegen/generators.h"

namespace velkoro {

// The legality test for every caller outside the search's nodes (which read the check sets their evaluation
// leaves). Makes the pseudo-legal move of Us, the side to move, and fills the new record's attack maps; when the
// move leaves the own king attacked it is taken back and the answer is false. No search node is counted.
template <Color Us>
bool make_legal(board_state& b, uint16_t move) {
    do_move_uncounted<Us>(b, move);
    mobility(b);
    if (checks_taken<Us>(*b.current) == 0) return true;
    cancel_move<Us>(b, move);
    return false;
}

// The same test without keeping the move: the position, the node counters and the next record (the search's
// channel for a best move) are as they were.
template <Color Us>
bool legal(board_state& b, uint16_t move) {
    const dynamic_record next = b.current[1];
    do_move_uncounted<Us>(b, move);
    const bool safe = !king_attacked<Us>(b.position);
    cancel_move<Us>(b, move);
    b.current[1] = next;
    return safe;
}

// Out of check: a move that is legal by the look of the board alone. A king step to a square no enemy man
// attacks, or any move of a man that stands on no enemy slider's line to our king (so is pinned by none).
template <Color Us>
bool plainly_movable(const board_state& board) {
    using T = colour_traits<Us>;
    const position_record& pos = board.position;
    const dynamic_record* const here = board.current;
    const bitboard* b = pos.bitboard;
    const bitboard own = b[T::own];
    const int k = Us == White ? pos.white_king_square : pos.black_king_square;
    const bitboard their_attack = Us == White ? here->black_attack : here->white_attack;
    if (attack_king[k] & ~own & ~their_attack) return true;

    const bitboard free = own & ~(Us == White ? here->black_xray : here->white_xray);
    const bitboard pawns = b[T::pawn] & free;
    const bitboard steps = Us == White ? pawns << 8 : pawns >> 8;
    const bitboard west = pawns & ~file_a, east = pawns & ~file_h;
    const bitboard takes = Us == White ? (west << 7 | east << 9) : (west >> 9 | east >> 7);
    if ((steps & ~pos.occupied) || (takes & b[T::enemy])) return true;
    for (bitboard m = b[T::knight] & free; m;)
        if (attack_knight[pop_lowest(m)] & ~own) return true;
    for (bitboard m = (b[T::bishop_light] | b[T::bishop_dark] | b[T::queen]) & free; m;)
        if (attack_bishop(pos, pop_lowest(m)) & ~own) return true;
    for (bitboard m = (b[T::rook] | b[T::queen]) & free; m;)
        if (attack_rook(pos, pop_lowest(m)) & ~own) return true;
    return false;
}

// The pseudo-legal moves of Us, the side to move, in generation order: evasions in check, else captures then
// quiet moves.
template <Color Us>
move_entry* all_moves(const board_state& b, move_entry* list, bool in_check) {
    if (in_check) return evasion_moves<Us>(b, list, ~bitboard{0});
    return ordinary_moves<Us>(b, unordered_history,
                              capture_moves<Us>(b, list, b.position.bitboard[colour_traits<Us>::enemy]));
}

// The side to move, Us, has a legal move. The attack maps of the current record must be those of this board.
// Out of check the look of the board nearly always settles it; otherwise the moves are generated and tried
// until one keeps the king safe. The tries leave no trace: they are no search nodes, and the next record (the
// search's channel for a best move) is as it was.
template <Color Us>
bool any_legal_move(board_state& b, bool in_check) {
    if (!in_check && plainly_movable<Us>(b)) return true;

    move_entry list[move_list_any_size];
    all_moves<Us>(b, list, in_check);
    for (const move_entry* p = list; *p; ++p)
        if (legal<Us>(b, static_cast<uint16_t>(*p & move_code_mask))) return true;
    return false;
}

// The legal moves of the side to move, Us, into `out` (room for move_list_any_size); returns their count.
template <Color Us>
int legal_move_list(board_state& b, uint16_t* out) {
    move_entry list[move_list_any_size];
    all_moves<Us>(b, list, king_attacked<Us>(b.position));
    int count = 0;
    for (const move_entry* p = list; *p; ++p) {
        const auto move = static_cast<uint16_t>(*p & move_code_mask);
        if (legal<Us>(b, move)) out[count++] = move;
    }
    return count;
}

}  // namespace velkoro
