// Making and taking back a move: incremental update of the position, the per-ply record and the key stack.
#pragma once

#include <array>
#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "board/zobrist.h"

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

// The rook's squares of a castling move by the king's destination (g- or c-file).
template <Color Us>
inline void castling_rook(const position_record& p, int king_to, int& rook_from, int& rook_to) {
    const bool short_side = file_of(king_to) == 6;
    rook_from = p.castling_rook[castling_index(Us, short_side ? castling_short : castling_long)];
    rook_to = king_to + (short_side ? -1 : 1);
}

// The key do_move will give the position after a pseudo-legal move of Us, without making it: a search asks for
// the made position's table line with it while it still decides whether to make the move at all.
template <Color Us>
inline uint64_t key_after(const board_state& b, uint16_t move) {
    using T = colour_traits<Us>;
    constexpr int their_pawn = colour_traits<T::them>::pawn;
    const position_record& p = b.position;
    const dynamic_record* const r = b.current;
    const int from = move_from(move), to = move_to(move), special = move_special_of(move);
    uint64_t key =
        r->key ^ zobrist_move_white ^ zobrist_oo[r->castle ^ (r->castle & p.castling_keep[from] & p.castling_keep[to])];
    if (r->en_passant) key ^= zobrist_ep[r->en_passant & 7];
    if (special == special_castling) [[unlikely]] {
        int rook_from, rook_to;
        castling_rook<Us>(p, to, rook_from, rook_to);
        return key ^ ZOBRIST[T::king][from] ^ ZOBRIST[T::king][to] ^ ZOBRIST[T::rook][rook_from] ^
               ZOBRIST[T::rook][rook_to];
    }
    const int piece = p.board[from];
    key ^= ZOBRIST[piece][from];
    if (const int taken = p.board[to]) key ^= ZOBRIST[taken][to];
    if (piece != T::pawn) return key ^ ZOBRIST[piece][to];
    if (special == special_en_passant) return key ^ ZOBRIST[piece][to] ^ ZOBRIST[their_pawn][to ^ 8];
    if (move_is_promotion(move)) {
        int promoted = (Us == White ? promotion_white : promotion_black)[special];
        if (promoted == T::bishop_light && ((dark_squares >> to) & 1)) promoted = T::bishop_dark;
        return key ^ ZOBRIST[promoted][to];
    }
    key ^= ZOBRIST[piece][to];
    const auto& beside = Us == White ? en_passant_white : en_passant_black;
    if (to - from == 2 * T::forward && (beside[to & 7] & p.bitboard[their_pawn])) key ^= zobrist_ep[to & 7];
    return key;
}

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
