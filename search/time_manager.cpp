// Time allocation of a search on the clock: a target time, the soft stops and a hard limit, the time rules that
// end a search after an iteration, and the wall clock they are measured on.
#include "search/time_manager.h"

#include <algorithm>
#include <ctime>

#include "search/control.h"
#include "search/parameters.h"
#include "search/request.h"
#include "search/worker.h"

namespace velkoro {

namespace {

// The Move Overhead, at least 10 ms, is kept of a fixed time per move for the answer to travel; of a very
// short one, half.
int64_t move_time_limit(int64_t move_time, int64_t overhead) {
    move_time = std::max<int64_t>(move_time, 1000);
    return std::max(move_time - std::max<int64_t>(overhead, 10000), move_time / 2);
}

// The most one move may take out of the time left: the answer must reach the interface while the clock still
// runs, so a margin stays behind, half of a clock of under 100 ms.
int64_t hard_ceiling(int64_t time_left) { return time_left - std::min<int64_t>(time_left / 2, 50000); }

int64_t percent_of(int64_t time, int percent) { return time * percent / 100; }

// A share of the time left, and of the increment that comes back with the move.
int64_t clock_share(int64_t time_left, int64_t inc, int percent) {
    return percent_of(time_left, percent) + percent_of(inc, PARAMETERS.time_increment_share);
}

// Time that may be spent out of a remaining time: keeps a safety margin.
int64_t usable(int64_t time, int numerator, int denominator) {
    return std::max(time * numerator / denominator, time - 500000);
}

// With a known number of moves to the next time control.
int64_t allocate_period(search_worker& w, int64_t usable_time, int64_t inc, int64_t n, int64_t period_total) {
    search_limits& l = w.limits;
    root_state& root = w.root;
    root.movestogo_old = static_cast<int32_t>(n);
    const float denominator = static_cast<float>(period_total) * static_cast<float>(n);
    l.factor =
        denominator > 0 ? static_cast<float>(root.total_moves) * static_cast<float>(usable_time) / denominator : 1.0f;
    // A clock well ahead of the period's pace would otherwise grant one move about half of it: above 1.2 the
    // factor counts as 1.2, which keeps both limits where they stand just below it.
    const float factor = n > 2 ? std::min(l.factor, 1.2f) : l.factor;
    int64_t desired;
    if (factor < 1)
        desired = usable_time / n + inc;
    else
        desired = static_cast<int64_t>(
            std::min(static_cast<float>(inc) + static_cast<float>(usable_time / n) * factor * factor,
                     static_cast<float>(usable_time)));
    if (n > 2) {
        const float share = static_cast<float>(n + 2) / static_cast<float>(3 * n);
        l.time_max = static_cast<int64_t>(
            std::min(share * static_cast<float>(usable_time) * factor, 6.0f * static_cast<float>(desired)));
    } else {
        l.time_max = (usable_time * n + usable_time) / (2 * n);
    }
    l.time_max = std::max<int64_t>(l.time_max, 10000);
    return desired;
}

// Sudden death: a share of the remaining time, less when the clock is low.
int64_t allocate_sudden_death(search_limits& l, int64_t m, int64_t inc, int64_t reserve) {
    const search_parameters& p = PARAMETERS;
    const int64_t h = m / 20;
    int64_t desired, battle;
    if (inc < h) {
        desired =
            m / std::max<int64_t>(((p.time_moves - reserve) * m / 20 - p.time_increment_weight * inc) / h, 1) + inc;
        battle = m / std::max<int64_t>((p.time_max_moves * m / 20 - p.time_max_increment * inc) / h, 1);
    } else {
        desired = m / (28 - reserve) + inc;
        battle = m / 2;
    }
    if (m < 500000) {
        desired = 5000;
        // Never more than half of what is left: a fixed 10 ms would overstep a clock of a few milliseconds.
        l.time_max = std::min<int64_t>(10000, m / 2);
    } else if (m < 1000000 && inc < 500000) {
        desired = m / 80;
        l.time_max = h;
    } else if (m < 2000000 && inc < 500000) {
        l.time_max = m / 10;
    } else {
        l.time_max = battle;
    }
    return desired;
}

}  // namespace

int64_t clock_() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);  // immune to the clock being set
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void time_allocate(search_worker& w, const search_request& r) {
    search_limits& l = w.limits;
    root_state& root = w.root;
    const int64_t move_time = r.move_time == time_none ? time_unbounded : move_time_limit(r.move_time, r.move_overhead);

    // Pondering saves time on the moves it predicts, so more of the clock may go into each move.
    int64_t reserve = 0;
    if (r.ponder_allowed) reserve = r.ponderhit_mode == 3 ? 6 : r.ponderhit_mode == 2 ? 4 : 0;

    // The lag between interface and engine is kept back from both clocks before anything is allocated.
    int64_t clock[2];
    for (int side = 0; side < 2; ++side) clock[side] = std::max<int64_t>(r.clock[side] - r.move_overhead, 0);
    const int us = w.board.position.white_to_move ? 0 : 1;
    if (!r.clock_given[us]) {
        l.time_max = move_time;
        l.analysis = 1;
        // A request that sets no limit at all analyses until "stop", as "go infinite" does.
        if (!search_limited(l)) l.infinite = true;
        return;
    }
    const int64_t time_left = clock[us];
    const int64_t inc = std::max<int64_t>(r.increment[us], 0);
    const int64_t m = std::max<int64_t>(usable(time_left, 9, 10), 0);

    // A new period: a new game, more moves to go than last time, or more time than the period started with
    // (the totals of an earlier period say nothing about this one).
    if (root.GAME_NEW || r.moves_to_go > root.movestogo_old || usable(time_left, 95, 100) > root.total_time[us]) {
        root.total_moves = static_cast<int32_t>(r.moves_to_go);
        for (int side = 0; side < 2; ++side) root.total_time[side] = usable(clock[side], 95, 100);
    }

    int64_t desired = r.moves_to_go > 0 ? allocate_period(w, m, inc, r.moves_to_go, root.total_time[us])
                                        : allocate_sudden_death(l, m, inc, reserve);
    const search_parameters& p = PARAMETERS;
    // Whatever the allocation grants, one move takes no more than a share of the clock and of the increment.
    if (p.time_max_share) l.time_max = std::min(l.time_max, clock_share(time_left, inc, p.time_max_share));
    l.time_max = std::min({l.time_max, std::max<int64_t>(hard_ceiling(time_left), 0), move_time});
    desired = std::max<int64_t>(desired, 5000);
    l.time_desired = desired;
    l.time_easy = percent_of(desired, p.time_easy);
    l.time_battle = percent_of(desired, p.time_battle);
    l.time_ordinary = percent_of(desired, p.time_ordinary);
    if (p.time_drop)
        l.time_drop = std::min(percent_of(desired, p.time_drop), clock_share(time_left, inc, p.time_drop_share));
    if (p.time_stable_iterations) l.time_stable = percent_of(desired, p.time_stable);
    l.analysis = 0;
}

int time_soft_stop(const search_worker& w, int depth, int64_t thinking) {
    const search_limits& l = w.limits;
    const root_state& root = w.root;
    if (depth / 2 <= 7) return time_go_on;
    if (!root.MOVE_BAD && thinking >= l.time_battle) return halt_battle;
    if (root.EASY && thinking >= l.time_easy) return halt_easy;
    if (!root.MOVE_BATTLE && !root.MOVE_BAD && thinking >= l.time_ordinary) return halt_ordinary;
    // A falling score buys time, but not the whole way to the hard limit.
    if (root.MOVE_BAD && thinking >= l.time_drop) return halt_drop;
    const int stable = PARAMETERS.time_stable_iterations;
    if (stable && root.root_stable >= stable && !root.MOVE_BAD && thinking >= l.time_stable) return halt_stable;
    return time_go_on;
}

}  // namespace velkoro
