// The root search: iterative deepening over the legal root moves, and the driver that runs and ends a search.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace velkoro {

constexpr int root_list_size = 256;

// Root moves, ended by 0: move code in the low half, ordering key (later the last score + 32768) in the high half.
extern thread_local constinit uint32_t ROOT_LIST_MOVE[root_list_size];
extern thread_local constinit int32_t root_move;      // best root move so far, 0 = none
extern thread_local constinit int32_t root_value;     // its score; during aspiration re-searches the bound that failed
extern thread_local constinit int32_t root_hole;      // depth in half-plies at which root_move was found
extern thread_local constinit int32_t root_previous;  // root_value at the end of the previous iteration

extern thread_local constinit uint8_t EASY;         // the best move looks obvious
extern thread_local constinit uint8_t MOVE_BAD;     // the best score is falling, or the first move failed low
extern thread_local constinit uint8_t MOVE_BATTLE;  // a later root move beat the first one in a null-window test
// Iterations in a row, after the first, that ended with the best move of the one before.
extern thread_local constinit int32_t root_stable;
extern thread_local constinit int32_t ponder_move;  // the reply expected to the best move; 0 = none

// Kept from one search to the next.
extern thread_local constinit uint8_t GAME_NEW;       // 1 after a new-game reset until the next search starts
extern thread_local constinit int32_t hole_previous;  // depth of the previous search; 1000 after a reset
extern thread_local constinit int32_t root_rapid;  // the next search may play the table's move at once; 0 after a reset

// The best lines of the last iteration, best first, when MultiPV asks for several: each line's
// first move, its score, the depth in half-plies and the selective depth it was found at.
struct root_line {
    uint32_t move;
    int32_t value;
    int32_t depth;
    int seldepth;
};
extern thread_local constinit root_line root_lines[root_list_size];
extern thread_local constinit int root_line_count;
// Depth in half-plies of this thread's last whole iteration.
extern thread_local constinit int32_t root_completed;

// Consecutive records from the root on that the search has reached.
int selective_depth();

// Runs a whole search from the current position; tells the listener the final report and the best move.
void search();

// What the root keeps between searches back to a new game's.
void search_new_game();

// A helper's search of the root it took over, to the main thread's stop.
void helper_search();

// This thread forgets what its searches learnt: evaluation cache, pawn hash, histories, positional gains and
// the root's memory of the last search. The tables are the caller's to clear.
void forget_thread_learning();

template <Color Us>
void search_high();
// Searches the root moves from index `first` on (the moves before it are lines already found); only the first
// line (first = 0) sets root_move and the flags.
template <Color Us>
int32_t node_top(int32_t alpha, int32_t beta, int32_t depth, int first = 0);

inline void search_high_white() { search_high<White>(); }
inline void search_high_black() { search_high<Black>(); }
inline int32_t node_top_white(int32_t alpha, int32_t beta, int32_t depth) {
    return node_top<White>(alpha, beta, depth);
}
inline int32_t node_top_black(int32_t alpha, int32_t beta, int32_t depth) {
    return node_top<Black>(alpha, beta, depth);
}

// Sets the current position up as the root: the game's keys on the repetition stack (see repetition_keys_fill),
// the current record copied into record 1 with the records next to it cleared, DYNAMIC on record 1.
void root_records_set(bool analysis);

// Takes back every move and null move made since the root record, entry 1 of the per-ply records.
void unwind_to_root();

}  // namespace velkoro
