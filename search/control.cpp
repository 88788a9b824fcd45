// Polls of a running search: the node limit, the clock against the time limits, the listener's input; the halt.
#include "search/control.h"

#include "board/make.h"
#include "search/conventions.h"
#include "search/limits.h"
#include "search/parameters.h"
#include "search/root.h"
#include "search/threads.h"
#include "search/time_manager.h"
#include "search/worker.h"

namespace velkoro {

namespace {

class quiet_listener final : public search_listener {
  public:
    void poll_input() override {}
    void wait_input(int64_t) override {}
    void status(search_worker&, int64_t) override {}
    void iteration_started(int) override {}
    void current_move(uint32_t, int) override {}
    bool wants_lines() const override { return false; }
    void line(const line_report&) override {}
    void best_move(uint32_t, uint32_t) override {}
};

quiet_listener quiet;

// Thinking time (none while pondering) and time since go.
struct elapsed_times {
    int64_t thinking;
    int64_t since_go;
};

elapsed_times read_clocks(const search_limits& l) {
    const int64_t now = clock_();
    return {l.pondering ? -1000000 : now - l.clock, now - l.clock_uci};
}

// A mate for the side to move in at most `moves` moves: the score of a mate given at ply 2 * moves - 1 or sooner.
bool mate_within(int32_t value, int32_t moves) { return value >= score_mate - (2 * moves - 1); }

}  // namespace

search_listener& silent_listener() { return quiet; }

void search_halt(search_worker& w, int reason) {
    if (w.polls.jump_ok) throw search_abort{reason};
}

uint64_t node_count(const search_worker& w) {
    return w.board.move_white_number + w.board.move_black_number + w.move_null_number;
}

uint64_t nodes_searched(const search_worker& w) {
    return w.thread_number == 0 ? node_count(w) + helpers_nodes(*w.shared) : node_count(w);
}

void polls_start(search_worker& w) {
    const uint64_t limit = w.limits.nodes;
    w.polls.input_looked_at = 0;
    w.polls.countdown = limit ? static_cast<int32_t>(limit < poll_interval ? limit : poll_interval) : poll_interval;
}

void node_poll(search_worker& w) {
    w.polls.countdown = poll_interval;
    // A helper only tells its count and listens for the main thread's stop.
    if (w.thread_number > 0) {
        helper_nodes_publish(w, node_count(w));
        if (helpers_told_to_stop(w)) search_halt(w, halt_stop);
        return;
    }
    const search_limits& l = w.limits;
    if (l.nodes) {
        main_nodes_publish(w, node_count(w));
        const uint64_t nodes = nodes_searched(w);
        if (nodes >= l.nodes) search_halt(w, halt_nodes);
        // The next poll comes exactly at the limit.
        if (l.nodes - nodes < poll_interval) w.polls.countdown = static_cast<int32_t>(l.nodes - nodes);
    }
    const elapsed_times t = read_clocks(l);
    w.listener->status(w, t.since_go);
    if (t.thinking > l.time_max) search_halt(w, halt_limit);
    // The clock is cheap to read, the input is not: it is looked at once a millisecond.
    if (t.since_go - w.polls.input_looked_at >= 1000) {
        w.polls.input_looked_at = t.since_go;
        w.listener->poll_input();
    }
}

int64_t iteration_limits_poll(search_worker& w, int depth) {
    if (w.thread_number > 0) {
        if (helpers_told_to_stop(w)) search_halt(w, halt_stop);
        return -1;
    }
    const search_limits& l = w.limits;
    const elapsed_times t = read_clocks(l);
    if (depth / 2 >= l.depth) search_halt(w, halt_limit);
    if (l.mate && mate_within(w.root.root_value, l.mate)) search_halt(w, halt_mate);
    w.listener->status(w, t.since_go);
    if (t.thinking > l.time_max) search_halt(w, halt_limit);
    return t.thinking;
}

void iteration_poll(search_worker& w, int depth) {
    const int64_t thinking = iteration_limits_poll(w, depth);
    if (w.thread_number > 0) return;
    if (const int reason = time_soft_stop(w, depth, thinking); reason != time_go_on) search_halt(w, reason);
    w.listener->poll_input();
}

void hold_best_move(search_worker& w) {
    // A ponderhit ends the hold by clearing pondering; a stop leaves through search_halt. Without a listener
    // nothing will ever release it.
    if (w.listener == &quiet) search_halt(w, halt_stop);
    while (best_move_held(w.limits)) w.listener->wait_input(10000);
}

}  // namespace velkoro
