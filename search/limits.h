// What bounds a search: depth, nodes, a mate to find, the thinking-time targets, pondering and analysis mode.
// Each search thread's worker has its own: the helpers of a search take the main thread's.
#pragma once

#include <cstdint>

namespace velkoro {

constexpr int64_t time_unbounded = 0xfffffffffffffff;
constexpr int32_t depth_unbounded = 255;
constexpr int search_moves_capacity = 256;

// One search's limits, in one record: a helper takes the main thread's by assignment.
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
// True when nothing but a "stop" (or a ponderhit) ends the search: the best move is then held.
inline bool best_move_held(const search_limits& l) { return l.infinite || l.pondering; }

// True when the search has a limit of its own that ends it without a "stop".
inline bool search_limited(const search_limits& l) {
    return l.depth != depth_unbounded || l.nodes != 0 || l.mate != 0 || l.time_max != time_unbounded;
}

// Wall-clock microseconds from a fixed point (a monotonic clock: only differences mean anything); the time
// manager's.
int64_t clock_();

}  // namespace velkoro
