// Draw detection: the fifty-move rule and repetitions of the game record and the search line.
#pragma once

#include "board/position.h"
#include "board/types.h"
#include "movegen/legal.h"

namespace velkoro {

inline bool fifty_move_draw(const board_state& b) { return b.current->reversible >= 100; }

// An earlier position with the same side to move inside the reversible stretch, and no more than `reach` plies
// back, has the current key.
inline bool repetition_draw(const board_state& b, int reach) {
    const int reversible = reach < b.current->reversible ? reach : b.current->reversible;
    if (reversible < 4) return false;
    const uint64_t key = b.current->key;
    const int n = (reversible - 2) / 2;
    for (int k = 1, i = b.stack_height - 4; k <= n && i >= 0; ++k, i -= 2)
        if (b.stack[i] == key) return true;
    return false;
}
inline bool repetition_draw(const board_state& b) { return repetition_draw(b, b.current->reversible); }

// Both tests on the board alone: a position that meets either scores the draw, 0.
inline bool draw_tests(const board_state& b) { return fifty_move_draw(b) || repetition_draw(b); }

// The fifty-move draw of Us, the side to move. A mate given with the move that ended the fifty is a mate all
// the same: from a counter of 100 a side in check draws only if it has a legal move. The moves are tried there
// alone; that needs the record's attack maps.
template <Color Us>
bool fifty_drawn(board_state& b, bool in_check) {
    return fifty_move_draw(b) && (!in_check || any_legal_move<Us>(b, true));
}

// The draws of a search node of Us, the side to move, repetitions reaching `reach` plies back.
template <Color Us>
bool node_drawn(board_state& b, bool in_check, int reach) {
    if (fifty_move_draw(b)) return fifty_drawn<Us>(b, in_check);
    return repetition_draw(b, reach);
}
template <Color Us>
bool node_drawn(board_state& b, bool in_check) {
    return node_drawn<Us>(b, in_check, b.current->reversible);
}

// Fills the key stack from 0 to k with the keys of records 0..k, k the index of the current record, and sets
// stack_height = k. In analysis a position of the game record counts only if it occurs again at an even distance
// before the root: the others are blanked to 0, which no key matches.
void repetition_keys_fill(board_state& b, bool analysis);

}  // namespace velkoro
