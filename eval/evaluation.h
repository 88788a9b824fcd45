// The evaluation entry point: material lookup, cache, lazy exit, full evaluation, scaling and draw rules.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/positional_gain.h"
#include "board/types.h"
#include "eval/state.h"

namespace velkoro {

// Window bounds that no score reaches: a call with them is always a full evaluation.
constexpr int32_t valuation_lowest = -2147418112;  // 0x80010000
constexpr int32_t valuation_highest = 2147418112;  // 0x7FFF0000

// Evaluates the board's position into its current record, through the state's caches. lower and upper are the
// caller's window from the point of view of the side that just moved; move is the move just made, 0 for none.
void valuation(board_state& b, eval_state& e, int32_t lower, int32_t upper, int32_t move);
// The same without making the attack maps, for a search that evaluates only the positions that need a score:
// mobility() has made them, or the network scores the position (it reads none of them).
void valuation_mapped(board_state& b, eval_state& e, int32_t lower, int32_t upper, int32_t move);

// Updates the positional gains for the move just made; Us is the side now to move.
template <Color Us>
void trick(const board_state& b, positional_gain_table& gains, uint32_t move);
// After a Black move.
inline void trick_white(const board_state& b, positional_gain_table& gains, uint32_t move) {
    trick<White>(b, gains, move);
}
// After a White move.
inline void trick_black(const board_state& b, positional_gain_table& gains, uint32_t move) {
    trick<Black>(b, gains, move);
}

}  // namespace velkoro
