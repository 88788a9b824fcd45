// How a running search is heard from and stopped: the listener it reports to, the polls between nodes, the halt.
#pragma once

#include <cstdint>

namespace velkoro {

// What the search tells the outside world and asks of it. The protocol layer implements it; the search calls it
// from the thread that runs the search, never from a hot path (a poll comes every few hundred nodes).
class search_listener {
  public:
    // Reads and acts on the input waiting now, without waiting; a "stop" among it calls search_halt.
    virtual void poll_input() = 0;
    // Waits up to `microseconds` for input, then acts on what came as poll_input does.
    virtual void wait_input(int64_t microseconds) = 0;
    // The periodic status line, printed when due; `since_go` is the time since the go command.
    virtual void status(int64_t since_go) = 0;
    // An iteration of `depth` plies begins.
    virtual void iteration_started(int depth) = 0;
    // The root starts on its `number`-th move.
    virtual void current_move(uint32_t move, int number) = 0;
    // A new best root move with its score `value` from the window (alpha, beta).
    virtual void best_line(int64_t since_go, int32_t alpha, int32_t value, int32_t beta) = 0;
    // An iteration has found all its lines (several lines only): root_lines, best first.
    virtual void lines_report(int64_t since_go) = 0;
    // The search is over: the last report (of every line when there are several) and the best move.
    virtual void finished(int64_t since_go) = 0;

  protected:
    ~search_listener() = default;
};

// Where the search reports; a listener that says nothing and hears nothing until one is installed.
extern thread_local constinit search_listener* LISTENER;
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

extern thread_local constinit uint8_t jump_ok;  // 1 while this thread searches; polls and halts act only then

// Leaves the running search at once; does nothing when no search runs. The reason is informative only.
void search_halt(int reason);

// Nodes of this thread's running or last search: makes of both colours and null moves.
uint64_t node_count();
// The same summed over the threads of the search, as the main thread sees it.
uint64_t nodes_searched();

// Every few hundred nodes the search looks at its node limit, the clock and the input.
constexpr int32_t poll_interval = 256;
extern thread_local constinit int32_t poll_countdown;
void node_poll();
// Counts a node about to be made; runs the poll when it is due, before anything changes.
inline void node_tick() {
    if (--poll_countdown <= 0) node_poll();
}

// After each root iteration of `depth` half-plies: the depth and mate limits, the status line, the time rules
// (with the root's flags), input.
void iteration_poll(int depth);

// Before a search: the polls start counting afresh.
void polls_start();

// While the best move is held, waits for the input that releases it.
void hold_best_move();

}  // namespace velkoro
