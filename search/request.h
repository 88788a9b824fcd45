// What a search is asked and what it answers: the request (limits, clocks, moves to go, the moves it may choose
// from, pondering, analysis, a level) and the outcome (best move, ponder move, score, counts).
#pragma once

#include <cstdint>

#include "search/limits.h"

namespace velkoro {

struct search_worker;

constexpr int64_t time_none = -1;

// The go command's words and the options that bear on a search. A request without a clock for the side to move,
// a fixed time, a depth, a node count or a mate to find analyses until a stop.
struct search_request {
    int32_t depth = 0;              // plies; 0 for none
    uint64_t nodes = 0;             // 0 for none
    int32_t mate = 0;               // moves; 0 for none
    int64_t move_time = time_none;  // microseconds for this move ("movetime")
    // The clocks, White's then Black's, in microseconds, and the moves to the next time control (0: none).
    bool clock_given[2] = {false, false};
    int64_t clock[2] = {0, 0};
    int64_t increment[2] = {0, 0};
    int64_t moves_to_go = 0;
    bool ponder = false;    // "go ponder": no time limit applies until ponderhit, the answer waits for it
    bool infinite = false;  // "go infinite": the answer waits for a stop
    // The root moves it may choose from ("searchmoves", legal ones only); none listed means every move.
    int move_count = 0;
    uint16_t moves[search_moves_capacity]{};
    int32_t lines = 1;  // best lines searched and reported (MultiPV)
    // What the interface's options ask of the time use: microseconds kept back from every clock for the lag
    // between interface and engine, and whether the interface may ponder (keeping more time for the moves it
    // predicts) and what a ponderhit then does (1 Never, 2 Sometimes, 3 Always).
    int64_t move_overhead = 0;
    bool ponder_allowed = false;
    int32_t ponderhit_mode = 2;
    // A level to play at (an Elo of the strength table; 0 for full strength), the seed of its choices, and
    // whether it pauses as a person would when it plays on its clock.
    int32_t elo = 0;
    uint64_t seed = 0;
    bool level_pause = false;
};

struct search_outcome {
    uint32_t move;    // the best move, 0 when the position has none (mate or stalemate)
    uint32_t ponder;  // the reply expected to it, 0 for none
    int32_t value;    // its score from the side to move's view
    int32_t depth;    // plies of the deepest whole iteration
    uint64_t nodes;   // nodes of the main thread
};

// The worker's limits from the request: the time manager's targets from the clocks, the level's node budget.
void search_prepare(search_worker& w, const search_request& request);

// Searches the worker's current position, its game record counting for repetitions, as the request asks; the
// reports go to the worker's listener. What the go command, the bench, the data generator and the web build run.
search_outcome search(search_worker& w, const search_request& request);

}  // namespace velkoro
