// The options analysis interfaces and testing frameworks use, end to end: MultiPV, searchmoves, Clear Hash,
// hashfull, Move Overhead and UCI_ShowWDL.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "uci/engine_process.h"
#include "uci/uci_session.h"

namespace {

using namespace velkoro::testing::uci_session;
using velkoro::testing::engine_process;
using velkoro::testing::patient;

// Drives a separate engine process over UCI text and judges it by its printed lines alone. Each
// test starts its own engine, sets options, sends a position and a go command, then gathers output
// up to the best move and picks words out of the info lines. Where a test asks whether anything
// carried over from an earlier search, it compares the node count with a fresh engine's at the
// same depth, so those checks need a search that repeats exactly. Waits are bounded, so an engine
// that never answers fails the test instead of hanging it.
constexpr const char* middlegame = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

// Puts centipawn and mate scores on one scale so that lines can be ordered: mate 3 becomes 99997
// and mate 1 becomes 99999, while mate -3 becomes -99997 and mate -1 becomes -99999, so a quicker
// win ranks higher and a quicker loss lower. The line must carry one of the two, since std::stoi
// throws on an empty word.
int score_of(const std::string& line) {
    const std::string cp = word_after(line, "cp");
    if (!cp.empty()) return std::stoi(cp);
    const int mate = std::stoi(word_after(line, "mate"));
    return mate > 0 ? 100000 - mate : -100000 - mate;
}

// The reports of each finished iteration with several lines: depth -> lines in the order printed.
struct line_report {
    // Counted from 1, as printed.
    int multipv;
    std::string first_move;
    // On the scale of score_of, so a mate compares with a centipawn score.
    int score;
};
// Groups by the multipv number alone: each line numbered 1 opens a new group and the following
// numbers join it. The depth is not compared, so the grouping relies on the engine printing the
// lines of an iteration in order, starting at 1.
std::vector<std::vector<line_report>> iterations(const std::vector<std::string>& lines) {
    std::vector<std::vector<line_report>> found;
    for (const std::string& line : lines) {
        const std::string number = word_after(line, "multipv");
        if (!starts_with(line, "info depth ") || number.empty()) continue;
        const int multipv = std::stoi(number);
        if (multipv == 1) found.emplace_back();
        if (found.empty()) continue;
        found.back().push_back({multipv, word_after(line + " ", "pv"), score_of(line)});
    }
    return found;
}

TEST(AnalysisOptions, MultiPvGivesDistinctLinesInScoreOrderAndTheBestMoveOfTheFirst) {
    for (const auto& [fen, lines, expected] : std::vector<std::tuple<std::string, int, size_t>>{
             {middlegame, 3, 3},
             {"k7/8/1K6/8/8/8/8/1R6 b - - 0 1", 3, 1},  // one legal move: one line
             {"7k/8/8/8/8/8/6PP/6K1 w - - 0 1", 5, 5}}) {
        started_engine engine;
        engine.send("setoption name MultiPV value " + std::to_string(lines));
        engine.send("position fen " + fen);
        engine.send("go depth 7");
        const std::vector<std::string> out = until_best_move(engine, 20000ms);
        ASSERT_FALSE(out.empty()) << fen;
        const auto found = iterations(out);
        ASSERT_FALSE(found.empty()) << fen;
        for (const auto& iteration : found) {
            // The smaller of the lines asked for and the legal moves: three asked with one legal
            // move gives one line, not three.
            ASSERT_EQ(iteration.size(), expected) << fen;
            std::set<std::string> moves;
            for (size_t i = 0; i < iteration.size(); ++i) {
                EXPECT_EQ(iteration[i].multipv, static_cast<int>(i + 1));
                moves.insert(iteration[i].first_move);
                if (i > 0) {
                    EXPECT_LE(iteration[i].score, iteration[i - 1].score) << fen;
                }
            }
            // A set drops repeats, so equal sizes mean that no first move appears twice.
            EXPECT_EQ(moves.size(), iteration.size()) << fen;
        }
        EXPECT_EQ(best_of(out), found.back().front().first_move) << fen;
    }
}

// The node count of a search's last report.
long long nodes_of(const std::vector<std::string>& lines) {
    // Searches from the end, because the last report carries the final count; -1 tells the caller
    // that no report had one.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (starts_with(*line, "info depth") && !word_after(*line, "nodes").empty())
            return std::stoll(word_after(*line, "nodes"));
    return -1;
}

// Sets the middlegame position before each search, so counts from different calls are comparable
// whatever was on the board before.
std::vector<std::string> search(engine_process& engine, const std::string& go) {
    engine.send(std::string("position fen ") + middlegame);
    engine.send(go);
    return until_best_move(engine, 20000ms);
}

TEST(AnalysisOptions, ClearHashOrANewGameMakesTheNextSearchAFreshEnginesOne) {
    started_engine fresh;
    const long long fresh_nodes = nodes_of(search(fresh, "go depth 9"));
    ASSERT_GT(fresh_nodes, 0);
    for (const char* forget : {"setoption name Clear Hash", "ucinewgame"}) {
        started_engine engine;
        // Three lines at another depth leave the engine with different remembered results from
        // those a single-line search would, so an incomplete reset is likelier to show in the
        // count.
        engine.send("setoption name MultiPV value 3");
        search(engine, "go depth 8");
        // Back to one line before the comparison, since the fresh engine searched with one.
        engine.send("setoption name MultiPV value 1");
        engine.send(forget);
        EXPECT_EQ(nodes_of(search(engine, "go depth 9")), fresh_nodes) << forget;
        // Without forgetting, the table makes the same search cheaper.
        EXPECT_LT(nodes_of(search(engine, "go depth 9")), fresh_nodes) << forget;
    }
}

// A new game during a search: the search answers at once, then the engine resets as between games.
TEST(AnalysisOptions, ANewGameDuringASearchStopsItAndThenResets) {
    started_engine fresh;
    const long long fresh_nodes = nodes_of(search(fresh, "go depth 9"));
    for (const char* go : {"go infinite", "go ponder wtime 60000 btime 60000", "go depth 60"}) {
        started_engine engine;
        engine.send("position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1");
        engine.send(go);
        // Silence shows that the search is still running, so the next command really does arrive
        // in the middle of it.
        EXPECT_TRUE(silent_for(engine, 300ms)) << go;
        engine.send("ucinewgame");
        ASSERT_FALSE(until_best_move(engine, 5000ms).empty()) << go;
        // The start position is on the board, and nothing of the stopped search is remembered.
        engine.send("d");
        std::string fen;
        // If the output ends before the line is found, fen stays empty and the comparison below
        // fails.
        while (auto line = engine.read_line())
            if (starts_with(*line, "Fen: ")) {
                fen = line->substr(5);
                break;
            }
        EXPECT_EQ(fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1") << go;
        // search sets up the middlegame again, so the count is comparable with the fresh engine's
        // although the stopped search had another position.
        EXPECT_EQ(nodes_of(search(engine, "go depth 9")), fresh_nodes) << go;
    }
}

TEST(AnalysisOptions, SearchmovesChoosesAmongTheLegalMovesListed) {
    const struct {
        const char* moves;
        std::set<std::string> allowed;
        int multipv;
    } cases[] = {
        {"h2h3", {"h2h3"}, 1},
        {"h2h3 a3a4", {"h2h3", "a3a4"}, 1},
        {"h2h3 e1e8 a3a4 zz", {"h2h3", "a3a4"}, 1},  // an illegal move and a non-move are passed over
        {"h2h3 a3a4", {"h2h3", "a3a4"}, 3},          // never more lines than moves to search
        {"e1e8", {}, 1},                             // none legal: every move
    };
    for (const auto& c : cases) {
        started_engine engine;
        engine.send("setoption name MultiPV value " + std::to_string(c.multipv));
        const std::vector<std::string> out = search(engine, std::string("go depth 5 searchmoves ") + c.moves);
        ASSERT_FALSE(out.empty()) << c.moves;
        // An empty set stands for no restriction; that case only has to produce an answer.
        if (!c.allowed.empty()) {
            EXPECT_TRUE(c.allowed.count(best_of(out))) << c.moves << ": " << out.back();
            for (const auto& iteration : iterations(out)) {
                EXPECT_LE(iteration.size(), c.allowed.size()) << c.moves;
                for (const line_report& line : iteration) EXPECT_TRUE(c.allowed.count(line.first_move)) << c.moves;
            }
        }
    }
    // With the other limits: infinite until stop, and pondering until ponderhit.
    for (const char* go : {"go infinite searchmoves h2h3", "go ponder searchmoves h2h3 wtime 1000 btime 1000"}) {
        started_engine engine;
        engine.send(std::string("position fen ") + middlegame);
        engine.send(go);
        EXPECT_TRUE(silent_for(engine, 300ms)) << go;
        // Each search is released by its own command: ponderhit starts the clock of one second and
        // the engine must then finish by itself, while the infinite search needs stop.
        engine.send(std::string(go).find("ponder") != std::string::npos ? "ponderhit" : "stop");
        const std::vector<std::string> out = until_best_move(engine, 3000ms);
        ASSERT_FALSE(out.empty()) << go;
        EXPECT_EQ(best_of(out), "h2h3") << go;
    }
}

TEST(AnalysisOptions, HashfullIsReportedAndGrowsWithASmallTable) {
    started_engine engine;
    // A small table fills quickly, so the rise shows within the wait.
    engine.send("setoption name Hash value 4");
    engine.send(std::string("position fen ") + middlegame);
    engine.send("go infinite");
    std::vector<int> seen;
    // Until the search has filled a good part of the table, however slowly a slow build or a busy machine gets
    // there.
    const auto deadline = std::chrono::steady_clock::now() + patient(20000ms);
    // One deadline covers all the reads, so a steady flow of lines cannot prolong the wait.
    while (auto line = engine.read_line_by(deadline)) {
        const std::string full = word_after(*line, "hashfull");
        if (!full.empty()) seen.push_back(std::stoi(full));
        // Two readings at least, so that the last can be compared with a separate first one.
        if (seen.size() >= 2 && seen.back() > 300) break;
    }
    engine.send("stop");
    ASSERT_FALSE(until_best_move(engine, 2000ms).empty());
    ASSERT_GE(seen.size(), 2u);
    EXPECT_LE(seen.back(), 1000);
    EXPECT_GT(seen.back(), seen.front());
    EXPECT_GT(seen.back(), 300);
}

TEST(AnalysisOptions, MoveOverheadNearTheWholeClockStillAnswersInTime) {
    started_engine engine;
    // Of the 1000 ms on the clock below, this leaves 50 ms to think in.
    engine.send("setoption name Move Overhead value 950");
    engine.send(std::string("position fen ") + middlegame);
    // The engine's own time, the best of five tries, with a busy machine's allowance: see
    // ClockLimitsAnswerBeforeTheTimeIsUp.
    const long long allowance = 20 * velkoro::testing::wait_scale();
    long long best = -1;
    // Stops at the first try under 60 ms; -1 means that no try has been measured yet.
    for (int attempt = 0; attempt < 5 && (best < 0 || best >= 60); ++attempt) {
        // The reply shows that the engine is idle and has no output left over from the previous
        // try before the clock starts.
        engine.send("isready");
        ASSERT_EQ(engine.read_line(), "readyok");
        engine.send("go wtime 1000 btime 1000");
        const std::vector<std::string> lines = until_best_move(engine, 3000ms);
        ASSERT_FALSE(lines.empty());
        const long long spent = reported_time(lines);
        ASSERT_GE(spent, 0);
        best = best < 0 ? spent : std::min(best, spent);
    }
    // With a wait scale of 1 the bound is 80 ms.
    EXPECT_LT(best, 60 + allowance);
}

// Off by default; on, every score line carries three per-mille rates that sum to a thousand, a mate a
// certain result, with one line or several.
TEST(AnalysisOptions, ShowWdlPutsWinDrawAndLossOnEveryScoreLine) {
    started_engine engine;
    for (const std::string& line : search(engine, "go depth 6"))
        EXPECT_EQ(line.find(" wdl "), std::string::npos) << line;
    engine.send("setoption name UCI_ShowWDL value true");
    const std::pair<const char*, const char*> cases[] = {
        {"fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", "go depth 6"},
        {"fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "go depth 6"},
        {"startpos", "go depth 5"},
    };
    for (const auto& [position, go] : cases) {
        engine.send(std::string("position ") + position);
        // The start position, the one case whose text begins with s, is searched with three lines,
        // the others with one.
        engine.send("setoption name MultiPV value " + std::string(position[0] == 's' ? "3" : "1"));
        engine.send(go);
        int scored = 0;
        for (const std::string& line : until_best_move(engine, 20000ms)) {
            // Lines without a score, such as the best move itself, need no rates.
            if (word_after(line, "score").empty()) continue;
            ++scored;
            const size_t at = line.find(" wdl ");
            ASSERT_NE(at, std::string::npos) << line;
            int win = -1, draw = -1, loss = -1;
            ASSERT_EQ(sscanf(line.c_str() + at, " wdl %d %d %d", &win, &draw, &loss), 3) << line;
            EXPECT_EQ(win + draw + loss, 1000) << line;
            EXPECT_TRUE(win >= 0 && draw >= 0 && loss >= 0) << line;
            if (!word_after(line, "mate").empty()) {
                // A positive mate is a win for the side to move, so win must be 1000; otherwise
                // loss must be.
                EXPECT_EQ(std::stoi(word_after(line, "mate")) > 0 ? win : loss, 1000) << line;
            }
        }
        // Without a scored line the checks in the loop would pass without testing anything.
        EXPECT_GT(scored, 0) << position;
    }
}

}  // namespace
