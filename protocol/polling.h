// Search interruption: the state that says a search is running and the way out of it.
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

}  // namespace velkoro
