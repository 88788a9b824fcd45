// Positional-gain moves: quiet moves whose remembered positional gain reaches a threshold, best first.
#pragma once

#include "board/types.h"
#include "movegen/generators.h"

namespace velkoro {

// Writes the qualifying moves with their gain in the upper half, sorts them in descending order of the whole word
// and returns the terminator's address. A negative gain sorts above every non-negative one (unsigned words).
template <Color Us>
move_entry* gain(move_entry* list, int threshold);

extern template move_entry* gain<White>(move_entry* list, int threshold);
extern template move_entry* gain<Black>(move_entry* list, int threshold);

inline move_entry* gain_white(move_entry* list, int threshold) { return gain<White>(list, threshold); }
inline move_entry* gain_black(move_entry* list, int threshold) { return gain<Black>(list, threshold); }

}  // namespace velkoro
