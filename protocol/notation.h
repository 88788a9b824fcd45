// Move text in coordinate notation.
#pragma once

#include <cstdint>

namespace velkoro {

// Writes e2e4, e7e8q, e1g1 (castling as the king's move; with UCI_Chess960 on, as the king taking its rook, e1h1,
// by the castling geometry of the current position) or NULL for the move 0; buffer of 6 bytes or more.
char* move_notation(uint32_t move, char* buffer);

}  // namespace velkoro
