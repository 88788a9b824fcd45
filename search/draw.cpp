// The repetition stack as the search driver sets it up before a search.
#include "search/draw.h"

namespace velkoro {

void repetition_keys_fill(bool analysis) {
    const int k = static_cast<int>(DYNAMIC - BOARD.dynamic_initial);
    for (int i = 0; i <= k; ++i) STACK[i] = BOARD.dynamic_initial[i].key;
    BOARD.stack_height = k;
    if (!analysis) return;
    for (int i = 0; i < k; ++i) {
        bool again = false;
        for (int j = i + 2; j < k && !again; j += 2)
            again = BOARD.dynamic_initial[j].key == BOARD.dynamic_initial[i].key;
        if (!again) STACK[i] = 0;
    }
}

}  // namespace velkoro
