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
};

constexpr int dynamic_capacity = 1024;
constexpr int stack_capacity = 1024;

// What a search thread needs of another thread's board to search the same root: the position, its record, the
// network's sums of it and the keys of the game before it.
struct board_root {
    position_record position;
    dynamic_record record;
    network_accumulator accumulator;
    uint64_t stack[stack_capacity];
    int32_t stack_height;
};

// Everything one search thread changes on the board side, in one object: the position, its per-ply records, the
// repetition keys, make's node counters, the set-up's verdict, the attack producer's lists and the network's sums.
// Every board routine takes the one it works on. A helper takes the main thread's root with one call; a search
// leaves nothing here that a later one must remember to reset.
struct board_state {
    position_record position;                          // POSITION
    dynamic_record dynamic_initial[dynamic_capacity];  // the records of the game, then of the line searched
    dynamic_record* current;                           // DYNAMIC; set by a new game or by start_from
    uint64_t stack[stack_capacity];                    // STACK: the keys of the game and the line, for repetitions
    int32_t stack_height;                              // the index of the current position's key in STACK
    // Calls of do_white and do_black since the counters were last zeroed: the search's node count.
    uint64_t move_white_number;
    uint64_t move_black_number;
    // 1 once a set-up has completed on a position that can be searched; 0 while it runs, and after a set-up of a
    // position without exactly one king per side or with the side not to move in check.
    uint8_t border_legitimate;
    // For each square in white_xray (black_xray), the square of the White (Black) slider behind it. Only
    // entries at squares currently in the x-ray set mean anything.
    uint8_t xray_white_list[64];
    uint8_t xray_black_list[64];
    // The squares attacked by the knight, bishop, rook or queen standing on each square, as the last call of
    // mobility found them; only entries at squares of such pieces mean anything. The evaluation scores them.
    bitboard piece_reach[64];
    // The network's sums of each record's position, by the record's index: make notes what its move changed, and
    // an evaluation derives the sums from the nearest record before that has them. They stay apart from the
    // records, which are read at every node and so are kept small and together. Kept while the network is in
    // use; stale, and never read, otherwise. Sums made late change nothing the board says, hence mutable.
    mutable network_accumulator accumulators[dynamic_capacity];
    // The last sums of each king view, for a king's move into another view.
    mutable accumulator_cache network_cache;

    int index_of(const dynamic_record* record) const { return static_cast<int>(record - dynamic_initial); }
    // The current record's sums as they stand (network_sums brings them up to date).
    network_accumulator& accumulator_here() { return accumulators[index_of(current)]; }
    const network_accumulator& accumulator_here() const { return accumulators[index_of(current)]; }
    // Record `to` becomes a copy of the current record `from`, with the network's sums made.
    void record_copy(int from, int to);

    // The current position as a root for other threads.
    board_root root() const;
    // Takes a root: its record becomes record 1 after a blank one, with blank records after it.
    void start_from(const board_root& root);
};

}  // namespace velkoro
