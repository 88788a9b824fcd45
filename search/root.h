// The root search: iterative deepening over the legal root moves, and the driver that runs and ends a search.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace velkoro {

struct search_worker;

constexpr int root_list_size = 256;

// The best lines of the last iteration, best first, when MultiPV asks for several: each line's
// first move, its score, the depth in half-plies and the selective depth it was found at.
struct root_line {
    uint32_t move;
    int32_t value;
    int32_t depth;
    int seldepth;
};

// What a thread's root search keeps: its moves, its best line so far and the flags the time rules read, and what
// carries over from one search to the next.
struct root_state {
    // Root moves, ended by 0: move code in the low half, ordering key (later the last score + 32768) in the high
    // half.
    uint32_t ROOT_LIST_MOVE[root_list_size]{};
    int32_t root_move = 0;           // best root move so far, 0 = none
    int32_t root_value = 0;          // its score; during aspiration re-searches the bound that failed
    int8_t root_bound = 0;           // what root_value is: 0 a score, 1 a lower bound, -1 an upper bound
    int32_t root_hole = 0;           // depth in half-plies at which root_move was found
    int32_t root_previous = -30000;  // root_value at the end of the previous iteration

    uint8_t EASY = 0;         // the best move looks obvious
    uint8_t MOVE_BAD = 0;     // the best score is falling, or the first move failed low
    uint8_t MOVE_BATTLE = 0;  // a later root move beat the first one in a null-window test
    // Iterations in a row, after the first, that ended with the best move of the one before.
    int32_t root_stable = 0;
    int32_t ponder_move = 0;  // the reply expected to the best move; 0 = none

    // Kept from one search to the next.
    uint8_t GAME_NEW = 1;          // 1 after a new-game reset until the next search starts
    int32_t hole_previous = 1000;  // depth of the previous search; 1000 after a reset
    int32_t root_rapid = 0;        // the next search may play the table's move at once; 0 after a reset
    // The time-control period the clock is in: the moves to go at the last search, and the moves and the usable
    // time of each side (White's, Black's) when the period started.
    int32_t movestogo_old = 0;
    int32_t total_moves = 0;
    int64_t total_time[2] = {0, 0};

    root_line root_lines[root_list_size]{};
    int root_line_count = 0;
    // Depth in half-plies of this thread's last whole iteration.
    int32_t root_completed = 0;
};

// Consecutive records from the root on that the search has reached.
int selective_depth(const search_worker& w);

// Runs a whole search of the worker's position under the limits search_prepare left; tells the listener the final
// report and the best move.
void search_run(search_worker& w);

// After an iteration of several lines: the lines best first, by the endgame tables' rank before the score, and
// the best of them as the root's best move and score.
void lines_ordered(search_worker& w, int lines);

// What the root keeps between searches back to a new game's.
void search_new_game(search_worker& w);

// A helper's search of the root it took over, to the main thread's stop.
void helper_search(search_worker& w);

// The worker forgets what its searches learnt: evaluation cache, pawn hash, histories, positional gains and the
// root's memory of the last search. The tables are the caller's to clear.
void forget_thread_learning(search_worker& w);

template <Color Us>
void search_high(search_worker& w);
// Searches the root moves from index `first` on (the moves before it are lines already found); only the first
// line (first = 0) sets root_move and the flags.
template <Color Us>
int32_t node_top(search_worker& w, int32_t alpha, int32_t beta, int32_t depth, int first = 0);

inline void search_high_white(search_worker& w) { search_high<White>(w); }
inline void search_high_black(search_worker& w) { search_high<Black>(w); }
inline int32_t node_top_white(search_worker& w, int32_t alpha, int32_t beta, int32_t depth) {
    return node_top<White>(w, alpha, beta, depth);
}
inline int32_t node_top_black(search_worker& w, int32_t alpha, int32_t beta, int32_t depth) {
    return node_top<Black>(w, alpha, beta, depth);
}

// Sets the current position up as the root: the game's keys on the repetition stack (see repetition_keys_fill),
// the current record copied into record 1 with the records next to it cleared, the current record on record 1.
void root_records_set(search_worker& w, bool analysis);

// Takes back every move and null move made since the root record, entry 1 of the per-ply records, and empties
// the search's stack (a search left by a stop).
void unwind_to_root(search_worker& w);
// The moves made since the root taken back, the search's stack kept as it is (a report's walk of the line
// leaves the killers and the rest of the search it interrupts untouched).
void moves_taken_back(search_worker& w);

}  // namespace velkoro
