// The go command's request: the go line read into what the search is asked, with the options that bear on it.
#pragma once

#include <cstdint>

#include "search/request.h"

namespace velkoro {

// Nodes a move of a timed game may search at most; 0 for no such limit. A tuning build sets it, so that games
// between parameter sets measure the search and not the machine's load.
extern int64_t tuning_nodes;

// Process CPU microseconds.
int64_t process_clock();

// The whole go line as a request: its limits, clocks and moves (refused values said and left out), with the
// options: MultiPV, Move Overhead, Ponder and Move on Ponderhit, the level and its pause, tune_nodes.
search_request request_of_go(const char* line);

// The engine worker's limits as that go line sets them, without a search.
void search_initialization(const char* line);

}  // namespace velkoro
