// The "eval" command end to end: its closing line carries the evaluation of the current position.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "uci/engine_process.h"

namespace {

using velkoro::testing::engine_process;

// Sends "eval" and returns every line up to the readiness answer that follows it.
std::vector<std::string> ask_eval(engine_process& engine) {
    engine.send("eval");
    engine.send("isready");
    std::vector<std::string> lines = engine.read_until("readyok");
    if (!lines.empty()) lines.pop_back();
    return lines;
}

// The terms' scores: the network, on by default, adds its own line before the last.
TEST(EvalCommand, StartPositionScoresZeroOnTheLastLine) {
    engine_process engine;
    ASSERT_TRUE(engine.skip_banner());
    engine.send("setoption name Use Network value false");
    for (int round = 0; round < 2; ++round) {
        const std::vector<std::string> lines = ask_eval(engine);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "info string eval 0");
        for (const std::string& line : lines) EXPECT_EQ(line.rfind("info string ", 0), 0u) << line;
        engine.send("ucinewgame");
    }
}

TEST(EvalCommand, ScoresThePositionOfThePositionCommand) {
    engine_process engine;
    ASSERT_TRUE(engine.skip_banner());
    engine.send("setoption name Use Network value false");
    const std::pair<const char*, const char*> cases[] = {
        {"position startpos moves e2e4", "info string eval -34"},
        {"position fen 7k/8/8/8/8/8/8/K5R1 w - - 0 1", "info string eval 613"},
        {"position fen 8/8/8/8/8/2k5/4P3/4K3 w - - 0 1", "info string eval 272"},
    };
    for (const auto& [command, last] : cases) {
        engine.send(command);
        const std::vector<std::string> lines = ask_eval(engine);
        ASSERT_FALSE(lines.empty()) << command;
        EXPECT_EQ(lines.back(), last) << command;
    }
}

TEST(EvalCommand, ArgumentsOrNearMissesAreNotTheCommand) {
    engine_process engine;
    ASSERT_TRUE(engine.skip_banner());
    for (const char* line : {"eval now", "evaluate", " eval"}) {
        engine.send(line);
        engine.send("isready");
        EXPECT_EQ(engine.read_line(), "readyok") << line;
    }
}

}  // namespace
