// Polls of a running search: the node limit, the clock against the time limits, the listener's input; the halt.
#include "search/control.h"

#include "board/make.h"
#include "search/conventions.h"
#include "search/limits.h"
#include "search/parameters.h"
#include "search/root.h"
#include "search/threads.h"

namespace velkoro {

thread_local constinit uint8_t jump_ok = 0;
thread_local constinit int32_t poll_countdown = poll_interval;

namespace {

thread_local constinit int64_t input_looked_at = 0;  // time since go when the input was last looked at

class quiet_listener final : public search_listener {
  public:
    void poll_input() override {}
    void wait_input(int64_t) override { search_halt(halt_stop); }  // nothing will ever release a held move
    void status(int64_t) override {}
    void iteration_started(int) override {}
    void current_move(uint32_t, int) override {}
    void best_line(int64_t, int32_t, int32_t, int32_t) override {}
    void lines_report(int64_t) override {}
    void finished(int64_t) override {}
};

quiet_listener quiet;

// Thinking time (none while pondering) and time since go.
struct elapsed_times {
    int64_t thinking;
    int64_t since_go;
};

elapsed_times read_clocks() {
    const int64_t now = clock_();
    return {PONDERING ? -1000000 : now - CLOCK, now - CLOCK_UCI};
}

// A mate for the side to move in at most `moves` moves: the score of a mate given at ply 2 * moves - 1 or sooner.
bool mate_within(int32_t value, int32_t moves) { return value >= score_mate - (2 * moves - 1); }

}  // namespace

search_listener& silent_listener() { return quiet; }
thread_local constinit search_listener* LISTENER = &quiet;

void search_halt(int reason) {
    if (jump_ok) throw search_abort{reason};
}

uint64_t node_count() { return BOARD.move_white_number + BOARD.move_black_number + move_null_number; }

uint64_t nodes_searched() { return thread_number == 0 ? node_count() + helpers_nodes() : node_count(); }

void polls_start() {
    input_looked_at = 0;
    poll_countdown =
        node_limit ? static_cast<int32_t>(node_limit < poll_interval ? node_limit : poll_interval) : poll_interval;
}

void node_poll() {
    poll_countdown = poll_interval;
    // A helper only tells its count and listens for the main thread's stop.
    if (thread_number > 0) {
        helper_nodes_publish(node_count());
        if (helpers_told_to_stop()) search_halt(halt_stop);
        return;
    }
    if (node_limit) {
        main_nodes_publish(node_count());
        const uint64_t nodes = nodes_searched();
        if (nodes >= node_limit) search_halt(halt_nodes);
        // The next poll comes exactly at the limit.
        if (node_limit - nodes < poll_interval) poll_countdown = static_cast<int32_t>(node_limit - nodes);
    }
    const elapsed_times t = read_clocks();
    LISTENER->status(t.since_go);
    if (t.thinking > TIME_MAX) search_halt(halt_limit);
    // The clock is cheap to read, the input is not: it is looked at once a millisecond.
    if (t.since_go - input_looked_at >= 1000) {
        input_looked_at = t.since_go;
        LISTENER->poll_input();
    }
}

void iteration_poll(int depth) {
    if (thread_number > 0) {
        if (helpers_told_to_stop()) search_halt(halt_stop);
        return;
    }
    const elapsed_times t = read_clocks();
    if (depth / 2 >= DEPTH) search_halt(halt_limit);
    if (mate_limit && mate_within(root_value, mate_limit)) search_halt(halt_mate);
    LISTENER->status(t.since_go);
    if (t.thinking > TIME_MAX) search_halt(halt_limit);
    if (depth / 2 > 7) {
        if (!MOVE_BAD && t.thinking >= TIME_BATTLE) search_halt(halt_battle);
        if (EASY && t.thinking >= TIME_EASY) search_halt(halt_easy);
        if (!MOVE_BATTLE && !MOVE_BAD && t.thinking >= TIME_ORDINARY) search_halt(halt_ordinary);
        // A falling score buys time, but not the whole way to the hard limit.
        if (MOVE_BAD && t.thinking >= TIME_DROP) search_halt(halt_drop);
        const int stable = PARAMETERS.time_stable_iterations;
        if (stable && root_stable >= stable && !MOVE_BAD && t.thinking >= TIME_STABLE) search_halt(halt_stable);
    }
    LISTENER->poll_input();
}

void hold_best_move() {
    // A ponderhit ends the hold by clearing PONDERING; a stop leaves through search_halt.
    while (best_move_held()) LISTENER->wait_input(10000);
}

}  // namespace velkoro
