// The pause of a strength level end to end: on its clock it takes its time within the allocation with the
// same search, stop and quit end the wait at once and isready is answered in it; fixed limits, pondering and
// the option off answer at once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "uci/engine_process.h"
#include "uci/uci_session.h"

namespace {

using namespace velkoro::testing::uci_session;
using velkoro::testing::engine_process;

constexpr const char* middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
const std::string lowest_level = "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1350";

// At 60 s the lowest level waits at least a quarter of its allocation of about 1.5 s; its search of a few
// thousand nodes takes milliseconds. The engine's own "time" of its last report tells the two apart.
constexpr long long paused_at_least = 300;

// The node count of the last report before the best move.
std::string last_nodes(const std::vector<std::string>& lines) {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (!word_after(*line, "nodes").empty()) return word_after(*line, "nodes");
    return "";
}

std::vector<std::string> level_search(engine_process& engine, const std::string& options, const std::string& go) {
    engine.send("ucinewgame");
    engine.send(options);
    engine.send("position fen " + std::string(middlegame));
    engine.send(go);
    return until_best_move(engine, 60000ms);
}

TEST(StrengthPause, OnItsClockALevelTakesItsTimeWithinTheAllocationAndSearchesTheSame) {
    started_engine engine;
    for (const char* seed : {"1", "2"}) {
        const std::string options = lowest_level + "\nsetoption name Strength Seed value " + seed;
        const std::vector<std::string> paused =
            level_search(engine, options + "\nsetoption name Strength Pause value true", "go wtime 60000 btime 60000");
        const std::vector<std::string> at_once =
            level_search(engine, options + "\nsetoption name Strength Pause value false", "go wtime 60000 btime 60000");
        ASSERT_FALSE(paused.empty() || at_once.empty()) << seed;
        EXPECT_GE(reported_time(paused), paused_at_least) << seed;
        EXPECT_LE(reported_time(paused), 60000 / 10) << seed;
        EXPECT_LT(reported_time(at_once), paused_at_least) << seed;
        // A wait, not a longer search: the same nodes and the same move.
        EXPECT_EQ(last_nodes(paused), last_nodes(at_once)) << seed;
        EXPECT_EQ(best_of(paused), best_of(at_once)) << seed;
    }
    // The Skill Level's levels pause too, and a short clock keeps the pause short.
    const std::string skill =
        "setoption name UCI_LimitStrength value false\nsetoption name Skill Level value 4\n"
        "setoption name Strength Pause value true";
    EXPECT_GE(reported_time(level_search(engine, skill, "go wtime 60000 btime 60000")), paused_at_least);
    EXPECT_LE(reported_time(level_search(engine, skill, "go wtime 4000 btime 4000")), 4000 / 10);
}

TEST(StrengthPause, StopAndQuitEndTheWaitAtOnceAndIsreadyIsAnswered) {
    // At 300 s the pause lasts over 1.8 s.
    const std::string go = "go wtime 300000 btime 300000";
    {
        started_engine engine;
        engine.send(lowest_level);
        engine.send("position fen " + std::string(middlegame));
        engine.send(go);
        EXPECT_TRUE(silent_for(engine, 200ms));
        engine.send("isready");
        const std::vector<std::string> ready = engine.read_until("readyok", 1000ms);
        ASSERT_FALSE(ready.empty());
        for (const std::string& line : ready) EXPECT_FALSE(starts_with(line, "bestmove")) << line;
        engine.send("stop");
        const std::vector<std::string> lines = until_best_move(engine, 1000ms);
        ASSERT_FALSE(lines.empty());
        EXPECT_LT(reported_time(lines), 1500);
        // The end of input ends it too: no one is left to wait for.
        engine.send(go);
        EXPECT_TRUE(silent_for(engine, 200ms));
        engine.close_input();
        EXPECT_LT(reported_time(until_best_move(engine, 1000ms)), 1500);
    }
    started_engine engine;
    engine.send(lowest_level);
    engine.send("position fen " + std::string(middlegame));
    engine.send(go);
    EXPECT_TRUE(silent_for(engine, 200ms));
    const auto sent = std::chrono::steady_clock::now();
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(1000ms), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, velkoro::testing::patient(1000ms));
}

TEST(StrengthPause, FixedLimitsPonderingAndTheOptionOffAnswerAtOnce) {
    started_engine engine;
    const char* const fixed[] = {"go movetime 3000",
                                 "go depth 30",
                                 "go nodes 100000",
                                 "go wtime 60000 btime 60000 movetime 3000",
                                 "go wtime 60000 btime 60000 depth 30",
                                 "go wtime 60000 btime 60000 nodes 100000",
                                 "go wtime 60000 btime 60000 mate 3"};
    for (const char* go : fixed) {
        const std::vector<std::string> lines = level_search(engine, lowest_level, go);
        ASSERT_FALSE(lines.empty()) << go;
        EXPECT_LT(reported_time(lines), paused_at_least) << go;
    }
    // Pondering answers the ponderhit at once: the level's thinking was done on the other side's time.
    engine.send("setoption name Ponder value true");
    engine.send("position fen " + std::string(middlegame));
    engine.send("go ponder wtime 60000 btime 60000");
    EXPECT_TRUE(silent_for(engine, 100ms));
    engine.send("ponderhit");
    const std::vector<std::string> lines = until_best_move(engine, 1000ms);
    ASSERT_FALSE(lines.empty());
    EXPECT_LT(reported_time(lines), 100 + paused_at_least);
}

}  // namespace
