// Nodes per level: the anchors fitted from matches by tools/strength/calibrate.py (see its README).
#pragma once

#include <cstdint>

namespace velkoro {

struct strength_anchor {
    int32_t elo;
    uint64_t nodes;
};

// Fitted from 4 matches, last on 2026-12-24.
// Between two anchors the node count is interpolated geometrically.
constexpr strength_anchor strength_table[] = {
    {1350, 5169}, {1500, 10240}, {2000, 100000}, {2500, 1466720}, {2850, 9611480},
};

}  // namespace velkoro
