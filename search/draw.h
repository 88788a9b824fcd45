// Draw detection: the fifty-move rule and repetitions of the game record and the search line.
#pragma once

#include "board/position.h"

namespace velkoro {

inline bool fifty_move_draw() { return DYNAMIC->reversible >= 100; }

// An earlier position with the same side to move inside the reversible stretch has the current key.
inline bool repetition_draw() {
    const int reversible = DYNAMIC->reversible;
    if (reversible < 4) return false;
    const uint64_t key = DYNAMIC->key;
    const int n = (reversible - 2) / 2;
    for (int k = 1, i = BOARD.stack_height - 4; k <= n && i >= 0; ++k, i -= 2)
        if (STACK[i] == key) return true;
    return false;
}

// Both tests: a node that meets either scores the draw, 0.
inline bool draw_tests() { return fifty_move_draw() || repetition_draw(); }

// Fills STACK[0..k] with the keys of dynamic_initial[0..k], k the index of DYNAMIC, and sets stack_height = k.
// In analysis a position of the game record counts only if it occurs again at an even distance before the
// root: the others are blanked to 0, which no key matches.
void repetition_keys_fill(bool analysis);

}  // namespace velkoro
