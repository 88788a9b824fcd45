// The UCI listener: waiting lines go through the dispatcher, reports go out as info lines and the best move.
#include "protocol/uci_listener.h"

#include "protocol/engine.h"
#include "protocol/input.h"
#include "protocol/report.h"
#include "protocol/uci.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/root.h"
#include "search/strength.h"

namespace velkoro {

int question_input() { return input_waiting() ? 1 : 0; }

namespace {

// Every waiting line goes through the dispatcher; a stop among them leaves from inside.
void dispatch_waiting_lines(int64_t wait) {
    static char line[input_line_size];
    while (input_waiting(wait)) {
        wait = 0;
        if (!read_line(line)) {
            // End of input: a search with a limit of its own runs to it; one that would wait for a "stop"
            // that can no longer come ends now, and so does a level's pause, with no one left to wait for it.
            // The command loop then ends the process.
            search_worker& w = engine_worker();
            if (best_move_held(w.limits) || strength_pausing(w.strength) || !search_limited(w.limits))
                search_halt(w, halt_stop);
            return;
        }
        parse(line);
    }
}

class uci_listener final : public search_listener {
  public:
    void poll_input() override { dispatch_waiting_lines(0); }
    void wait_input(int64_t microseconds) override { dispatch_waiting_lines(microseconds); }
    void status(search_worker& w, int64_t since_go) override { status_line_when_due(w, since_go); }
    void iteration_started(int depth) override { depth_line(depth); }
    void current_move(uint32_t move, int number) override { current_move_line(move, number); }
    bool wants_lines() const override { return !report_silent; }
    void line(const line_report& report) override { print_line(report); }
    void best_move(uint32_t move, uint32_t ponder) override { print_best_move(move, ponder); }
};

uci_listener listener;

}  // namespace

void uci_listener_install() { engine_worker().listener = &listener; }

}  // namespace velkoro
