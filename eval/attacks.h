// Attack maps: squares attacked by each side, checking pieces, and pieces standing alone before a king.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace velkoro {

// For each square in white_xray (black_xray), the square of the White (Black) slider behind it.
// Only entries at squares currently in the x-ray set mean anything.
extern thread_local constinit uint8_t xray_white_list[64];
extern thread_local constinit uint8_t xray_black_list[64];

// Fills white_attack, black_attack, white_xray, black_xray, white_in_check and black_in_check of the current
// record from POSITION, and the two x-ray lists. Returns white_in_check.
bitboard mobility();

}  // namespace velkoro
