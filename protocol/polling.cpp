// Polls of a running search: the clock against the limits, the status line, and input read and dispatched.
#include "protocol/polling.h"

#include "protocol/input.h"
#include "protocol/limits.h"
#include "protocol/report.h"
#include "protocol/uci.h"
#include "search/root.h"

namespace velkoro {

uint8_t jump_ok = 0;

void search_halt(int reason) {
    if (jump_ok) throw search_abort{reason};
}

int question_input() { return input_waiting() ? 1 : 0; }

namespace {

// Thinking time (none while pondering) and time since go.
struct elapsed_times {
    int64_t thinking;
    int64_t since_go;
};

elapsed_times read_clocks() {
    const int64_t now = clock_();
    return {PONDERING ? -1000000 : now - CLOCK, now - CLOCK_UCI};
}

void status_line_when_due(int64_t since_go) {
    if (since_go - SEND > 1000000) notify(since_go);
}

// Every waiting line goes through the dispatcher; a stop among them leaves from inside.
void dispatch_waiting_lines() {
    static char line[input_line_size];
    while (question_input()) {
        if (!read_line(line)) {
            // End of input: a search with a limit of its own runs to it; one that would wait for a "stop"
            // that can no longer come ends now. The command loop then ends the process.
            if (PONDERING || (TIME_MAX == time_unbounded && DEPTH == 255)) search_halt(0);
            return;
        }
        parse(line);
    }
}

}  // namespace

void search_poll() {
    const elapsed_times t = read_clocks();
    status_line_when_due(t.since_go);
    if (t.thinking > TIME_MAX) search_halt(1);
    dispatch_waiting_lines();
}

void iteration_poll(int depth) {
    const elapsed_times t = read_clocks();
    if (depth / 2 == DEPTH) search_halt(1);
    status_line_when_due(t.since_go);
    if (t.thinking > TIME_MAX) search_halt(1);
    if (depth / 2 > 7) {
        if (!MOVE_BAD && t.thinking >= TIME_BATTLE) search_halt(2);
        if (EASY && t.thinking >= TIME_EASY) search_halt(3);
        if (!MOVE_BATTLE && !MOVE_BAD && t.thinking >= TIME_ORDINARY) search_halt(4);
    }
    dispatch_waiting_lines();
}

}  // namespace velkoro
