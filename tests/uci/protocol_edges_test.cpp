// The protocol's edges end to end: prompt answers deep in any search, held best moves, node and mate limits,
// and the exact words of the reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "support/fen_text.h"
#include "uci/engine_process.h"
#include "uci/uci_session.h"

namespace {

using namespace velkoro::testing::uci_session;
using velkoro::testing::mirror_fen;
using velkoro::testing::patient;
using clock_type = std::chrono::steady_clock;

constexpr const char* mate_in_one = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";
constexpr const char* checkmated = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";
constexpr const char* stalemated = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
constexpr const char* bare_kings = "8/8/4k3/8/8/3K4/8/8 w - - 0 1";
constexpr const char* one_reply = "k7/8/1K6/8/8/8/8/1R6 b - - 0 1";  // Ka8-a7 only
constexpr const char* middlegame = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

long long ms_since(clock_type::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start).count();
}

// The node count of the last report before the best move.
long long final_nodes(const std::vector<std::string>& lines) {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (starts_with(*line, "info depth") && !word_after(*line, "nodes").empty())
            return std::stoll(word_after(*line, "nodes"));
    return -1;
}

// An answer waits for "stop" whatever ended the iterations, and comes promptly after it. The latency bound
// here only catches a hang (a busy machine may hold the process up for a while); the figures themselves are
// measured outside the tests.
TEST(ProtocolEdges, InfiniteAndPonderingSearchesHoldTheirAnswerUntilReleased) {
    const struct {
        const char* fen;
        const char* go;
        const char* release;
    } cases[] = {
        {mate_in_one, "go infinite", "stop"},
        {checkmated, "go infinite", "stop"},
        {stalemated, "go infinite", "stop"},
        {bare_kings, "go infinite", "stop"},
        {one_reply, "go infinite", "stop"},
        {middlegame, "go infinite depth 2", "stop"},
        {mate_in_one, "go", "stop"},
        {mate_in_one, "go ponder wtime 1000 btime 1000", "ponderhit"},
        {checkmated, "go ponder wtime 1000 btime 1000", "ponderhit"},
        {middlegame, "go ponder depth 3", "ponderhit"},
    };
    for (const auto& c : cases)
        for (const bool mirrored : {false, true}) {
            const std::string fen = mirrored ? mirror_fen(c.fen) : c.fen;
            SCOPED_TRACE(fen + " / " + c.go);
            started_engine engine;
            engine.send("position fen " + fen);
            engine.send(c.go);
            EXPECT_TRUE(silent_for(engine, 300ms));
            engine.send("isready");
            EXPECT_FALSE(engine.read_until("readyok", 2000ms).empty());
            const auto released = clock_type::now();
            engine.send(c.release);
            const std::vector<std::string> lines = until_best_move(engine, 2000ms);
            ASSERT_FALSE(lines.empty());
            EXPECT_LT(ms_since(released), patient(5000ms).count());
        }
}

TEST(ProtocolEdges, StopAndPonderhitInterruptADeepSearchPromptly) {
    for (const char* release : {"stop", "ponderhit"}) {
        started_engine engine;
        engine.send("setoption name Move on Ponderhit value Always");
        engine.send(std::string("position fen ") + middlegame);
        engine.send(std::string(release) == "stop" ? "go infinite" : "go ponder wtime 60000 btime 60000");
        EXPECT_TRUE(silent_for(engine, 1500ms));
        const auto released = clock_type::now();
        engine.send(release);
        EXPECT_FALSE(until_best_move(engine, 2000ms).empty()) << release;
        EXPECT_LT(ms_since(released), patient(5000ms).count()) << release;
    }
}

TEST(ProtocolEdges, NoLegalMoveAnswersTheNullMoveWithoutPonder) {
    for (const char* fen : {checkmated, stalemated}) {
        started_engine engine;
        engine.send(std::string("position fen ") + fen);
        engine.send("go depth 5");
        const std::vector<std::string> lines = until_best_move(engine, 5000ms);
        ASSERT_FALSE(lines.empty()) << fen;
        EXPECT_EQ(lines.back(), "bestmove 0000") << fen;
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2].find(" pv"), std::string::npos) << lines[lines.size() - 2];
    }
}

TEST(ProtocolEdges, AMatingMoveHasNoPonderMove) {
    for (const bool mirrored : {false, true}) {
        started_engine engine;
        engine.send("position fen " + (mirrored ? mirror_fen(mate_in_one) : std::string(mate_in_one)));
        engine.send("go depth 6");
        const std::vector<std::string> lines = until_best_move(engine, 5000ms);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), mirrored ? "bestmove a8a1" : "bestmove a1a8");
        EXPECT_EQ(last_score(lines), "mate 1");
    }
}

TEST(ProtocolEdges, GoNodesStopsAtTheCountAndRepeatsExactly) {
    for (const long long limit : {1LL, 5000LL, 20000LL, 200000LL}) {
        std::vector<std::string> first;
        for (int run = 0; run < 2; ++run) {
            started_engine engine;
            engine.send(std::string("position fen ") + middlegame);
            engine.send("go nodes " + std::to_string(limit));
            const std::vector<std::string> lines = until_best_move(engine, 20000ms);
            ASSERT_FALSE(lines.empty()) << limit;
            const long long nodes = final_nodes(lines);
            EXPECT_LE(nodes, limit + limit / 100) << limit;
            EXPECT_GE(nodes, limit - limit / 100) << limit;
            if (run == 0) {
                first = lines;
            } else {
                EXPECT_EQ(lines.back(), first.back()) << limit;
                EXPECT_EQ(nodes, final_nodes(first)) << limit;
            }
        }
    }
}

TEST(ProtocolEdges, GoMateEndsOnceTheMateIsProvedAndOtherwiseRunsToItsLimits) {
    started_engine engine;
    // Mate in two: found and reported without a stop.
    engine.send("position fen r5k1/5ppp/8/8/8/8/2R2PPP/2R3K1 w - - 0 1");
    engine.send("go mate 2");
    std::vector<std::string> lines = until_best_move(engine, 10000ms);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(best_of(lines), "c2c8");
    EXPECT_EQ(last_score(lines), "mate 2");
    // A mate in one is not there: the search runs to its time.
    engine.send(std::string("position fen ") + middlegame);
    const auto start = clock_type::now();
    engine.send("go mate 1 movetime 300");
    lines = until_best_move(engine, 5000ms);
    ASSERT_FALSE(lines.empty());
    EXPECT_GE(ms_since(start), 250);
    // The first limit reached ends it: here the depth.
    engine.send("go mate 3 depth 2");
    lines = until_best_move(engine, 5000ms);
    ASSERT_FALSE(lines.empty());
}

TEST(ProtocolEdges, ReportsHaveOneBlankBetweenWordsAndTheLoadOnlyOnTheStatusLine) {
    started_engine engine;
    engine.send(std::string("position fen ") + middlegame);
    engine.send("go infinite");
    // The status line comes once a second; a slow build on a busy machine may take a while to start searching.
    std::vector<std::string> lines;
    const auto deadline = clock_type::now() + patient(5000ms);
    while (auto line = engine.read_line_by(deadline)) {
        lines.push_back(*line);
        if (starts_with(*line, "info time ")) break;
    }
    engine.send("stop");
    const std::vector<std::string> rest = until_best_move(engine, 2000ms);
    lines.insert(lines.end(), rest.begin(), rest.end());
    int status_lines = 0;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("  "), std::string::npos) << line;
        EXPECT_NE(line.back(), ' ') << line;
        const size_t pv = line.find(" pv ");
        if (pv != std::string::npos) {
            EXPECT_EQ(line.find("cpuload"), std::string::npos) << line;
            EXPECT_EQ(line.find("NULL"), std::string::npos) << line;
        }
        if (starts_with(line, "info time ")) {
            ++status_lines;
            const std::string load = word_after(line + " ", "cpuload");
            ASSERT_FALSE(load.empty()) << line;
            EXPECT_GT(std::stoi(load), 0) << line;
            EXPECT_LE(std::stoi(load), 1000) << line;
        }
    }
    EXPECT_GE(status_lines, 1);
}

// A root that fails low shows its bound while the window widens, and bound lines of either kind wait until the
// search has run a second. With the evaluation of the terms and the first-built search (whose bench signature
// stays), each position fails low several times within its first seconds of analysis, once the search is past a
// second (for both colours).
TEST(ProtocolEdges, AFailingRootIsReportedWithItsBoundOnceTheSearchHasRunAMoment) {
    for (const std::string position : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                                       "8/2p5/3p4/KP5r/5R1k/8/4P1P1/8 b - - 0 1"}) {
        started_engine engine;
        engine.send("setoption name Use Network value false");
        engine.send("setoption name Search value design");
        engine.send("position fen " + position);
        engine.send("go infinite");
        bool upper = false;
        const auto deadline = clock_type::now() + patient(30000ms);
        while (auto line = engine.read_line_by(deadline)) {
            const bool is_upper = line->find(" upperbound ") != std::string::npos;
            if (!is_upper && line->find(" lowerbound ") == std::string::npos) continue;
            EXPECT_GE(std::stoll(word_after(*line, "time")), 1000) << *line;
            EXPECT_FALSE(word_after(*line, "pv").empty()) << *line;
            if ((upper = is_upper)) break;
        }
        EXPECT_TRUE(upper) << position;
        engine.send("stop");
        EXPECT_FALSE(until_best_move(engine).empty()) << position;
    }
}

// Every clock answers before it runs out, down to a few milliseconds, a mate in one on the board included: by
// the engine's own account of its time, since the test's view also holds the pipes and the machine's load.
TEST(ProtocolEdges, ClockLimitsAnswerBeforeTheTimeIsUp) {
    const struct {
        const char* fen;
        const char* go;
        long long budget_ms;
    } cases[] = {
        {mate_in_one, "go movetime 200", 200},
        {middlegame, "go movetime 200", 200},
        {mate_in_one, "go wtime 20 btime 20", 20},
        {middlegame, "go wtime 20 btime 20", 20},
        {middlegame, "go wtime 60 btime 60 movestogo 1", 60},
        {middlegame, "go wtime 80 btime 80 winc 0 binc 0 movestogo 3", 80},
    };
    for (const auto& c : cases) {
        started_engine engine;
        engine.send(std::string("position fen ") + c.fen);
        // The engine plans to stop short of each budget (the allocation's unit tests check the plan over a grid of
        // clocks). A machine busy with other work, the other tests among it, may hold the process up for a few
        // scheduler slices past that plan: the best of five tries counts, with that much allowance.
        const long long allowance = 20 * velkoro::testing::wait_scale();
        long long best = -1;
        for (int attempt = 0; attempt < 5 && (best < 0 || best >= c.budget_ms); ++attempt) {
            engine.send("isready");
            ASSERT_EQ(engine.read_line(), "readyok");
            engine.send(c.go);
            const std::vector<std::string> lines = until_best_move(engine, 5000ms);  // a hang fails here
            ASSERT_FALSE(lines.empty()) << c.go;
            const long long spent = reported_time(lines);
            ASSERT_GE(spent, 0) << c.go;
            best = best < 0 ? spent : std::min(best, spent);
        }
        EXPECT_LT(best, c.budget_ms + allowance) << c.fen << " " << c.go;
    }
}

}  // namespace

namespace {

// Mate distances through the table: a mate found at one ply and read at another keeps its true length, so no
// report claims a mate shorter than the shortest there is (mates in six, from the defending side's view too).
TEST(ProtocolEdges, NoReportClaimsAMateShorterThanTheShortest) {
    for (const char* fen :
         {"8/2k5/5KP1/8/R7/8/8/8 w - - 1 68", "8/2r5/8/8/8/1K1k4/8/8 b - - 9 76", "8/8/8/3k1K2/8/8/8/6q1 b - - 3 69"})
        for (const bool mirrored : {false, true}) {
            const std::string position = mirrored ? mirror_fen(fen) : fen;
            started_engine engine;
            engine.send("position fen " + position);
            engine.send("go depth 16");
            const std::vector<std::string> lines = until_best_move(engine, 20000ms);
            ASSERT_FALSE(lines.empty()) << position;
            for (const std::string& line : lines) {
                const std::string mate = word_after(line, "mate");
                if (!mate.empty()) {
                    EXPECT_GE(std::stoi(mate), 6) << position << ": " << line;
                }
            }
        }
}

}  // namespace
