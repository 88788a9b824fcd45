// The per-thread table of positional gains.
#include "board/positional_gain.h"

#include <algorithm>
#include <iterator>

namespace velkoro {

thread_local constinit int16_t maximum_positional_gain[positional_gain_size]{};

void maximum_positional_gain_clear() {
    std::fill(std::begin(maximum_positional_gain), std::end(maximum_positional_gain), 0);
}

}  // namespace velkoro
