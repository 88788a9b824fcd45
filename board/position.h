// The position record, the per-ply records and the repetition stack.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "eval/accumulator.h"

namespace velkoro {

// Castling rights by index: White short, White long, Black short, Black long; a right's bit in
// dynamic_record::castle is 1 << index.
constexpr int castling_short = 0;
constexpr int castling_long = 1;
constexpr int castling_index(Color colour, int side) { return 2 * colour + side; }

struct position_record {
    uint8_t board[64];               // piece code on each square
    velkoro::bitboard bitboard[16];  // by piece code; [0] all White, [8] all Black
    velkoro::bitboard occupied;      // all pieces
    velkoro::bitboard occupied_left90;
    velkoro::bitboard occupied_left45;
    velkoro::bitboard occupied_straight45;
    uint8_t white_to_move;
    uint8_t white_king_square;
    uint8_t black_king_square;
    // Castling geometry by right index, derived by the set-up from the board and the castling field and constant
    // through a game; the standard squares unless UCI_Chess960 is on.
    uint8_t castling_rook[4];             // the rook's start square
    uint8_t castling_keep[64];            // rights that survive a move from or to each square
    velkoro::bitboard castling_empty[4];  // must be empty: the king's and the rook's paths, both excluded
    velkoro::bitboard castling_safe[4];   // no enemy attack: the squares the king crosses and lands on
};

struct dynamic_record {
    uint64_t key;
    uint64_t pawn_key;
    uint32_t material;          // material signature; bit 31 = outside the material table
    packed_score static_score;  // piece-square sum, White's point of view
    uint8_t castle;             // 1 White short, 2 White long, 4 Black short, 8 Black long
    uint8_t reversible;         // half-moves since the last capture, pawn move or castling
    uint8_t en_passant;         // square passed over by a double step, 0 = none
    uint8_t captured;           // piece taken by the move that made this record
    velkoro::bitboard white_attack;
    velkoro::bitboard black_attack;
    velkoro::bitboard white_xray;
    velkoro::bitboard black_xray;
    int32_t valuation_score;   // side to move's point of view
    int32_t positional_score;  // White's point of view
    uint16_t move;             // move that produced this record, 0 for a null move
    uint8_t lazy_count;
    uint8_t saved_flags;
    uint8_t material_flags;
    velkoro::bitboard white_in_check;  // Black pieces attacking the White king
    velkoro::bitboard black_in_check;  // White pieces attacking the Black king
    // The network's sums for this record's position: make derives them from the record before, so a copy of
    // the records carries them along. Kept while the network is in use; stale, and never read, otherwise.
    network_accumulator accumulator;
};

constexpr int dynamic_capacity = 1024;
constexpr int stack_capacity = 1024;

// One position per search thread: each thread searches its own copy, from the records of its own root.
extern thread_local constinit position_record POSITION;
extern thread_local constinit dynamic_record dynamic_initial[dynamic_capacity];
extern thread_local constinit dynamic_record* DYNAMIC;  // set by a new game or a thread's copy of the root
extern thread_local constinit uint64_t STACK[stack_capacity];
extern thread_local constinit int32_t stack_height;

}  // namespace velkoro
