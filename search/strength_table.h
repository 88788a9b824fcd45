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
    {1350, 4000}, {1500, 8000}, {2000, 60000}, {2500, 200000}, {2850, 1000000},
};

}  // namespace velkoro
