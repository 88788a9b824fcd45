// The principal variation of a root move, walked through the PV table, and the reports made of the lines.
#pragma once

#include <cstdint>

namespace velkoro {

struct search_worker;

constexpr int pv_length_maximum = 250;

// The line from `first` (a legal root move), first included, into `moves` (room for pv_length_maximum), as far
// as the PV table knows it: it ends at a position drawn by the fifty-move rule or by repetition, of the game or
// of the line itself. The walk's makes are no nodes of the search and evaluate nothing; the board is back at
// the root afterwards. The line of the best move gives the ponder move. Returns the number of moves.
int principal_variation(search_worker& w, uint32_t first, uint16_t* moves);

// The reports a search gives its listener, when it wants lines: the best line so far, its score `value` from
// the window (alpha, beta); every line of the last iteration (several lines only); the last lines and the
// best move as the search ends.
void report_best_line(search_worker& w, int32_t alpha, int32_t value, int32_t beta);
void report_lines(search_worker& w);
void report_end(search_worker& w);

}  // namespace velkoro
