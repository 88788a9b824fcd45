// The table of positional gains.
#include "board/positional_gain.h"

#include <algorithm>
#include <iterator>

namespace velkoro {

void positional_gain_table::clear() { std::fill(std::begin(value), std::end(value), int16_t{0}); }

}  // namespace velkoro
