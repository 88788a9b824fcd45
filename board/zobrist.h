// Zobrist keys: the random numbers whose XOR sums are the position and pawn keys.
#pragma once

#include <cstdint>

namespace velkoro {

extern uint64_t ZOBRIST[16][64];  // [piece code][square]
extern uint64_t zobrist_oo[16];   // [castling rights]
extern uint64_t zobrist_ep[8];    // [file of the en passant square]
extern uint64_t zobrist_move_white;
extern uint64_t rand0;  // generator state

// Mixed into every pawn key so that the empty structure has a non-zero key.
constexpr uint64_t pawn_key_constant = 0x74d3c012a8bf965eULL;

uint64_t RAND64();
// Draws every key from the fixed seed, so each run gets the same keys.
void zobrist_init();

}  // namespace velkoro
