// The search thread's state: clearing the stack and the histories.
#include "search/state.h"

#include <algorithm>

namespace velkoro {

void search_state::stack_clear() {
    for (ply_state& s : stack) s = ply_state{&continuation[0][0], no_score, 0, 0, 0, false};
}

void search_state::clear() {
    std::fill_n(&butterfly[0][0][0], sizeof butterfly / sizeof(int16_t), int16_t{0});
    std::fill_n(&continuation[0][0][0][0], sizeof continuation / sizeof(int16_t), int16_t{0});
    std::fill_n(&capture[0][0][0], sizeof capture / sizeof(int16_t), int16_t{0});
    stack_clear();
}

}  // namespace velkoro
