// The go command's limits: depth, the thinking-time targets, pondering and analysis mode, and the clocks.
#pragma once

#include <cstdint>

namespace velkoro {

constexpr int64_t time_unbounded = 0xfffffffffffffff;

extern int32_t DEPTH;          // depth limit in plies; 255 when none
extern int64_t TIME_MAX;       // hard limit of the thinking time, microseconds
extern int64_t TIME_DESIRED;   // target time; also decides which reports are worth printing
extern int64_t TIME_EASY;      // soft stop when the best move looks obvious
extern int64_t TIME_ORDINARY;  // soft stop when the best move is neither contested nor falling
extern int64_t TIME_BATTLE;    // soft stop unless the score is falling
extern float time_factor;      // time per move now against the period's start
extern uint8_t PONDERING;      // 1 while pondering: no time limit applies
extern uint8_t FIRST_TIME;     // the CPU load is still to be printed once
extern uint8_t ANALYSIS;       // no clock for the side to move
extern int64_t SEND;           // time since go of the last status line
extern int64_t CLOCK;          // start of the thinking time (moved by a ponderhit under "Never")
extern int64_t CLOCK_UCI;      // wall-clock time of the go command
extern int64_t MOMENT;         // process CPU time at the search start or the last status line

// The time-control period, kept from one go to the next.
extern int32_t movestogo_old;
extern int32_t total_moves;
extern int64_t total_time_white;
extern int64_t total_time_black;

// Wall-clock microseconds.
int64_t clock_();
// Process CPU microseconds, truncated to whole seconds.
int64_t process_clock();

// Resets the per-search limits and reads them from the whole go line.
void search_initialization(const char* line);

}  // namespace velkoro
