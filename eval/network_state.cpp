// The network's state: whether it is in use, and the refresh of a board's sums from its pieces.
#include "eval/network_state.h"

namespace velkoro {

bool network_active = false;

void network_refresh(board_state& b) { accumulator_refresh(b.accumulator_here(), b.position.board); }

}  // namespace velkoro
