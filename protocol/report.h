// What the engine prints about a search: the principal-variation report, the status line, the best move.
#pragma once

#include <cstdint>

namespace velkoro {

struct search_worker;
struct line_report;

// While set, the search prints nothing (the bench command counts nodes quietly).
extern bool report_silent;

// "mate N" beyond 28976 either way, else "cp N"; the buffer holds 64 bytes.
char* cp_mate(int32_t score, char* buffer);

// One "info depth ... score ... pv ..." line, the score with its bound from the window it came from.
void print_line(const line_report& report);

// The "info time ... cpuload" line, at most once a second: when more than a second has passed since the last.
void status_line_when_due(const search_worker& w, int64_t elapsed);
void notify(const search_worker& w, int64_t elapsed);

// "info depth N" as an iteration starts; "info currmove ... currmovenumber N" as the root takes a move.
void depth_line(int depth);
void current_move_line(uint32_t move, int number);

// "bestmove <move> ponder <move>", without the ponder part when there is no reply to ponder on, or
// "bestmove 0000" with no move.
void print_best_move(uint32_t move, uint32_t ponder);

// Starts the status line's clocks for a new search.
void reports_start();

}  // namespace velkoro
