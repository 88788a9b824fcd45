// The largest positional gain seen for each move of each piece: written by the evaluation, read by the
// generator of positional-gain moves.
#pragma once

#include <cstdint>

namespace velkoro {

// Largest positional gain seen for each moving piece and origin-destination pair, slowly decaying.
// Slot piece * 4095 + (move & 0xfff); the extra last slot keeps the never-used move h8h8 of piece 15 in bounds.
constexpr int positional_gain_stride = 4095;
constexpr int positional_gain_size = 16 * positional_gain_stride + 1;
extern thread_local constinit int16_t maximum_positional_gain[positional_gain_size];
inline int16_t& positional_gain_slot(int piece, uint32_t move) {
    return maximum_positional_gain[piece * positional_gain_stride + (move & 0xfff)];
}

// A new game forgets them.
void maximum_positional_gain_clear();

}  // namespace velkoro
