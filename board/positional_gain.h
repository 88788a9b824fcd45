// The largest positional gain seen for each move of each piece: written by the evaluation, read by the
// generator of positional-gain moves and by the search's futility tests.
#pragma once

#include <cstdint>

namespace velkoro {

// Largest positional gain seen for each moving piece and origin-destination pair, slowly decaying.
// Slot piece * 4095 + (move & 0xfff); the extra last slot keeps the never-used move h8h8 of piece 15 in bounds.
constexpr int positional_gain_stride = 4095;
constexpr int positional_gain_size = 16 * positional_gain_stride + 1;

struct positional_gain_table {
    int16_t value[positional_gain_size];

    int16_t& slot(int piece, uint32_t move) { return value[piece * positional_gain_stride + (move & 0xfff)]; }
    int16_t slot(int piece, uint32_t move) const { return value[piece * positional_gain_stride + (move & 0xfff)]; }
    // A new game forgets them.
    void clear();
};

}  // namespace velkoro
