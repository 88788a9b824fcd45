// The modern search's per-thread state: made once a thread first searches, cleared by a new game.
#include "search/modern_state.h"

#include <cstring>
#include <memory>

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

namespace {
// The one per-thread pointer of this search, read once a search; a few megabytes, so on the heap.
thread_local std::unique_ptr<thread_state> state;
}  // namespace

void forget_thread_state() {
    if (state) state->clear();
}

thread_state& thread_state_here() {
    if (!state) {
        state = std::make_unique<thread_state>();
        state->clear();
    }
    return *state;
}

}  // namespace velkoro::modern
