// Position set-up: everything derived from the board, the side to move and the per-ply state of entry 0.
#pragma once

namespace velkoro {

// Derives bitboards, keys, material, piece-square sum and attack maps of the current position.
void bitboard_initialization();

}  // namespace velkoro
