// Move-path counting with the engine's own generators, legality decided after each make.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace velkoro {

// Deepest perft a caller may ask for; the per-ply records of the line must fit behind the game history.
constexpr int perft_depth_maximum = 64;

// Leaf move paths of the board's current position at `depth`; depth 0 counts 1.
uint64_t perft(board_state& b, int depth);

// The same, calling `report` with each legal root move and its count, in generation order.
uint64_t perft_divide(board_state& b, int depth, void (*report)(uint16_t move, uint64_t nodes, void* context),
                      void* context);

}  // namespace velkoro
