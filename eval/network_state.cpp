// The network's state: whether it is in use, and the refresh of an accumulator from the board.
#include "eval/network_state.h"

namespace velkoro {

bool network_active = false;

void network_refresh() { accumulator_refresh(accumulator_here(), POSITION.board); }

}  // namespace velkoro
