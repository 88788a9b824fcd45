// Search interruption: the state that says a search is running, the polls of input and time, the way out.
#pragma once

#include <cstdint>

namespace velkoro {

extern uint8_t jump_ok;  // 1 while a search runs

// Thrown by search_halt and caught by the search driver; no frame in between owns a resource.
struct search_abort {
    int reason;
};

// Leaves the running search at once; does nothing when no search runs. The reason is informative only.
void search_halt(int reason);

// 1 when standard input has something to read now; never waits.
int question_input();

// The poll of White's make, every 4096th move of a running search: status line, hard limit, input.
void search_poll();

// The poll after each root iteration of `depth` half-plies: depth limit, status line, time rules, input.
void iteration_poll(int depth);

}  // namespace velkoro
