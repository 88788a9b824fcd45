// The units every part of the search counts in: depth in half-plies, scores and their bounds, the deepest ply.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace velkoro {

// Depth is counted in half-plies: a move costs 2, an extension gives 1 or 2 back.
constexpr int ply_depth = 2;
// Children by remaining depth (not in check): quiescence up to 1, low-depth search up to 7, full nodes above.
constexpr int depth_fine_maximum = 1;
constexpr int depth_half_maximum = 7;

// Scores are from the side to move's view. Being mated at ply p scores p - score_mate.
constexpr int32_t score_mate = 30000;
constexpr int32_t score_bound = 29999;      // null-window nodes clamp beta to +-score_bound
constexpr int32_t score_mate_zone = 25000;  // beyond it a score is a mate score
constexpr int32_t score_draw = 0;
constexpr int32_t no_score = -32750;  // below every score: nothing searched yet

// Deepest ply a node may sit at before it answers statically: keeps the records, the key stack and the
// machine stack (a node frame holds its move lists) far from their ends whatever the extensions do.
constexpr int ply_maximum = 200;

// Distance of the board's current record from the root, which the search driver keeps in record 1.
inline int ply(const board_state& b) { return b.index_of(b.current) - 1; }

}  // namespace velkoro
