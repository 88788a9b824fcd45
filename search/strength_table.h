// Nodes per level: the anchors fitted from matches by tools/strength/calibrate.py (see its README).
#pragma once

#include <cstdint>

namespace velkoro {

struct strength_anchor {
    int32_t elo;
    uint64_t nodes;
};

// Between two anchors the node count is interpolated geometrically.
constexpr strength_anchor strength_table[] = {
    {1350, 400}, {1800, 2000}, {2200, 8000}, {2500, 30000}, {2850, 150000},
};

}  // namespace velkoro
