// The engine the commands drive: the tables and helpers its searches share, and the worker of this thread, which
// holds the game's position and searches it.
#pragma once

#include "search/threads.h"
#include "search/worker.h"

namespace velkoro {

// Made at the first call, with no table until start-up sizes it.
search_shared& engine_shared();
search_worker& engine_worker();
// The board of the game, the one every command reads and changes.
inline board_state& game_board() { return engine_worker().board; }

}  // namespace velkoro
