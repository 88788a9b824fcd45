// The "d" command: the board as a diagram, its FEN and its key.
#pragma once

namespace velkoro {

void display_board();

}  // namespace velkoro
