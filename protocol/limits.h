// The go command's limits: the go line read into the search's limits, and the clock turned into time targets.
#pragma once

#include <cstdint>

#include "search/limits.h"

namespace velkoro {

// The time-control period, kept from one go to the next.
extern int32_t movestogo_old;
extern int32_t total_moves;
extern int64_t total_time_white;
extern int64_t total_time_black;

// Nodes a move of a timed game may search at most; 0 for no such limit. A tuning build sets it, so that games
// between parameter sets measure the search and not the machine's load.
extern int64_t tuning_nodes;

// Process CPU microseconds.
int64_t process_clock();

// Resets the per-search limits and reads them from the whole go line.
void search_initialization(const char* line);

}  // namespace velkoro
