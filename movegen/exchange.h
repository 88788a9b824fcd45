// The exchange on a move's destination as a material balance, for pruning by a margin that grows with depth.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"

namespace velkoro {

// What the mover keeps, in centipawns (pawn 100, minor 325, rook 500, queen 975), once both sides have taken on
// the destination as long as it pays them, each with its cheapest man first; x-rays count, pins do not. A king
// takes only a man no other enemy defends. A castling scores 0; a promotion counts its capture only.
template <Color Us>
int exchange_value(const position_record& p, uint32_t move);

extern template int exchange_value<White>(const position_record& p, uint32_t move);
extern template int exchange_value<Black>(const position_record& p, uint32_t move);

}  // namespace velkoro
