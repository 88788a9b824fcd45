// The search's signatures: the node count of the bench at its default depth, with the default options (the
// network) and with the evaluation of the terms. Any change to what the search decides changes them; a change
// that means to do so updates them here and names the new counts in its commit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "uci/engine_process.h"
#include "uci/uci_session.h"

namespace {

using namespace velkoro::testing::uci_session;

// The default engine's count (network, modern search), the terms evaluation's with the modern search, the tuned
// set's (network), and the count of the search as first built (its parameter set, the terms evaluation), which no
// tuning may change.
constexpr const char* bench_signature = "Nodes searched: 1339392";
constexpr const char* terms_bench_signature = "Nodes searched: 1295408";
constexpr const char* tuned_signature = "Nodes searched: 8044171";
constexpr const char* design_signature = "Nodes searched: 11320532";

// The signatures are the default engine's: a run of the cases on another search (VELKORO_TEST_SEARCH) skips them.
bool other_search() { return std::getenv("VELKORO_TEST_SEARCH") != nullptr; }

std::string bench_total(started_engine& engine) {
    engine.send("bench");
    while (auto line = engine.read_line(120000ms))
        if (starts_with(*line, "Nodes searched: ")) return *line;
    return {};
}

TEST(BenchSignature, TheBenchCountIsTheSignature) {
    if (other_search()) GTEST_SKIP();
    started_engine engine;
    EXPECT_EQ(bench_total(engine), bench_signature);
}

TEST(BenchSignature, TheDesignAndTheTunedSetKeepTheirSignatures) {
    if (other_search()) GTEST_SKIP();
    started_engine engine;
    engine.send("setoption name Use Network value false");
    engine.send("setoption name Search value design");
    EXPECT_EQ(bench_total(engine), design_signature);
    engine.send("setoption name Search value tuned");
    engine.send("setoption name Use Network value true");
    EXPECT_EQ(bench_total(engine), tuned_signature);
    // Back to the default search, the default count.
    engine.send("setoption name Search value modern");
    EXPECT_EQ(bench_total(engine), bench_signature);
}

// A playing level belongs to the games: the bench searches at full strength whatever the options say.
TEST(BenchSignature, TheStrengthOptionsLeaveTheBenchAlone) {
    if (other_search()) GTEST_SKIP();
    started_engine engine;
    engine.send("setoption name UCI_LimitStrength value true");
    engine.send("setoption name UCI_Elo value 1350");
    engine.send("position startpos");
    engine.send("go nodes 1000");
    until_best_move(engine);
    EXPECT_EQ(bench_total(engine), bench_signature);
}

// The evaluation of the terms keeps its own signature, and switching back gives the network's again.
TEST(BenchSignature, WithoutTheNetworkTheTermsSignatureHolds) {
    if (other_search()) GTEST_SKIP();
    started_engine engine;
    engine.send("setoption name Use Network value false");
    EXPECT_EQ(bench_total(engine), terms_bench_signature);
    engine.send("setoption name Use Network value true");
    EXPECT_EQ(bench_total(engine), bench_signature);
}

// How testing frameworks call it: on the command line, no input read, the totals as the last two lines.
TEST(BenchSignature, TheCommandLineBenchGivesTheSameCountAndExits) {
    if (other_search()) GTEST_SKIP();
    for (int run = 0; run < 2; ++run) {
        velkoro::testing::engine_process engine(VELKORO_BINARY, {"bench"});
        std::vector<std::string> lines;
        while (auto line = engine.read_line(120000ms)) lines.push_back(*line);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], bench_signature);
        EXPECT_TRUE(starts_with(lines.back(), "Nodes/second: ")) << lines.back();
        EXPECT_EQ(engine.wait_exit(), 0);
    }
}

}  // namespace
