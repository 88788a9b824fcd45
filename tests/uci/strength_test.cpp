// Limited strength end to end (the declarations are checked with the uci block): the options at the next go,
// every limit and stop still answered, the lowest level's choice varied, legal and repeatable for one seed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "uci/engine_process.h"
#include "uci/uci_session.h"

namespace {

using namespace velkoro::testing::uci_session;
using velkoro::testing::engine_process;

constexpr const char* middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";

// The node count of the last report before the best move.
uint64_t last_nodes(const std::vector<std::string>& lines) {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const std::string nodes = word_after(*line, "nodes");
        if (!nodes.empty()) return std::stoull(nodes);
    }
    return 0;
}

// The legal moves of a position, as "go perft 1" lists them.
std::set<std::string> legal_moves(engine_process& engine, const std::string& fen) {
    engine.send("position fen " + fen);
    engine.send("go perft 1");
    std::set<std::string> moves;
    while (auto line = engine.read_line(10000ms)) {
        if (starts_with(*line, "Nodes searched")) break;
        const size_t colon = line->find(':');
        if (colon != std::string::npos) moves.insert(line->substr(0, colon));
    }
    return moves;
}

std::vector<std::string> search_at(engine_process& engine, const std::string& options, const std::string& go) {
    engine.send("ucinewgame");
    engine.send(options);
    engine.send("position fen " + std::string(middlegame));
    engine.send(go);
    return until_best_move(engine, 60000ms);
}

// The level bounds the nodes from the next go on, lower levels spend fewer, and Skill Level 0 is the lowest
// UCI_Elo; switched off, the go line's own limit is back.
TEST(Strength, TheLevelTakesEffectAtTheNextGo) {
    started_engine engine;
    const std::string go = "go nodes 5000000";
    const std::string limited = "setoption name UCI_LimitStrength value true\nsetoption name Strength Seed value 7\n";
    const uint64_t lowest = last_nodes(search_at(engine, limited + "setoption name UCI_Elo value 1350", go));
    const uint64_t highest = last_nodes(search_at(engine, "setoption name UCI_Elo value 2850", go));
    const uint64_t skill = last_nodes(
        search_at(engine, "setoption name UCI_LimitStrength value false\nsetoption name Skill Level value 0", go));
    const uint64_t full = last_nodes(search_at(engine, "setoption name Skill Level value 20", go));
    EXPECT_GT(lowest, 0u);
    EXPECT_LT(lowest, highest);
    EXPECT_EQ(skill, lowest);
    EXPECT_LE(highest, full);
    EXPECT_GE(full, 5000000u);
}

// A level's small budget must not end a search that waits for "stop", nor make any other limit go unanswered.
TEST(Strength, ALimitedSearchAnswersEveryLimitAndStop) {
    started_engine engine;
    engine.send("setoption name UCI_LimitStrength value true");
    engine.send("setoption name UCI_Elo value 1350");
    engine.send("position fen " + std::string(middlegame));
    for (const char* held : {"go infinite", "go ponder wtime 1000 btime 1000"}) {
        engine.send(held);
        EXPECT_TRUE(silent_for(engine, 500ms)) << held;
        engine.send("stop");
        EXPECT_FALSE(until_best_move(engine, 10000ms).empty()) << held;
    }
    engine.send("setoption name UCI_Elo value 2850");
    for (const char* go : {"go depth 1", "go movetime 100", "go nodes 50", "go wtime 30 btime 30",
                           "go wtime 10000 btime 10000 winc 100 binc 100"}) {
        engine.send(go);
        const std::vector<std::string> lines = until_best_move(engine, 20000ms);
        ASSERT_FALSE(lines.empty()) << go;
        EXPECT_NE(best_of(lines), "0000") << go;
    }
}

// Across seeds the lowest level plays more than one move, each of them legal; one seed repeats its move; a
// mate in one is never passed over.
TEST(Strength, TheLowestLevelVariesLegallyAndRepeatsForOneSeed) {
    started_engine engine;
    const std::set<std::string> legal = legal_moves(engine, middlegame);
    const std::string level = "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1350\n";
    std::set<std::string> played;
    for (int seed = 1; seed <= 12; ++seed) {
        const std::string options = level + "setoption name Strength Seed value " + std::to_string(seed);
        const std::string move = best_of(search_at(engine, options, "go wtime 10000 btime 10000"));
        EXPECT_TRUE(legal.count(move)) << move;
        EXPECT_EQ(best_of(search_at(engine, options, "go wtime 10000 btime 10000")), move) << seed;
        played.insert(move);
    }
    EXPECT_GE(played.size(), 2u);

    for (int seed = 1; seed <= 6; ++seed) {
        engine.send("setoption name Strength Seed value " + std::to_string(seed));
        engine.send("position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
        engine.send("go wtime 10000 btime 10000");
        EXPECT_EQ(best_of(until_best_move(engine, 20000ms)), "a1a8") << seed;
    }
}

}  // namespace
