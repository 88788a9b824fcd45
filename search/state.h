// What one search thread keeps while it searches: the per-ply stack and the move histories.
#pragma once

#include <cstdint>

#include "search/units.h"

namespace velkoro {

// A continuation history for the move made at one ply: the score of each reply by [piece code][destination].
using continuation_table = int16_t[16][64];

// One ply of the search as the node there fills it in and its descendants read it.
struct ply_state {
    continuation_table* continuation;  // the histories of the replies to the move made here
    int32_t static_eval;               // the node's own evaluation; no_score when in check or not known
    uint16_t move;                     // the move made from here (0: a null move, or none yet)
    uint16_t killer_1;
    uint16_t killer_2;
    bool improving;  // the static evaluation beats the one two plies before
};

// Plies before the root that the look-back of the first plies reads, and room past the deepest ply.
constexpr int ply_stack_before = 4;
constexpr int ply_stack_size = ply_stack_before + ply_maximum + 16;

struct search_state {
    ply_state stack[ply_stack_size];
    int16_t butterfly[2][64][64];             // quiet moves by [side][origin][destination]
    continuation_table continuation[16][64];  // by [piece][destination] of the move before
    int16_t capture[16][64][8];               // captures by [piece][destination][victim kind]

    // The stack as a new search starts it: every ply empty, the look-back plies pointing at the table of replies
    // to no move (piece code 0, which no move made writes).
    void stack_clear();
    // Everything learnt forgotten: the histories and the stack.
    void clear();
};

}  // namespace velkoro
