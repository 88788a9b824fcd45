// Searches with several threads, end to end: legal answers under every limit, node limits summed over the
// threads, the network in every thread, many short searches started and stopped, options while a search runs,
// quit in a wide search.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "uci/engine_process.h"
#include "uci/uci_session.h"

namespace {

using namespace velkoro::testing::uci_session;
using velkoro::testing::engine_process;
using clock_type = std::chrono::steady_clock;

constexpr const char* middlegame = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

std::vector<std::string> words_after(const std::string& line, const std::string& key) {
    std::vector<std::string> words;
    const size_t at = line.find(" " + key + " ");
    if (at == std::string::npos) return words;
    std::istringstream rest(line.substr(at + key.size() + 2));
    for (std::string word; rest >> word;) words.push_back(word);
    return words;
}

std::string fen_after(engine_process& engine, const std::string& fen, const std::vector<std::string>& moves) {
    std::string command = "position fen " + fen;
    if (!moves.empty()) command += " moves";
    for (const std::string& move : moves) command += " " + move;
    engine.send(command);
    engine.send("d");
    while (auto line = engine.read_line())
        if (starts_with(*line, "Fen: ")) return line->substr(5);
    return "";
}

// Every move of the line is legal where it stands: the position command, which skips an illegal move, moves
// the position on at each one.
void expect_legal_line(engine_process& engine, const std::string& fen, const std::vector<std::string>& line) {
    std::vector<std::string> played;
    std::string before = fen_after(engine, fen, played);
    for (const std::string& move : line) {
        played.push_back(move);
        const std::string after = fen_after(engine, fen, played);
        ASSERT_NE(after, before) << "illegal move " << move << " in line from " << fen;
        before = after;
    }
}

TEST(Threads, EveryThreadCountAndLimitGivesALegalMoveAndLine) {
    const struct {
        const char* go;
        const char* release;  // sent after a moment, or nothing
    } limits[] = {
        {"go depth 7", ""},
        {"go nodes 30000", ""},
        {"go movetime 150", ""},
        {"go wtime 400 btime 400 winc 10 binc 10", ""},
        {"go wtime 3000 btime 3000 movestogo 10", ""},
        {"go infinite", "stop"},
        {"go ponder wtime 1000 btime 1000", "ponderhit"},
        {"go infinite searchmoves a3a4 h2h3", "stop"},
    };
    for (const int threads : {1, 2, 3, 4, 8, 16})
        for (const auto& limit : limits) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + limit.go);
            started_engine engine;
            engine.send("setoption name Threads value " + std::to_string(threads));
            if (threads == 3) engine.send("setoption name MultiPV value 2");
            engine.send(std::string("position fen ") + middlegame);
            engine.send(limit.go);
            if (*limit.release) {
                EXPECT_TRUE(silent_for(engine, 150ms));
                engine.send(limit.release);
            }
            const std::vector<std::string> lines = until_best_move(engine, 10000ms);
            ASSERT_GE(lines.size(), 2u);
            // The best move's line: the last report, or its first line when there are several.
            std::string report;
            for (const std::string& line : lines)
                if (starts_with(line, "info depth") && word_after(line, "multipv") <= "1") report = line;
            const std::vector<std::string> pv = words_after(report, "pv");
            ASSERT_FALSE(pv.empty()) << report;
            EXPECT_EQ(pv.front(), best_of(lines));
            expect_legal_line(engine, middlegame, pv);
        }
}

// Every helper keeps accumulators of its own: switched on between searches, the network serves them all.
TEST(Threads, TheNetworkEvaluatesInEveryThread) {
    started_engine engine;
    engine.send("setoption name Threads value 8");
    engine.send("position startpos moves e2e4");
    engine.send("go depth 6");  // the helpers have searched without the network
    ASSERT_FALSE(until_best_move(engine, 10000ms).empty());
    engine.send("setoption name Use Network value true");
    for (const char* go : {"go depth 9", "go nodes 50000", "go movetime 150", "go infinite"}) {
        SCOPED_TRACE(go);
        engine.send(std::string("position fen ") + middlegame);
        engine.send(go);
        if (std::string(go) == "go infinite") {
            EXPECT_TRUE(silent_for(engine, 150ms));
            engine.send("stop");
        }
        const std::vector<std::string> lines = until_best_move(engine, 10000ms);
        std::string report;
        for (const std::string& line : lines)
            if (starts_with(line, "info depth")) report = line;
        const std::vector<std::string> pv = words_after(report, "pv");
        ASSERT_FALSE(pv.empty()) << report;
        EXPECT_EQ(pv.front(), best_of(lines));
        expect_legal_line(engine, middlegame, pv);
    }
}

TEST(Threads, GoNodesCountsTheNodesOfAllThreads) {
    for (const long long limit : {20000LL, 300000LL}) {
        started_engine engine;
        engine.send("setoption name Threads value 4");
        engine.send(std::string("position fen ") + middlegame);
        engine.send("go nodes " + std::to_string(limit));
        const std::vector<std::string> lines = until_best_move(engine, 20000ms);
        ASSERT_GE(lines.size(), 2u);
        const long long nodes = std::stoll(word_after(lines[lines.size() - 2], "nodes"));
        // Each helper tells its count every few hundred nodes: one such batch each may come on top.
        EXPECT_GE(nodes, limit);
        EXPECT_LE(nodes, limit + limit / 100 + 4 * 512) << limit;
    }
}

TEST(Threads, ManyShortSearchesStartAndStopCleanly) {
    started_engine engine;
    engine.send("setoption name Threads value 8");
    for (int i = 0; i < 40; ++i) {
        engine.send(i % 2 ? std::string("position fen ") + middlegame : "position startpos moves e2e4");
        engine.send(i % 3 ? "go infinite" : "go nodes 2000");
        if (i % 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(i % 7));
            engine.send("stop");
        }
        ASSERT_FALSE(until_best_move(engine, 5000ms).empty()) << i;
    }
    engine.send("isready");
    EXPECT_EQ(engine.read_line(), "readyok");
}

TEST(Threads, OptionsWaitForTheSearchAndQuitEndsAWideOneAtOnce) {
    started_engine engine;
    engine.send("setoption name Threads value 64");
    engine.send(std::string("position fen ") + middlegame);
    engine.send("go infinite");
    EXPECT_TRUE(silent_for(engine, 300ms));
    engine.send("setoption name Threads value 2");
    bool refused = false;
    // The bounds catch a hang only: with sixty-four threads on a small or busy machine, and under a sanitizer,
    // the main thread gets little time.
    while (auto line = engine.read_line(10000ms))
        if (starts_with(*line, "info string")) {
            refused = true;
            break;
        }
    EXPECT_TRUE(refused);
    const auto start = clock_type::now();
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(10000ms), 0);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start).count(),
              velkoro::testing::patient(10000ms).count());
}

}  // namespace
