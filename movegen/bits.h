// Bitboard helpers and per-colour pawn geometry shared by the generators of this folder.
#pragma once

#include <bit>

#include "board/position.h"
#include "board/types.h"
#include "movegen/generators.h"

namespace velkoro::movegen_bits {

constexpr bitboard rank_1 = 0xffULL;
constexpr bitboard rank_bb(int rank) { return rank_1 << (8 * rank); }

inline bitboard bit(int square) { return bitboard{1} << square; }

// A shift by a signed number of squares.
template <int Step>
constexpr bitboard shift(bitboard set) {
    if constexpr (Step > 0)
        return set << Step;
    else
        return set >> -Step;
}

// Appends the moves of one piece kind: every piece in `pieces` to every square of `reach(from) & destinations`,
// each keyed by what stands on its destination.
template <typename Reach>
inline move_entry* piece_moves(const position_record& p, move_entry* list, bitboard pieces, bitboard destinations,
                               const uint32_t* keys, Reach reach) {
    while (pieces) {
        const int from = pop_lowest(pieces);
        bitboard reached = reach(from) & destinations;
        while (reached) {
            const int to = pop_lowest(reached);
            *list++ = keys[p.board[to]] | make_move(from, to);
        }
    }
    return list;
}

// Pawn steps as squares: forward, the capture toward the a-file and the one toward the h-file.
template <Color Us>
struct pawn_steps {
    static constexpr int push = Us == White ? 8 : -8;
    static constexpr int a_side = Us == White ? 7 : -9;
    static constexpr int h_side = Us == White ? 9 : -7;
    static constexpr bitboard last_rank = rank_bb(Us == White ? 7 : 0);
    static constexpr bitboard seventh = rank_bb(Us == White ? 6 : 1);
    static constexpr bitboard second = rank_bb(Us == White ? 1 : 6);
    static constexpr bitboard third = rank_bb(Us == White ? 2 : 5);  // single-step squares that may go on
    // Pawns that step without promoting: ranks 2 to 6 from the mover's side.
    static constexpr bitboard stepping = ~(seventh | last_rank | rank_bb(Us == White ? 0 : 7));
};

}  // namespace velkoro::movegen_bits
