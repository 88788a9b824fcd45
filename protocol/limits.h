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

// Process CPU microseconds.
int64_t process_clock();

// Resets the per-search limits and reads them from the whole go line.
void search_initialization(const char* line);

}  // namespace velkoro
