// What bounds a search: depth, nodes, a mate to find, the thinking-time targets, pondering and analysis mode.
// Each search thread has its own: the helpers of a search take the main thread's, another thread (a game of
// the data generator) sets its own.
#pragma once

#include <cstdint>

namespace velkoro {

constexpr int64_t time_unbounded = 0xfffffffffffffff;
constexpr int32_t depth_unbounded = 255;

// Depth limit in plies; depth_unbounded when none.
extern thread_local constinit int32_t DEPTH;
// Nodes after which the search stops; 0 when none.
extern thread_local constinit uint64_t node_limit;
// Stop once a mate in this many moves or fewer is proved; 0 when none.
extern thread_local constinit int32_t mate_limit;
// Thinking-time limits in microseconds: the hard limit; the target, which also decides which reports are worth
// printing; the soft stops when the best move looks obvious, when it is neither contested nor falling, and
// unless the score is falling.
extern thread_local constinit int64_t TIME_MAX;
extern thread_local constinit int64_t TIME_DESIRED;
extern thread_local constinit int64_t TIME_EASY;
extern thread_local constinit int64_t TIME_ORDINARY;
extern thread_local constinit int64_t TIME_BATTLE;
// Time per move now against the period's start.
extern thread_local constinit float time_factor;
// 1 while pondering: no time limit applies, the best move waits for ponderhit.
extern thread_local constinit uint8_t PONDERING;
// No clock for the side to move.
extern thread_local constinit uint8_t ANALYSIS;
// The best move waits for "stop" even when the iterations end.
extern thread_local constinit bool infinite_search;
// Start of the thinking time (moved by a ponderhit under "Never"), and the wall-clock time of the go command.
extern thread_local constinit int64_t CLOCK;
extern thread_local constinit int64_t CLOCK_UCI;
// Best lines the root searches and reports; the first gives the best move.
extern thread_local constinit int32_t multi_pv;

// The root moves a search may choose from ("go searchmoves"), legal ones only; none listed means every move.
constexpr int search_moves_capacity = 256;
extern thread_local constinit uint16_t search_moves[search_moves_capacity];
extern thread_local constinit int search_move_count;

// Every limit back to none; the go command then sets those its line gives.
void limits_reset();

// True when nothing but a "stop" (or a ponderhit) ends the search: the best move is then held.
inline bool best_move_held() { return infinite_search || PONDERING; }

// True when the search has a limit of its own that ends it without a "stop".
bool search_limited();

// Wall-clock microseconds from a fixed point (a monotonic clock: only differences mean anything).
int64_t clock_();

// This thread's limits as a value, for a helper to take over the main thread's.
struct limits_copy {
    int32_t depth;
    uint64_t nodes;
    int32_t mate;
    int64_t time_max, time_desired, time_easy, time_ordinary, time_battle;
    float factor;
    uint8_t pondering, analysis;
    bool infinite;
    int64_t clock, clock_uci;
    int32_t lines;
    int move_count;
    uint16_t moves[search_moves_capacity];
};
void limits_save(limits_copy& copy);
void limits_load(const limits_copy& copy);

}  // namespace velkoro
