// Static exchange test: does a move keep the mover at -60 or better once both sides have traded on its square?
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"

namespace velkoro {

// Material of a piece code for the first capture; the king's figure makes any king move into an attacked square fail.
constexpr int32_t value[16] = {0, 100, 325, 12345678, 325, 325, 500, 975, 0, 100, 325, 12345678, 325, 325, 500, 975};

// The worst balance the mover accepts.
constexpr int see_margin = -60;

// Reads only origin and destination of the move word, and the board's x-rays. Meant for moves that lose by piece
// value when recaptured.
template <Color Us>
bool see(const board_state& b, uint32_t move);

extern template bool see<White>(const board_state& b, uint32_t move);
extern template bool see<Black>(const board_state& b, uint32_t move);

inline bool see_white(const board_state& b, uint32_t move) { return see<White>(b, move); }
inline bool see_black(const board_state& b, uint32_t move) { return see<Black>(b, move); }

}  // namespace velkoro
