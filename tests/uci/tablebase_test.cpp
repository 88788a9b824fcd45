// The endgame-table options end to end: loading and unloading, bad folders, the true result in the reports,
// several lines ordered by the tables, searchmoves, tbhits, and an option sent during a search.
#include "search/tablebase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/tablebase_support.h"
#include "uci/engine_process.h"
#include "uci/uci_session.h"

namespace {

using namespace velkoro::testing::uci_session;
using velkoro::testing::engine_process;
using velkoro::testing::tables_folder;

// The engine's answer up to the first line that starts with `prefix`; empty when none comes in time.
std::string line_starting(engine_process& engine, const std::string& prefix) {
    // The 20 s apply to each line, not to the whole wait. Lines that do not match are consumed and
    // lost, so calls must ask for the expected lines in the order in which the engine prints them.
    while (auto line = engine.read_line(std::chrono::milliseconds(20000)))
        if (starts_with(*line, prefix)) return *line;
    return "";
}

// The last report of each line of a search, by its multipv number (1 first).
std::vector<std::string> final_lines(const std::vector<std::string>& lines, int count) {
    // One slot for each expected line. A slot stays empty when its number was never reported,
    // which callers see as an empty score.
    std::vector<std::string> last(static_cast<size_t>(count));
    for (const std::string& line : lines) {
        const std::string number = word_after(line, "multipv");
        if (!starts_with(line, "info depth") || number.empty()) continue;
        const int n = std::atoi(number.c_str());
        // Later reports overwrite earlier ones, so the deepest word on each line remains: "multipv
        // 3" goes to index 2. The range check keeps a number outside 1 to count from writing
        // beyond the vector.
        if (n >= 1 && n <= count) last[static_cast<size_t>(n - 1)] = line;
    }
    return last;
}

// Returns the kind and the number together. In " score cp 28000 nodes", at + 7 is the start of
// "cp", the inner find stops at the blank after it and the outer one at the blank after the
// number, giving "cp 28000". A score at the very end of the line works too, as substr cuts an
// overlong count to what is left.
std::string score_of(const std::string& line) {
    const size_t at = line.find(" score ");
    if (at == std::string::npos) return "";
    const size_t second = line.find(' ', line.find(' ', at + 7) + 1);
    return line.substr(at + 7, second - at - 7);
}

// Gives the tests the tables folder and skips them where the prober or the tables are absent. The
// engine is not part of the fixture: each test starts its own and passes it to load when it wants
// the tables.
class tablebase_options : public ::testing::Test {
  protected:
    // A skip in SetUp keeps the test body from running, so the bodies can rely on a folder that is
    // not empty.
    void SetUp() override {
        if (!velkoro::tablebase_built()) GTEST_SKIP() << "built without the table prober (libfathom-dev)";
        folder = tables_folder();
        if (folder.empty()) GTEST_SKIP() << "no 3- and 4-man tables at $VELKORO_SYZYGY_PATH or ../shared/syzygy";
    }

    void load(engine_process& engine) {
        engine.send("setoption name SyzygyPath value " + folder);
        // The text is compared whole, so the set must have exactly 4 men as its largest. Reading
        // the reply here also takes it off the stream, leaving the next "info string" for the
        // caller.
        EXPECT_EQ(line_starting(engine, "info string"), "info string Syzygy tables loaded, the largest of 4 men");
    }

    std::string folder;
};

TEST_F(tablebase_options, LoadingUnloadingAndFoldersThatHoldNothing) {
    started_engine engine;
    load(engine);
    engine.send("setoption name SyzygyPath value <empty>");
    EXPECT_EQ(line_starting(engine, "info string"), "info string Syzygy tables unloaded");
    engine.send("setoption name SyzygyPath value /nonexistent/tables");
    // A missing folder gives two messages, first the one about the folder and then the result for
    // the whole path. Both have to be read, or the second would be taken for the reply to the next
    // option.
    EXPECT_EQ(line_starting(engine, "info string"), "info string SyzygyPath: no folder /nonexistent/tables");
    EXPECT_EQ(line_starting(engine, "info string"), "info string no Syzygy tables found in /nonexistent/tables");
    // A missing folder beside a good one: the good one's tables load.
    engine.send("setoption name SyzygyPath value /nonexistent:" + folder);
    EXPECT_EQ(line_starting(engine, "info string"), "info string SyzygyPath: no folder /nonexistent");
    EXPECT_EQ(line_starting(engine, "info string"), "info string Syzygy tables loaded, the largest of 4 men");
    engine.send("setoption name SyzygyPath value " + std::string(5000, 'x'));
    EXPECT_TRUE(starts_with(line_starting(engine, "info string"), "info string SyzygyPath longer than"));
    // After the refused path the engine must still be reading and answering commands.
    engine.send("isready");
    EXPECT_FALSE(engine.read_until("readyok").empty());
}

TEST_F(tablebase_options, GarbageFilesAreNoTablesAndTheEngineStillPlays) {
    // A writable array, because mkdtemp replaces the X's in place with the name it chose.
    char pattern[] = "/tmp/velkoro-garbage-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string garbage = pattern;
    // One file of a plausible length, one of an implausible one, one empty.
    const std::pair<const char*, size_t> files[] = {{"KRvK.rtbw", 80}, {"KRvK.rtbz", 1000}, {"KQvK.rtbw", 0}};
    for (const auto& [name, size] : files) {
        std::ofstream out(garbage + "/" + name, std::ios::binary);
        // The bytes follow a fixed formula, so each run writes the same garbage: 11, 48, 85 and so
        // on, wrapping at 256. The stream closes at the end of each pass, so the files are
        // complete before the engine is told of the folder.
        for (size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 37 + 11));
    }
    started_engine engine;
    engine.send("setoption name SyzygyPath value " + garbage);
    // King and rook against king is the material that the KRvK files are named for, so any use of
    // them would be put to the test here.
    engine.send("position fen 4k3/8/8/8/8/8/8/4K1R1 w - - 0 1");
    engine.send("go depth 8");
    const std::vector<std::string> lines = until_best_move(engine);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(best_of(lines), "0000");
    engine.send("d");
    engine.send("isready");
    const std::vector<std::string> shown = engine.read_until("readyok");
    EXPECT_FALSE(shown.empty());
    // With no usable tables the "d" output must leave the line out altogether.
    for (const std::string& line : shown) EXPECT_FALSE(starts_with(line, "Tablebases:")) << line;
    // rmdir removes only an empty folder, so the files go first.
    for (const auto& file : files) unlink((garbage + "/" + file.first).c_str());
    rmdir(garbage.c_str());
}

TEST_F(tablebase_options, ReportsShowTheTrueResult) {
    struct known {
        const char* fen;
        const char* score;
    };
    // A win, a loss and a draw, each from the side to move: White with the extra rook, Black
    // facing one, and rook against rook. The bare king to move therefore expects the negative
    // score.
    const known positions[] = {
        {"4k3/8/8/8/8/8/8/4K1R1 w - - 0 1", "cp 28000"},
        {"8/8/8/8/8/2k5/8/K1R5 b - - 0 1", "cp -28000"},
        {"8/1k6/8/r7/8/8/6R1/3K4 b - - 0 1", "cp 0"},
    };
    started_engine engine;
    load(engine);
    for (const known& p : positions) {
        engine.send(std::string("position fen ") + p.fen);
        engine.send("go depth 6");
        const std::vector<std::string> lines = until_best_move(engine);
        EXPECT_EQ(last_score(lines), p.score) << p.fen;
        EXPECT_NE(word_after(lines[lines.size() - 2], "tbhits"), "") << p.fen;
    }
    // Unloaded, the engine searches as before: no table hits and an ordinary score.
    engine.send("setoption name SyzygyPath value");
    EXPECT_EQ(line_starting(engine, "info string"), "info string Syzygy tables unloaded");
    engine.send(std::string("position fen ") + positions[0].fen);
    engine.send("go depth 6");
    const std::vector<std::string> lines = until_best_move(engine);
    ASSERT_FALSE(lines.empty());
    // The same position as the first case above, so a win score left over from the tables would
    // show here.
    EXPECT_NE(last_score(lines), "cp 28000");
    // The field has to be absent, not merely zero.
    for (const std::string& line : lines) EXPECT_EQ(line.find("tbhits"), std::string::npos) << line;
}

TEST_F(tablebase_options, SeveralLinesAreOrderedByTheTablesAndSearchMovesAreKept) {
    // Fifteen moves win, three draw, one loses.
    const std::string position = "position fen 8/8/2k5/2r5/8/8/8/4K1Q1 w - - 0 1";
    started_engine engine;
    load(engine);
    // The position has 15 + 3 + 1 = 19 legal moves, so each of them gets a line of its own.
    engine.send("setoption name MultiPV value 19");
    engine.send(position);
    engine.send("go depth 6");
    const std::vector<std::string> last = final_lines(until_best_move(engine), 19);
    for (int i = 0; i < 19; ++i) {
        // Indexes 0 to 14 are the wins, 15 to 17 the draws and 18 the loss. A line that was never
        // reported yields an empty score and fails under its number.
        const char* expected = i < 15 ? "cp 28000" : i < 18 ? "cp 0" : "cp -28000";
        EXPECT_EQ(score_of(last[static_cast<size_t>(i)]), expected) << "line " << i + 1;
    }
    // A drawing move asked for alone is played, and shown as the draw it is.
    engine.send("setoption name MultiPV value 1");
    engine.send(position);
    // After e1f1 the rook checks on c1 and wins the queen behind the king, and taking back leaves
    // bare kings. Fifteen other moves win, so an engine that ignored searchmoves would choose one
    // of those.
    engine.send("go depth 6 searchmoves e1f1");
    const std::vector<std::string> lines = until_best_move(engine);
    EXPECT_EQ(best_of(lines), "e1f1");
    EXPECT_EQ(last_score(lines), "cp 0");
}

TEST_F(tablebase_options, AnalysisOnThreeThreadsWithThreeLinesThenThePathCleared) {
    started_engine engine;
    load(engine);
    engine.send("setoption name MultiPV value 3");
    engine.send("setoption name Threads value 3");
    engine.send("position fen 8/8/8/4k3/8/8/8/1BN1K3 w - - 0 1");
    engine.send("go infinite");
    // An option during the search is refused and the search goes on.
    engine.send("setoption name SyzygyPath value");
    // Search reports may come before this reply, but they start with "info depth" or the like and
    // are passed over by the longer prefix.
    EXPECT_EQ(line_starting(engine, "info string"), "info string setoption is not taken while a search runs");
    // The search goes on until its reports count table hits, however long a busy machine takes to get there.
    bool probed = false;
    // One deadline for the whole loop. A running search keeps printing, so a timeout for each line
    // might never expire.
    const auto deadline =
        std::chrono::steady_clock::now() + velkoro::testing::patient(std::chrono::milliseconds(20000));
    while (auto line = engine.read_line_by(deadline)) {
        ASSERT_FALSE(starts_with(*line, "bestmove")) << *line;
        // The assignment is intended: it keeps the result for the check after the loop. A report
        // without the field gives an empty word, which atoll turns into 0, and the loop goes on.
        if ((probed = std::atoll(word_after(*line, "tbhits").c_str()) > 0)) break;
    }
    EXPECT_TRUE(probed);
    engine.send("stop");
    const std::vector<std::string> last = final_lines(until_best_move(engine), 3);
    // All three lines must be table wins with hits counted. A line missing after the stop is an
    // empty string and fails both checks.
    for (const std::string& line : last) {
        EXPECT_EQ(score_of(line), "cp 28000") << line;
        EXPECT_GT(std::atoll(word_after(line, "tbhits").c_str()), 0) << line;
    }
    engine.send("d");
    // The position is still the one that was searched, so the verdict must agree with the win
    // scores above. Zeroing means a move that resets the fifty-move count.
    EXPECT_EQ(line_starting(engine, "Tablebases:"), "Tablebases: win, 56 plies to zeroing");
    engine.send("setoption name SyzygyPath value <empty>");
    EXPECT_EQ(line_starting(engine, "info string"), "info string Syzygy tables unloaded");
    // No new position or options are sent, so this search runs with the same three threads and
    // three lines, now without tables.
    engine.send("go depth 6");
    const std::vector<std::string> searched = until_best_move(engine);
    // Needed because the loop below would also pass on empty slots, so an engine that gave no
    // answer would go unnoticed.
    ASSERT_FALSE(searched.empty());
    const std::vector<std::string> after = final_lines(searched, 3);
    for (const std::string& line : after) EXPECT_EQ(word_after(line, "tbhits"), "") << line;
}

}  // namespace
