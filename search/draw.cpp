// The repetition stack as the search driver sets it up before a search.
#include "search/draw.h"

namespace velkoro {

void repetition_keys_fill(board_state& b, bool analysis) {
    const int k = b.index_of(b.current);
    for (int i = 0; i <= k; ++i) b.stack[i] = b.dynamic_initial[i].key;
    b.stack_height = k;
    if (!analysis) return;
    for (int i = 0; i < k; ++i) {
        bool again = false;
        for (int j = i + 2; j < k && !again; j += 2) again = b.dynamic_initial[j].key == b.dynamic_initial[i].key;
        if (!again) b.stack[i] = 0;
    }
}

}  // namespace velkoro
