// What bounds a search: depth, nodes, a mate to find, the thinking-time targets, pondering and analysis mode.
// Each search thread has its own: the helpers of a search take the main thread's, another thread (a game of
// the data generator) sets its own.
#pragma once

#include <cstdint>

namespace velkoro {

constexpr int64_t time_unbounded = 0xfffffffffffffff;
constexpr int32_t depth_unbounded = 255;
constexpr int search_moves_capacity = 256;

// One thread's limits, in one record: a helper takes the main thread's by assignment.
struct search_limits {
    // Depth limit in plies; depth_unbounded when none.
    int32_t depth = depth_unbounded;
    // Nodes after which the search stops; 0 when none.
    uint64_t nodes = 0;
    // Stop once a mate in this many moves or fewer is proved; 0 when none.
    int32_t mate = 0;
    // Thinking-time limits in microseconds: the hard limit; the target, which also decides which reports are
    // worth printing; the soft stops when the best move looks obvious, when it is neither contested nor falling,
    // and unless the score is falling.
    int64_t time_max = time_unbounded;
    int64_t time_desired = time_unbounded;
    int64_t time_easy = time_unbounded;
    int64_t time_ordinary = time_unbounded;
    int64_t time_battle = time_unbounded;
    // The soft stop of a falling score (unbounded: it thinks on to the hard limit), and the early stop of a best
    // move that has stood for several iterations.
    int64_t time_drop = time_unbounded;
    int64_t time_stable = time_unbounded;
    // Time per move now against the period's start.
    float factor = 1.0f;
    // 1 while pondering: no time limit applies, the best move waits for ponderhit.
    uint8_t pondering = 0;
    // No clock for the side to move.
    uint8_t analysis = 0;
    // The best move waits for "stop" even when the iterations end.
    bool infinite = false;
    // Start of the thinking time (moved by a ponderhit under "Never"), and the wall-clock time of the go command.
    int64_t clock = 0;
    int64_t clock_uci = 0;
    // Best lines the root searches and reports; the first gives the best move.
    int32_t lines = 1;
    // The root moves a search may choose from ("go searchmoves"), legal ones only; none listed means every move.
    int move_count = 0;
    uint16_t moves[search_moves_capacity]{};
};
extern thread_local constinit search_limits LIMITS;

// The limits under the names the search reads them by.
#define DEPTH (LIMITS.depth)
#define node_limit (LIMITS.nodes)
#define mate_limit (LIMITS.mate)
#define TIME_MAX (LIMITS.time_max)
#define TIME_DESIRED (LIMITS.time_desired)
#define TIME_EASY (LIMITS.time_easy)
#define TIME_ORDINARY (LIMITS.time_ordinary)
#define TIME_BATTLE (LIMITS.time_battle)
#define TIME_DROP (LIMITS.time_drop)
#define TIME_STABLE (LIMITS.time_stable)
#define time_factor (LIMITS.factor)
#define PONDERING (LIMITS.pondering)
#define ANALYSIS (LIMITS.analysis)
#define infinite_search (LIMITS.infinite)
#define CLOCK (LIMITS.clock)
#define CLOCK_UCI (LIMITS.clock_uci)
#define multi_pv (LIMITS.lines)
#define search_moves (LIMITS.moves)
#define search_move_count (LIMITS.move_count)

// Every limit back to none; the go command then sets those its line gives.
void limits_reset();

// True when nothing but a "stop" (or a ponderhit) ends the search: the best move is then held.
inline bool best_move_held() { return infinite_search || PONDERING; }

// True when the search has a limit of its own that ends it without a "stop".
bool search_limited();

// Wall-clock microseconds from a fixed point (a monotonic clock: only differences mean anything).
int64_t clock_();

}  // namespace velkoro
