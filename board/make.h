// Making and taking back a move: incremental update of the position, the per-ply record and the key stack.
#pragma once

#include <array>
#include <cstdint>

#include "board/position.h"
#include "board/types.h"

namespace velkoro {

// Promoted piece by the move's special value (4 knight .. 7 queen); a bishop is the light one until placed.
inline constexpr uint8_t promotion_white[8] = {0, 0, 0, 0, white_knight, white_bishop_light, white_rook, white_queen};
inline constexpr uint8_t promotion_black[8] = {0, 0, 0, 0, black_knight, black_bishop_light, black_rook, black_queen};

namespace make_detail {
constexpr std::array<bitboard, 8> beside(int rank) {
    std::array<bitboard, 8> squares{};
    for (int f = 0; f < 8; ++f) {
        if (f > 0) squares[f] |= 1ULL << make_square(f - 1, rank);
        if (f < 7) squares[f] |= 1ULL << make_square(f + 1, rank);
    }
    return squares;
}
}  // namespace make_detail

// Squares beside a double-stepped pawn's destination, by file, from which an enemy pawn could take it.
inline constexpr std::array<bitboard, 8> en_passant_white = make_detail::beside(3);
inline constexpr std::array<bitboard, 8> en_passant_black = make_detail::beside(4);

// The move must be pseudo-legal for Us, the side to move. Whether it leaves the own king attacked is the
// caller's test (through the attack maps of the new position).
template <Color Us>
void do_move(board_state& b, uint16_t move);
// Takes back a move of Us; called with the other side to move.
template <Color Us>
void cancel_move(board_state& b, uint16_t move);

extern template void do_move<White>(board_state&, uint16_t);
extern template void do_move<Black>(board_state&, uint16_t);
extern template void cancel_move<White>(board_state&, uint16_t);
extern template void cancel_move<Black>(board_state&, uint16_t);

// A make that is no search node (a legality try, a walk along a line, a move of the game): the node counters
// stay as they were.
template <Color Us>
inline void do_move_uncounted(board_state& b, uint16_t move) {
    uint64_t& counter = Us == White ? b.move_white_number : b.move_black_number;
    const uint64_t counted = counter;
    do_move<Us>(b, move);
    counter = counted;
}

inline void do_white(board_state& b, uint16_t move) { do_move<White>(b, move); }
inline void do_black(board_state& b, uint16_t move) { do_move<Black>(b, move); }
inline void cancel_white(board_state& b, uint16_t move) { cancel_move<White>(b, move); }
inline void cancel_black(board_state& b, uint16_t move) { cancel_move<Black>(b, move); }

}  // namespace velkoro
