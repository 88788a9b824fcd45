// The time manager: what its limits must do on every clock, not the numbers its formulas give.
#include "search/time_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "protocol/engine.h"
#include "protocol/startup.h"
#include "search/parameters.h"
#include "search/request.h"
#include "search/worker.h"

namespace velkoro {
namespace {

// White to move with `clock` milliseconds (both sides alike), `increment` a move, `moves` to the time control.
search_request clock_request(int64_t clock, int64_t increment = 0, int64_t moves = 0, int64_t overhead = 0) {
    search_request r;
    for (int side = 0; side < 2; ++side) {
        r.clock_given[side] = true;
        r.clock[side] = clock * 1000;
        r.increment[side] = increment * 1000;
    }
    r.moves_to_go = moves;
    r.move_overhead = overhead * 1000;
    return r;
}

// The limits of a search of White's move; a new game starts a new time-control period.
const search_limits& allocate(const search_request& r, bool new_game = true) {
    engine_initialization();
    search_worker& w = engine_worker();
    w.board.position.white_to_move = 1;
    w.root.GAME_NEW = new_game ? 1 : 0;
    search_prepare(w, r);
    return w.limits;
}

// The tuned and the original parameter set, each in its turn, the default again afterwards.
template <typename Body>
void for_both_sets(Body body) {
    for (const parameter_set set : {parameter_set::design, parameter_set::tuned}) {
        parameters_select(set);
        body(set);
    }
    parameters_select(parameter_set_default);
}

// The most a move may take: the clock less the overhead, less a margin for the answer to arrive (half of a
// clock under 100 ms). Whatever the branch, the hard limit stays inside it and every soft stop below it.
TEST(TimeManager, EveryBranchKeepsTheHardLimitInsideTheClockLessTheOverhead) {
    for_both_sets([](parameter_set) {
        for (const int64_t overhead : {0, 100})
            for (const int64_t clock : {20, 35, 60, 100, 300, 600, 999, 1500, 2500, 10000, 60000, 600000})
                for (const int64_t inc : {0, 10, 100, 1000, 5000, 100000})
                    for (const int64_t moves : {0, 1, 2, 3, 10, 40}) {
                        const search_limits& l = allocate(clock_request(clock, inc, moves, overhead));
                        const int64_t left = std::max<int64_t>(clock - overhead, 0) * 1000;
                        const int64_t ceiling = std::max<int64_t>(left - std::min<int64_t>(left / 2, 50000), 0);
                        const std::string where = std::to_string(clock) + " ms + " + std::to_string(inc) + ", " +
                                                  std::to_string(moves) + " moves, overhead " +
                                                  std::to_string(overhead);
                        EXPECT_GE(l.time_max, 0) << where;
                        EXPECT_LE(l.time_max, ceiling) << where;
                        EXPECT_GE(l.time_desired, 5000) << where;  // never nothing to think with
                        EXPECT_EQ(l.analysis, 0) << where;
                    }
    });
}

// Moves to go share the clock: the fewer there are, the more each may take; the clock and the increment only add.
TEST(TimeManager, MoreTimeForFewerMovesToGoAMoreClockOrALargerIncrement) {
    for_both_sets([](parameter_set set) {
        const std::string name = set == parameter_set::tuned ? "tuned" : "design";
        int64_t before = 0;
        for (const int64_t moves : {60, 40, 20, 10, 5, 3, 2, 1}) {
            const int64_t desired = allocate(clock_request(60000, 0, moves)).time_desired;
            EXPECT_GE(desired, before) << name << ": " << moves << " moves to go";
            before = desired;
        }
        for (const int64_t moves : {0, 30}) {
            before = 0;
            for (const int64_t clock : {200, 800, 1500, 3000, 10000, 60000, 300000}) {
                const int64_t desired = allocate(clock_request(clock, 0, moves)).time_desired;
                EXPECT_GE(desired, before) << name << ": " << clock << " ms, " << moves << " moves";
                before = desired;
            }
            before = 0;
            for (const int64_t inc : {0, 100, 1000, 3000}) {
                const int64_t desired = allocate(clock_request(60000, inc, moves)).time_desired;
                EXPECT_GE(desired, before) << name << ": increment " << inc << ", " << moves << " moves";
                before = desired;
            }
        }
    });
}

// Out of time: a clock at or under the overhead gets no time at all, a few milliseconds at most half of them, and
// the soft stops never come after the hard limit would.
TEST(TimeManager, ANearlyEmptyClockIsNotOverstepped) {
    for_both_sets([](parameter_set) {
        EXPECT_EQ(allocate(clock_request(800, 0, 0, 900)).time_max, 0);
        EXPECT_EQ(allocate(clock_request(900, 0, 40, 900)).time_max, 0);
        for (const int64_t clock : {1, 5, 12, 40}) {
            const search_limits& l = allocate(clock_request(clock));
            EXPECT_LE(l.time_max, clock * 1000 / 2) << clock << " ms";
        }
        const search_limits& l = allocate(clock_request(300));
        EXPECT_LE(l.time_easy, l.time_desired);
        EXPECT_LE(l.time_ordinary, l.time_desired);
    });
}

// A fixed time per move is a hard limit, less the overhead (at least 10 ms) but never less than half of it, and
// the first limit reached ends the search even on a long clock.
TEST(TimeManager, AFixedTimeIsAHardLimitLessTheOverhead) {
    search_request r;
    r.move_time = 1000000;
    EXPECT_EQ(allocate(r).time_max, 990000);
    r.move_overhead = 300000;
    EXPECT_EQ(allocate(r).time_max, 700000);
    r.move_overhead = 900000;
    EXPECT_EQ(allocate(r).time_max, 500000);
    search_request on_clock = clock_request(600000);
    on_clock.move_time = 500000;
    EXPECT_EQ(allocate(on_clock).time_max, 490000);
}

// Without a clock for the side to move the search analyses: no time rule applies, only a fixed time if given,
// and without any limit it runs until a stop.
TEST(TimeManager, NoClockForTheSideToMoveIsAnalysis) {
    search_request black_only;
    black_only.clock_given[1] = true;
    black_only.clock[1] = 5000000;
    search_request depth;
    depth.depth = 7;
    const search_request cases[] = {black_only, depth, search_request{}};
    for (const search_request& r : cases) {
        const search_limits& l = allocate(r);
        EXPECT_EQ(l.analysis, 1);
        EXPECT_EQ(l.time_max, time_unbounded);
        EXPECT_EQ(l.time_easy, time_unbounded);
        EXPECT_EQ(l.time_ordinary, time_unbounded);
        EXPECT_EQ(l.time_battle, time_unbounded);
    }
    EXPECT_FALSE(allocate(depth).infinite);
    EXPECT_EQ(allocate(depth).depth, 7);
    EXPECT_TRUE(allocate(black_only).infinite);
    EXPECT_TRUE(allocate(search_request{}).infinite);
}

// An interface that may ponder saves time on the moves it predicts: each move may then take more of the clock.
TEST(TimeManager, PonderingKeepsMoreTimeForEachMove) {
    for_both_sets([](parameter_set) {
        search_request r = clock_request(60000);
        const int64_t alone = allocate(r).time_desired;
        r.ponder_allowed = true;
        r.ponderhit_mode = 2;
        const int64_t sometimes = allocate(r).time_desired;
        r.ponderhit_mode = 3;
        const int64_t always = allocate(r).time_desired;
        EXPECT_GT(sometimes, alone);
        EXPECT_GT(always, sometimes);
        r.ponder = true;  // "go ponder" itself changes nothing of the allocation
        EXPECT_EQ(allocate(r).time_desired, always);
        EXPECT_EQ(allocate(r).pondering, 1);
    });
}

// A period is judged against its start: less time one move later is the same period (a factor below one), more
// moves to go or more time than it started with is a new one, and a clock well ahead of the period's pace does
// not give one move half of it.
TEST(TimeManager, ThePeriodIsKeptWhileTheMovesToGoCountDown) {
    const search_worker& w = engine_worker();
    allocate(clock_request(60000, 0, 40));
    EXPECT_EQ(w.root.total_moves, 40);
    EXPECT_LT(allocate(clock_request(30000, 0, 39), false).factor, 1.0f);
    EXPECT_EQ(w.root.total_moves, 40);
    EXPECT_FLOAT_EQ(allocate(clock_request(30000, 0, 40), false).factor, 1.0f);
    allocate(clock_request(10000, 0, 10));
    EXPECT_FLOAT_EQ(allocate(clock_request(120000, 0, 5), false).factor, 1.0f);
    EXPECT_EQ(w.root.total_moves, 5);

    allocate(clock_request(60000, 0, 40));
    const search_limits& ahead = allocate(clock_request(45000, 0, 20), false);
    EXPECT_GT(ahead.factor, 1.2f);
    EXPECT_LT(ahead.time_max, (45000000 - 500000) * 45 / 100);
}

// Clocks, increments and moves to go of any size give limits within range.
TEST(TimeManager, AbsurdClocksGiveBoundedLimits) {
    const search_request cases[] = {
        clock_request(-5000),          clock_request(0, 0, 1),
        clock_request(0, 0, 5),        clock_request(2147483647, 2147483647, 10000),
        clock_request(5000, -100, -7),
    };
    for (const search_request& r : cases) {
        const search_limits& l = allocate(r);
        EXPECT_GE(l.time_max, 0);
        EXPECT_GE(l.time_desired, 5000);
        EXPECT_EQ(l.analysis, 0);
    }
}

}  // namespace
}  // namespace velkoro
