// What the engine prints about a search: the principal-variation report, the status line, the best move.
#pragma once

#include <cstdint>

namespace velkoro {

extern int32_t ponder_move;  // the reply expected to the best move; 0 = none

// While set, the search prints nothing (the bench command counts nodes quietly).
extern bool report_silent;

constexpr int pv_length_maximum = 250;

// "mate N" beyond 28976 either way, else "cp N"; the buffer holds 64 bytes.
char* cp_mate(int32_t score, char* buffer);

// One "info depth ... pv ..." line; elapsed is the time since go, alpha..beta the window the value came from.
void information(int64_t elapsed, int32_t alpha, int32_t value, int32_t beta);

// The once-a-second "info time ... cpuload" line.
void notify(int64_t elapsed);

// "bestmove <move> ponder <move>", or "bestmove NULL" with no move.
void output_best_move();

// Node count of the running or last search: makes of both colours and null moves.
uint64_t node_count();

}  // namespace velkoro
