// Position set-up: everything derived from the board, the side to move and the per-ply state of entry 0.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace velkoro {

// Set by the UCI_Chess960 option. On, a castling right may have its king and rook on any files of the back rank;
// off, castling is from e1/e8 with the corner rooks only, and nothing else changes.
extern bool chess960;

// What a castling field names for one right (by castling index): the file of its rook, or castling_outermost for
// the outermost rook on that side of the king, as K, Q, k and q do.
constexpr uint8_t castling_outermost = 8;

// Derives bitboards, occupancies, king squares, castling geometry, keys, material, piece-square sum and attack
// maps from the board's position.board and white_to_move and the castle / en_passant / reversible fields of its
// current record. `rook_files` holds four entries as above; without it every right means the outermost rook.
// Prints a line for every implausibility found; castling rights the placement contradicts are dropped.
void bitboard_initialization(board_state& b, const uint8_t* rook_files = nullptr);

// The castling geometry of the standard start squares, for boards placed without a set-up.
void castling_geometry_standard(position_record& p);

// Prints "error positional: <message>" as its own line.
void ERROR_pos(const char* message);

}  // namespace velkoro
