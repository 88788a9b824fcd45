// Win, draw and loss rates of a score by the material on the board, as UCI_ShowWDL reports them.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace velkoro {

// Set by the UCI_ShowWDL option: the score lines carry "wdl W D L".
extern bool show_wdl;

struct wdl_rates {
    int win, draw, loss;  // per mille, summing to 1000, from the side to move's view
};

// The rates for a score in centipawns (mate scores give a certain win or loss) with `material` on the board:
// pawn 1, knight and bishop 3, rook 5, queen 9, both sides counted.
wdl_rates wdl_of(int32_t score, int material);

// The rates of a known result: 1 win, 0 draw, -1 loss.
wdl_rates wdl_certain(int outcome);

// The material of a position in those units.
int board_material(const position_record& p);

}  // namespace velkoro
