// Positional-gain moves: quiet moves whose remembered positional gain reaches a threshold, best first.
#pragma once

#include "board/positional_gain.h"
#include "board/types.h"
#include "movegen/generators.h"

namespace velkoro {

// Writes the qualifying moves with their gain in the upper half, sorts them in descending order of the whole word
// and returns the terminator's address. A negative gain sorts above every non-negative one (unsigned words).
template <Color Us>
move_entry* gain(const board_state& b, const positional_gain_table& gains, move_entry* list, int threshold);

extern template move_entry* gain<White>(const board_state&, const positional_gain_table&, move_entry*, int);
extern template move_entry* gain<Black>(const board_state&, const positional_gain_table&, move_entry*, int);

inline move_entry* gain_white(const board_state& b, const positional_gain_table& gains, move_entry* list,
                              int threshold) {
    return gain<White>(b, gains, list, threshold);
}
inline move_entry* gain_black(const board_state& b, const positional_gain_table& gains, move_entry* list,
                              int threshold) {
    return gain<Black>(b, gains, list, threshold);
}

}  // namespace velkoro
