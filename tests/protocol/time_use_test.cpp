// Time use of both parameter sets: one move's share of the clock, the stop of a falling score, the early stop of
// a best move that stands, and how much of the pondering a ponderhit counts.
#include <gtest/gtest.h>

#include <string>

#include "board/position.h"
#include "protocol/commands.h"
#include "protocol/engine.h"
#include "protocol/limits.h"
#include "protocol/options.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/parameters.h"
#include "search/root.h"

namespace {

using namespace velkoro;

void go(const std::string& line, parameter_set set) {
    parameters_select(set);
    game_board().position.white_to_move = 1;
    engine_worker().root.GAME_NEW = 1;
    search_initialization(line.c_str());
}

// The tuned set: no move takes more than a quarter of the clock and the increment, and none more than the share
// the table names; the original set gives half of it at a minute and a second.
TEST(TimeUse, TheTunedSetNeverGivesOneMoveMoreThanAShareOfTheClock) {
    options_initialization();
    const search_parameters& p = tuned_defaults;
    for (const int64_t overhead : {0, 50})
        for (const int64_t clock : {800, 3000, 10000, 26010, 60000, 180000, 900000})
            for (const int64_t inc : {0, 100, 1000, 3000})
                for (const int64_t moves : {0, 1, 2, 5, 20, 40}) {
                    MOVE_OVERHEAD = static_cast<int32_t>(overhead);
                    std::string line =
                        "go wtime " + std::to_string(clock) + " btime 60000 winc " + std::to_string(inc) + " binc 1000";
                    if (moves) line += " movestogo " + std::to_string(moves);
                    go(line, parameter_set::tuned);
                    const int64_t left = (clock - overhead) * 1000, increment = inc * 1000;
                    EXPECT_LE(engine_worker().limits.time_max, left / 4 + increment) << line;
                    EXPECT_LE(engine_worker().limits.time_max,
                              left * p.time_max_share / 100 + increment * p.time_increment_share / 100)
                        << line;
                    EXPECT_LE(engine_worker().limits.time_drop,
                              left * p.time_drop_share / 100 + increment * p.time_increment_share / 100)
                        << line;
                }
    MOVE_OVERHEAD = 0;
    go("go wtime 26010 btime 38000 winc 1000 binc 1000", parameter_set::design);
    EXPECT_EQ(engine_worker().limits.time_max, 25510000 / 2);
    parameters_select(parameter_set_default);
    options_initialization();
}

constexpr int no_halt = -1;

// The reason the poll after an iteration halts the search for, when it has thought that long.
int halt_after(int64_t thinking, bool falling, int stable) {
    engine_worker().root.MOVE_BAD = falling ? 1 : 0;
    engine_worker().root.MOVE_BATTLE = 0;
    engine_worker().root.EASY = 0;
    engine_worker().root.root_stable = stable;
    engine_worker().limits.clock = clock_() - thinking;
    engine_worker().polls.jump_ok = 1;
    int reason = no_halt;
    try {
        iteration_poll(engine_worker(), 20);
    } catch (const search_abort& abort) {
        reason = abort.reason;
    }
    engine_worker().polls.jump_ok = 0;
    return reason;
}

// At a minute and a second with 26 s left (target 1.85 s): the original set lets a falling score think to the
// hard limit of 12.8 s, the tuned set stops it at 15 % of the clock and three quarters of the increment
// (4.65 s) and stops a best move that stood six iterations at half the target.
TEST(TimeUse, AFallingScoreAndAStableBestMoveStopWhereTheSetSays) {
    options_initialization();
    MOVE_OVERHEAD = 0;
    const struct {
        int64_t thinking;
        bool falling;
        int stable;
        int design, tuned;
    } cases[] = {
        {4400000, true, 0, no_halt, no_halt},
        {4900000, true, 0, no_halt, halt_drop},
        {6200000, true, 0, no_halt, halt_limit},
        {13000000, true, 0, halt_limit, halt_limit},
        {1000000, false, 6, no_halt, halt_stable},
        {1000000, false, 5, no_halt, no_halt},
        {1600000, false, 0, halt_ordinary, halt_ordinary},
    };
    for (const auto& c : cases) {
        for (const parameter_set set : {parameter_set::design, parameter_set::tuned}) {
            go("go wtime 26010 btime 26010 winc 1000 binc 1000", set);
            EXPECT_EQ(halt_after(c.thinking, c.falling, c.stable), set == parameter_set::design ? c.design : c.tuned)
                << c.thinking << (c.falling ? " falling" : "") << " stable " << c.stable
                << (set == parameter_set::design ? " design" : " tuned");
        }
    }
    engine_worker().root.MOVE_BAD = 0;
    engine_worker().root.root_stable = 0;
    parameters_select(parameter_set_default);
}

// Thinking time after a ponderhit that goes on searching, four seconds into the pondering.
int64_t thought_after_ponderhit(int mph) {
    MPH = mph;
    engine_worker().root.EASY = 0;
    engine_worker().limits.pondering = 1;
    engine_worker().limits.clock = clock_() - 4000000;
    ponderhit();
    EXPECT_EQ(engine_worker().limits.pondering, 0);
    return clock_() - engine_worker().limits.clock;
}

TEST(TimeUse, APonderhitCountsTheShareOfThePonderingTheTableKeeps) {
    options_initialization();
    EXPECT_NEAR(thought_after_ponderhit(2), 4000000, 200000);  // all of it, as the original set does
    EXPECT_NEAR(thought_after_ponderhit(1), 10000, 200000);    // "Never": none
    tuned_parameters.ponderhit_keep = 50;
    parameters_changed();
    EXPECT_NEAR(thought_after_ponderhit(2), 2000000, 200000);
    tuned_parameters.ponderhit_keep = tuned_defaults.ponderhit_keep;
    parameters_changed();
    options_initialization();
}

}  // namespace
