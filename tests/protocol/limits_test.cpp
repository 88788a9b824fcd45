// Time allocation of the go line: the limits worked by hand for the clock situations that decide them.
#include "protocol/limits.h"

#include <gtest/gtest.h>

#include <string>

#include "board/position.h"
#include "protocol/engine.h"
#include "protocol/options.h"
#include "protocol/uci.h"
#include "search/parameters.h"
#include "search/root.h"

namespace {

using namespace velkoro;

// The allocations worked by hand keep no time back for the interface's lag: Move Overhead 0.
void go(const char* line, bool white_to_move = true, bool new_game = true) {
    game_board().position.white_to_move = white_to_move ? 1 : 0;
    engine_worker().root.GAME_NEW = new_game ? 1 : 0;
    search_initialization(line);
}

struct allocation_case {
    const char* line;
    int64_t desired, maximum, easy, ordinary;
};

// The original set's allocation, exactly.
TEST(Limits, SuddenDeathAndPeriodAllocations) {
    options_initialization();
    MOVE_OVERHEAD = 0;
    parameters_select(parameter_set::design);
    const allocation_case cases[] = {
        // M = 59 500 000, h = 2 975 000: a fortieth of M, the hard limit a fifth.
        {"go wtime 60000", 1487500, 11900000, 371875, 1115625},
        // Under half a second left: the minimum target and a 10 ms hard limit.
        {"go wtime 300", 5000, 10000, 1250, 3750},
        // A few milliseconds left: the hard limit is half of M, not 10 ms.
        {"go wtime 12", 5000, 5400, 1250, 3750},
        // M = 900 000 below a second: an eightieth, the hard limit h.
        {"go wtime 1000 btime 1000", 11250, 45000, 2812, 8437},
        // A minute and a second, 26 s left: M = 25 510 000, M / 30 + inc, and the hard limit half of M.
        {"go wtime 26010 btime 38000 winc 1000 binc 1000", 25510000 / 30 + 1000000, 25510000 / 2,
         (25510000 / 30 + 1000000) / 4, 3 * (25510000 / 30 + 1000000) / 4},
        // An increment as large as h: M / 28 + inc and half of M.
        {"go wtime 10000 winc 1000", 9500000 / 28 + 1000000, 9500000 / 2, (9500000 / 28 + 1000000) / 4,
         3 * (9500000 / 28 + 1000000) / 4},
        // Forty moves in a new period: factor 1, M / 40, hard limit min(42/120 M, 6 D) = 6 D.
        {"go wtime 60000 btime 60000 movestogo 40", 59500000 / 40, 6 * (59500000 / 40), 59500000 / 160,
         3 * (59500000 / 40) / 4},
    };
    for (const allocation_case& c : cases) {
        go(c.line);
        EXPECT_EQ(engine_worker().limits.time_desired, c.desired) << c.line;
        EXPECT_EQ(engine_worker().limits.time_max, c.maximum) << c.line;
        EXPECT_EQ(engine_worker().limits.time_easy, c.easy) << c.line;
        EXPECT_EQ(engine_worker().limits.time_ordinary, c.ordinary) << c.line;
        EXPECT_EQ(engine_worker().limits.time_battle, c.desired) << c.line;
        EXPECT_EQ(engine_worker().limits.time_drop, time_unbounded)
            << c.line;  // a falling score thinks on to the hard limit
        EXPECT_EQ(engine_worker().limits.time_stable, time_unbounded) << c.line;
        EXPECT_EQ(engine_worker().limits.analysis, 0) << c.line;
    }
    parameters_select(parameter_set::tuned);
}

TEST(Limits, NoClockForTheSideToMoveIsAnalysis) {
    options_initialization();
    MOVE_OVERHEAD = 0;
    const struct {
        const char* line;
        bool white;
        int64_t maximum;
        int depth;
    } cases[] = {
        {"go movetime 1000", true, 990000, 255},       {"go btime 5000", true, time_unbounded, 255},
        {"go wtime 5000", false, time_unbounded, 255}, {"go depth 1", true, time_unbounded, 1},
        {"go depth 0", true, time_unbounded, 1},       {"go depth 7 infinite", true, time_unbounded, 7},
        {"go depth", true, time_unbounded, 255},
    };
    for (const auto& c : cases) {
        go(c.line, c.white);
        EXPECT_EQ(engine_worker().limits.analysis, 1) << c.line;
        EXPECT_EQ(engine_worker().limits.time_max, c.maximum) << c.line;
        EXPECT_EQ(engine_worker().limits.time_easy, time_unbounded) << c.line;
        EXPECT_EQ(engine_worker().limits.time_ordinary, time_unbounded) << c.line;
        EXPECT_EQ(engine_worker().limits.time_battle, time_unbounded) << c.line;
        EXPECT_EQ(engine_worker().limits.depth, c.depth) << c.line;
    }
}

TEST(Limits, PonderingReservesTimeWhenThePonderOptionIsOn) {
    options_initialization();
    MOVE_OVERHEAD = 0;
    go("go ponder wtime 60000");
    EXPECT_EQ(engine_worker().limits.pondering, 1);  // the option only tells whether the interface may ponder
    EXPECT_EQ(engine_worker().limits.time_desired, 1487500);
    PONDER = 1;
    MPH = 3;  // "Always": six fortieths kept for the predicted moves
    go("go ponder wtime 60000");
    EXPECT_EQ(engine_worker().limits.pondering, 1);
    EXPECT_EQ(engine_worker().limits.time_desired, 59500000 / 34);
    MPH = 2;
    go("go wtime 60000");
    EXPECT_EQ(engine_worker().limits.time_desired, 59500000 / 36);
    EXPECT_EQ(engine_worker().limits.pondering, 0);  // reset by every go
    options_initialization();
    MOVE_OVERHEAD = 0;
}

TEST(Limits, PeriodTotalsLastWhileMovesToGoCountDown) {
    options_initialization();
    MOVE_OVERHEAD = 0;
    go("go wtime 60000 btime 60000 movestogo 40");
    const int64_t white_total = total_time_white;
    EXPECT_EQ(total_moves, 40);
    EXPECT_EQ(white_total, 59500000);
    // One move later with less time: the same period, so the time per move is judged against its start.
    go("go wtime 30000 btime 60000 movestogo 39", true, false);
    EXPECT_EQ(total_time_white, white_total);
    EXPECT_EQ(total_moves, 40);
    EXPECT_LT(engine_worker().limits.factor, 1.0f);
    // More moves to go than last time: a new period.
    go("go wtime 30000 btime 60000 movestogo 40", true, false);
    EXPECT_EQ(total_time_white, 29500000);
    EXPECT_FLOAT_EQ(engine_worker().limits.factor, 1.0f);
}

TEST(Limits, AbsurdValuesGiveBoundedLimits) {
    options_initialization();
    MOVE_OVERHEAD = 0;
    const char* const lines[] = {
        "go wtime -5000 btime -5000",
        "go wtime 0 movestogo 1",
        "go wtime 0 btime 0 movestogo 5",
        "go wtime 99999999999999999999 winc 99999999999999999999 movestogo 99999999999",
        "go wtime 5000 movestogo -7 winc -100",
        "go wtime 5000 btime abc movetime -4",
    };
    for (const char* line : lines) {
        go(line);
        EXPECT_GE(engine_worker().limits.time_max, 0) << line;
        EXPECT_GE(engine_worker().limits.time_desired, 5000) << line;
        EXPECT_EQ(engine_worker().limits.analysis, 0) << line;
    }
}

}  // namespace

namespace {

// The most a move may take of a clock: a margin stays for the answer to arrive, half of a clock under 100 ms.
int64_t ceiling_of(int64_t clock_ms) { return clock_ms * 1000 - std::min<int64_t>(clock_ms * 1000 / 2, 50000); }

// Both sets, with and without a Move Overhead: the overhead comes off the clock before the ceiling.
TEST(Limits, EveryBranchKeepsTheHardLimitInsideTheClock) {
    options_initialization();
    for (const parameter_set set : {parameter_set::design, parameter_set::tuned})
        for (const int64_t overhead : {0, 100})
            for (const int64_t clock : {20, 35, 60, 100, 300, 600, 999, 1500, 2500, 10000, 60000, 600000})
                for (const int64_t inc : {0, 10, 100, 1000, 5000, 100000})
                    for (const int64_t moves : {0, 1, 2, 3, 10, 40}) {
                        parameters_select(set);
                        MOVE_OVERHEAD = static_cast<int32_t>(overhead);
                        std::string line = "go wtime " + std::to_string(clock) + " btime " + std::to_string(clock) +
                                           " winc " + std::to_string(inc) + " binc " + std::to_string(inc);
                        if (moves) line += " movestogo " + std::to_string(moves);
                        go(line.c_str());
                        const int64_t left = std::max<int64_t>(clock - overhead, 0);
                        EXPECT_LE(engine_worker().limits.time_max, std::max<int64_t>(ceiling_of(left), 0))
                            << line << " overhead " << overhead;
                        EXPECT_GE(engine_worker().limits.time_max, 0) << line;
                    }
    parameters_select(parameter_set::tuned);
    options_initialization();
}

TEST(Limits, AClockAheadOfItsPeriodDoesNotGiveOneMoveHalfOfIt) {
    options_initialization();
    MOVE_OVERHEAD = 0;
    // The period starts with 60 s for 40 moves; twenty moves later 45 s are left, well ahead of its pace.
    go("go wtime 60000 btime 60000 movestogo 40");
    go("go wtime 45000 btime 45000 movestogo 20", true, false);
    EXPECT_GT(engine_worker().limits.factor, 1.2f);
    const int64_t usable = 45000000 - 500000;
    EXPECT_LE(engine_worker().limits.time_max, static_cast<int64_t>(22.0 / 60.0 * 1.2 * usable) + 1);
    EXPECT_LT(engine_worker().limits.time_max, usable * 45 / 100);
}

TEST(Limits, AClockWithMoreThanItsPeriodStartedWithStartsANewPeriod) {
    options_initialization();
    MOVE_OVERHEAD = 0;
    go("go wtime 10000 btime 10000 movestogo 10");
    // No new game in between, fewer moves to go, but far more time: the old totals say nothing about it.
    go("go wtime 120000 btime 120000 movestogo 5", true, false);
    EXPECT_EQ(total_moves, 5);
    EXPECT_FLOAT_EQ(engine_worker().limits.factor, 1.0f);
}

TEST(Limits, NodesMateAndInfiniteAreRead) {
    options_initialization();
    MOVE_OVERHEAD = 0;
    go("go nodes 20000 mate 3");
    EXPECT_EQ(engine_worker().limits.nodes, 20000u);
    EXPECT_EQ(engine_worker().limits.mate, 3);
    EXPECT_FALSE(engine_worker().limits.infinite);
    go("go infinite");
    EXPECT_TRUE(engine_worker().limits.infinite);
    go("go");
    EXPECT_TRUE(engine_worker().limits.infinite);  // no limit at all: analysis until stop
    go("go movetime 100");
    EXPECT_FALSE(engine_worker().limits.infinite);
    EXPECT_EQ(engine_worker().limits.nodes, 0u);
    // The first limit reached ends the search: a movetime under a long clock stays the hard limit.
    go("go wtime 600000 btime 600000 movetime 500");
    EXPECT_EQ(engine_worker().limits.time_max, 490000);
}

}  // namespace

namespace {

TEST(Limits, MoveOverheadIsKeptBackFromTheClockBeforeAnything) {
    options_initialization();
    go("go wtime 60000");
    const int64_t with_default = engine_worker().limits.time_desired;
    MOVE_OVERHEAD = 0;
    go("go wtime 60000");
    EXPECT_EQ(engine_worker().limits.time_desired, 1487500);
    EXPECT_EQ(with_default, (60000000 - 10000 - 500000) / 40);
    // Near the whole clock: the answer is still due before the clock runs out.
    MOVE_OVERHEAD = 900;
    go("go wtime 1000 btime 1000");
    EXPECT_LE(engine_worker().limits.time_max, 50000);
    go("go wtime 800 btime 800");
    EXPECT_EQ(engine_worker().limits.time_max, 0);
    go("go movetime 1000");
    EXPECT_EQ(engine_worker().limits.time_max, 500000);
    options_initialization();
}

}  // namespace
