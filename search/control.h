// How a running search is heard from and stopped: the listener it reports to, the polls between nodes, the halt.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/variation.h"

namespace velkoro {

struct search_worker;

// One line of a report as the search found it: its moves, depth and score, and the counts beside them.
struct line_report {
    int depth;     // half-plies
    int seldepth;  // plies
    int multipv;   // the line's number among several, 0 when one is searched
    // The score in the window it came from: the tables' result where they know the root, unless the search
    // proved a mate that agrees with it.
    int32_t alpha, value, beta;
    int outcome;  // the tables' result for the side to move (1 win, 0 draw, -1 loss), tablebase_failed if unknown
    const position_record* root;  // the position searched
    int64_t since_go;             // microseconds
    uint64_t nodes;               // of every thread of the search
    int hashfull;                 // per mille
    int length;                   // moves of the line, the first the root move
    uint16_t pv[pv_length_maximum];
};

// What the search tells the outside world and asks of it. The protocol layer implements it; the search calls it
// from the thread that runs the search, with the worker that searches, never from a hot path (a poll comes every
// few hundred nodes).
class search_listener {
  public:
    // Reads and acts on the input waiting now, without waiting; a "stop" among it calls search_halt.
    virtual void poll_input() = 0;
    // Waits up to `microseconds` for input, then acts on what came as poll_input does.
    virtual void wait_input(int64_t microseconds) = 0;
    // The periodic status line, printed when due; `since_go` is the time since the go command.
    virtual void status(search_worker& w, int64_t since_go) = 0;
    // An iteration of `depth` plies begins.
    virtual void iteration_started(int depth) = 0;
    // The root starts on its `number`-th move.
    virtual void current_move(uint32_t move, int number) = 0;
    // Whether lines are wanted: their moves are walked out of the table only then.
    virtual bool wants_lines() const = 0;
    // A line: a new best root move, each line of an iteration that found several, the last lines of the search.
    virtual void line(const line_report& report) = 0;
    // The search is over: its best move and the reply expected to it (0 for none).
    virtual void best_move(uint32_t move, uint32_t ponder) = 0;

  protected:
    ~search_listener() = default;
};

// A listener that says nothing and hears nothing: a worker's until another is given.
search_listener& silent_listener();

// Why a search ends: the interface releases it (stop, ponderhit, a new game, the end of input), or a limit is
// reached (depth and hard time share a number, then the three soft time rules, nodes, a mate found, the soft
// stops of a falling score and of a stable best move).
enum halt_reason : int {
    halt_stop = 0,
    halt_limit = 1,
    halt_battle = 2,
    halt_easy = 3,
    halt_ordinary = 4,
    halt_ponderhit = 5,
    halt_ponderhit_easy = 6,
    halt_nodes = 7,
    halt_mate = 8,
    halt_drop = 9,
    halt_stable = 10,
};
constexpr bool released_by_interface(int reason) {
    return reason == halt_stop || reason == halt_ponderhit || reason == halt_ponderhit_easy;
}

// Thrown by search_halt and caught by the search driver; no frame in between owns a resource.
struct search_abort {
    int reason;
};

// How a worker's polls stand: whether it searches, and when it next looks at the clock and the input.
struct poll_state {
    uint8_t jump_ok = 0;  // 1 while the worker searches; polls and halts act only then
    int32_t countdown = 0;
    int64_t input_looked_at = 0;  // time since go when the input was last looked at
};

// Leaves the worker's running search at once; does nothing when it runs none. The reason is informative only.
void search_halt(search_worker& w, int reason);

// Nodes of the worker's running or last search: makes of both colours and null moves.
uint64_t node_count(const search_worker& w);
// The same summed over the threads of the search, as the main thread sees it.
uint64_t nodes_searched(const search_worker& w);

// Every few hundred nodes the search looks at its node limit, the clock and the input (node_tick counts them).
constexpr int32_t poll_interval = 256;
void node_poll(search_worker& w);

// After each root iteration of `depth` half-plies: the depth and mate limits, the status line, the time rules
// (with the root's flags), input.
void iteration_poll(search_worker& w, int depth);
// The part of it every search shares: a helper's stop; on the main thread the depth and mate limits, the status
// line and the hard time limit. Returns the thinking time so far (negative while pondering), -1 on a helper.
int64_t iteration_limits_poll(search_worker& w, int depth);

// Before a search: the polls start counting afresh.
void polls_start(search_worker& w);

// While the best move is held, waits for the input that releases it.
void hold_best_move(search_worker& w);

}  // namespace velkoro
