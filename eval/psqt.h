// Piece-square table: a packed opening/endgame score for every piece code on every square.
#pragma once

#include "board/types.h"

namespace velkoro {

// [piece code][square], White's point of view; Black rows are the negated mirror of White's.
extern packed_score static_value[16][64];

void static_initialization();

}  // namespace velkoro
