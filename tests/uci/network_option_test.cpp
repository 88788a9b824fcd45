// The learned evaluation as an option, end to end: on and off, its file refused or taken, both evaluations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uci/engine_process.h"
#include "uci/uci_session.h"

namespace {

using namespace velkoro::testing::uci_session;
using velkoro::testing::engine_process;

// The lines of an eval command, up to its last.
std::vector<std::string> eval_lines(engine_process& engine) {
    engine.send("eval");
    std::vector<std::string> lines;
    // The loop also ends when read_line times out or the output closes, so the result may be
    // partial or empty; the closing line is kept when it comes.
    while (auto line = engine.read_line()) {
        lines.push_back(*line);
        if (starts_with(*line, "info string eval ")) break;
    }
    return lines;
}

bool has_line(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines)
        if (starts_with(line, prefix)) return true;
    return false;
}

// On by default; off leaves the terms alone, on again brings the network back.
TEST(NetworkOption, OnItSearchesAndTheEvalCommandShowsBothScores) {
    started_engine engine;
    engine.send("position startpos moves e2e4 e7e5");
    EXPECT_TRUE(has_line(eval_lines(engine), "info string network eval"));
    engine.send("setoption name Use Network value false");
    // The option and the eval go down the same pipe in order, so no isready is needed between
    // them.
    EXPECT_FALSE(has_line(eval_lines(engine), "info string network eval"));
    engine.send("setoption name Use Network value true");
    const std::vector<std::string> both = eval_lines(engine);
    EXPECT_TRUE(has_line(both, "info string terms eval "));
    EXPECT_TRUE(has_line(both, "info string network eval "));
    // Each limit has to end the search by itself, as no stop is sent.
    for (const char* go : {"go depth 8", "go nodes 20000", "go movetime 100"}) {
        engine.send(go);
        const std::vector<std::string> lines = until_best_move(engine, 10000ms);
        ASSERT_FALSE(lines.empty()) << go;
        // Four characters are a from-square and a to-square, as in g1f3; a fifth would name a
        // promotion piece, and no pawn can promote on the first move here.
        EXPECT_EQ(best_of(lines).size(), 4u) << go;
    }
}

TEST(NetworkOption, ABadFileIsRefusedAndTheTermsEvaluateUntilAGoodOneComes) {
    started_engine engine;
    engine.send("setoption name Use Network value true");
    // In turn: a path that does not exist, a real file that is no network (the engine's own
    // binary), and a directory.
    for (const std::string& path : {std::string("/nonexistent/net"), std::string(VELKORO_BINARY), std::string("/")}) {
        engine.send("setoption name EvalFile value " + path);
        // The refusal is read before eval is sent, otherwise it would be the first of the lines
        // that eval_lines collects.
        const auto said = engine.read_line();
        ASSERT_TRUE(said.has_value()) << path;
        EXPECT_TRUE(starts_with(*said, "info string EvalFile " + path + " refused")) << *said;
        EXPECT_FALSE(has_line(eval_lines(engine), "info string network eval")) << path;
        engine.send("go depth 4");
        EXPECT_FALSE(until_best_move(engine, 10000ms).empty()) << path;
    }
    // No reply is read here: eval_lines reads past any line printed before the closing score.
    engine.send("setoption name EvalFile value " VELKORO_SOURCE_DIR "/tools/network/default.net");
    EXPECT_TRUE(has_line(eval_lines(engine), "info string network eval"));
    engine.send("setoption name EvalFile value <empty>");  // the network built in
    EXPECT_TRUE(has_line(eval_lines(engine), "info string network eval"));
}

}  // namespace
