// The modern search's part of a worker: its stack set up for a search, everything forgotten for a new game.
#include "search/modern_state.h"

#include <cstring>

namespace velkoro::modern {

void thread_state::stack_clear() {
    std::memset(stack, 0, sizeof stack);
    for (frame& f : stack) {
        f.continuation = &continuation[0][0];
        f.static_eval = no_score;
    }
}

void thread_state::clear() {
    std::memset(butterfly, 0, sizeof butterfly);
    std::memset(continuation, 0, sizeof continuation);
    std::memset(capture, 0, sizeof capture);
    std::memset(counter, 0, sizeof counter);
    stack_clear();
    root_count = 0;
}

}  // namespace velkoro::modern
