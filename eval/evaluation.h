// The evaluation entry point: material lookup, cache, lazy exit, full evaluation, scaling and draw rules.
#pragma once

#include <cstdint>

#include "board/positional_gain.h"
#include "board/types.h"
#include "eval/state.h"

namespace velkoro {

// Window bounds that no score reaches: a call with them is always a full evaluation.
constexpr int32_t valuation_lowest = -2147418112;  // 0x80010000
constexpr int32_t valuation_highest = 2147418112;  // 0x7FFF0000

// Evaluates POSITION into the current record. lower and upper are the caller's window from the point of view
// of the side that just moved; move is the move just made, 0 for none.
void valuation(int32_t lower, int32_t upper, int32_t move);

// Updates maximum_positional_gain for the move just made; Us is the side now to move.
template <Color Us>
void trick(uint32_t move);
inline void trick_white(uint32_t move) { trick<White>(move); }  // after a Black move
inline void trick_black(uint32_t move) { trick<Black>(move); }  // after a White move

// New-game clear.
void value_zobrist_clear();

}  // namespace velkoro
