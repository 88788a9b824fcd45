// Position set-up: everything derived from the board, the side to move and the per-ply state of entry 0.
#pragma once

#include <cstdint>

namespace velkoro {

// 1 once a set-up has completed on a position that can be searched; 0 while it runs, and after a set-up of a
// position without exactly one king per side or with the side not to move in check.
extern thread_local constinit uint8_t border_legitimate;

// Derives bitboards, occupancies, king squares, keys, material, piece-square sum and attack maps from
// POSITION.board, POSITION.white_to_move and the castle / en_passant / reversible fields of *DYNAMIC.
// Prints a line for every implausibility found; castling rights the placement contradicts are dropped.
void bitboard_initialization();

// Prints "error positional: <message>" as its own line.
void ERROR_pos(const char* message);

}  // namespace velkoro
