// The search end to end: go under every kind of limit, stop, ponder, input during a search, final answers.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/fen_text.h"
#include "uci/engine_process.h"
#include "uci/uci_session.h"

namespace {

using namespace std::chrono_literals;
using velkoro::testing::engine_process;
using namespace velkoro::testing::uci_session;
using velkoro::testing::mirror_fen;

// White's twenty legal first moves, sixteen by pawns and four by knights. The searches from the
// start position are compared with this list because limits and timing decide which move comes
// out, so a test can demand a legal move but not a particular one.
const char* const start_moves[] = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
                                   "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};

// Compares by content, since one side is a std::string. The null move "0000" and an empty string
// are both refused, so a true result also proves that a real move was given.
bool is_start_move(const std::string& move) {
    for (const char* m : start_moves)
        if (move == m) return true;
    return false;
}

TEST(Search, EveryKindOfLimitEndsWithALegalBestMove) {
    const char* const go_lines[] = {
        "go depth 4",
        "go movetime 150",
        "go wtime 2000 btime 2000",
        "go wtime 3000 btime 3000 winc 100 binc 100",
        "go wtime 5000 btime 5000 movestogo 20",
        "go wtime 100 btime 100",
        "go wtime -50 btime 10 movestogo -3",  // absurd clocks still get an answer
        "go depth 0",
        "go searchmoves e2e4 depth 2",  // unknown words are skipped one by one
    };
    // One process takes all the go lines in turn, so a limit that left the search running or the
    // engine confused would also show in the lines after it.
    started_engine engine;
    for (const char* go : go_lines) {
        engine.send("position startpos");
        engine.send(go);
        const std::vector<std::string> lines = until_best_move(engine);
        // Must be fatal: the message below calls lines.back(), which is undefined on an empty
        // vector.
        ASSERT_FALSE(lines.empty()) << go;
        EXPECT_TRUE(is_start_move(best_of(lines))) << go << ": " << lines.back();
    }
}

TEST(Search, DepthLimitStopsAfterThatIterationAndReportsEachBestMove) {
    started_engine engine;
    engine.send("position startpos moves e2e4");
    engine.send("go depth 3");
    const std::vector<std::string> lines = until_best_move(engine);
    ASSERT_FALSE(lines.empty());
    int deepest = 0;
    // "info depth " is 11 characters long, so substr(11) begins at the number and stoi stops at
    // the blank after it: "info depth 3 ..." gives 3. Reports without a pv are passed over, so
    // only those that carry a line of play count.
    for (const std::string& line : lines)
        if (starts_with(line, "info depth ") && line.find(" pv ") != std::string::npos)
            deepest = std::max(deepest, std::stoi(line.substr(11)));
    // Equality catches both errors: 2 would mean that the search ended early, 4 that it went on
    // past its limit.
    EXPECT_EQ(deepest, 3);
    // The final report is exact: no bound word, and one blank between any two words.
    ASSERT_GE(lines.size(), 2u);
    // The last line is the best move, so the final report stands just before it. The size is
    // unsigned and would wrap on subtraction, hence the fatal check for two lines above.
    const std::string& last_report = lines[lines.size() - 2];
    // One search for "bound" covers both UCI words, lowerbound and upperbound.
    EXPECT_EQ(last_report.find("bound"), std::string::npos) << last_report;
    EXPECT_EQ(last_report.find("  "), std::string::npos) << last_report;
    EXPECT_TRUE(starts_with(lines.back(), "bestmove ") && lines.back().find(" ponder ") != std::string::npos);
}

TEST(Search, MatesInOneAndTwoAreFoundForBothColours) {
    struct mate_case {
        const char* fen;
        const char* move;
        const char* score;
    };
    // In the first position the king on g8 is shut in by its own pawns, so the rook mates on a8.
    // In the second, c2c8 is met by a8c8 and c1c8 then mates: three plies, within the depth of 5.
    const mate_case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "a1a8", "mate 1"},
        {"r5k1/5ppp/8/8/8/8/2R2PPP/2R3K1 w - - 0 1", "c2c8", "mate 2"},
    };
    started_engine engine;
    for (const mate_case& c : cases) {
        for (const bool mirrored : {false, true}) {
            const std::string fen = mirrored ? mirror_fen(c.fen) : c.fen;
            const std::string move = mirrored ? mirror_move(c.move) : c.move;
            engine.send("position fen " + fen);
            engine.send("go depth 5");
            const std::vector<std::string> lines = until_best_move(engine);
            ASSERT_FALSE(lines.empty()) << fen;
            EXPECT_EQ(best_of(lines), move) << fen;
            // The mirrored case expects the same score, without a minus sign, because UCI gives
            // scores from the side to move.
            EXPECT_EQ(last_score(lines), c.score) << fen;
        }
    }
}

TEST(Search, PositionsWithoutASearchAnswerTheNullMoveAtOnce) {
    struct final_case {
        const char* fen;
        const char* score;  // empty: no report at all
    };
    const final_case cases[] = {
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "cp 0"},    // stalemate
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "mate 0"},  // checkmated
        {"8/8/8/8/8/8/8/8 w - - 0 1", ""},             // no kings: fails validation
        {"7k/8/8/8/8/8/8/K6R w - - 0 1", ""},          // the side not to move is in check
    };
    started_engine engine;
    for (const final_case& c : cases) {
        engine.send(std::string("position fen ") + c.fen);
        engine.send("go wtime 1000 btime 1000");
        // The clock is one second, but the wait is 5 s to leave room for a slow machine. What is
        // tested is the answer itself, not its exact delay.
        const std::vector<std::string> lines = until_best_move(engine, 5000ms);
        ASSERT_FALSE(lines.empty()) << c.fen;
        EXPECT_EQ(lines.back(), "bestmove 0000") << c.fen;
        if (*c.score) {
            EXPECT_EQ(last_score(lines), c.score) << c.fen;
        }
    }
}

TEST(Search, InfiniteSearchRunsUntilStopAndAnswersIsreadyMeanwhile) {
    started_engine engine;
    engine.send("position startpos");
    engine.send("go infinite");
    EXPECT_TRUE(silent_for(engine, 300ms));
    engine.send("isready");
    bool ready = false;
    // Reports that arrive before "readyok" are read and passed over. If no line comes within 3 s
    // the loop ends with ready still false, so the check below fails instead of the test hanging.
    while (auto line = engine.read_line(3000ms)) {
        ASSERT_FALSE(starts_with(*line, "bestmove")) << "answered before stop";
        if (*line == "readyok") {
            ready = true;
            break;
        }
    }
    EXPECT_TRUE(ready);
    engine.send("stop");
    const std::vector<std::string> lines = until_best_move(engine, 5000ms);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(is_start_move(best_of(lines)));
}

TEST(Search, LinesTogetherInOnePollAreAllHandledInOrder) {
    started_engine engine;
    engine.send("position startpos");
    engine.send("go infinite");
    EXPECT_TRUE(silent_for(engine, 200ms));
    // Both lines go out in one write. A reader that handled only the first and then waited for new
    // input would leave "stop" in its buffer, and this infinite search would never answer.
    engine.send_raw("isready\nstop\n");
    std::vector<std::string> lines = until_best_move(engine, 5000ms);
    ASSERT_FALSE(lines.empty());
    bool ready = false;
    // The comparison binds tighter than |=, so one match keeps the flag set. As the collected
    // lines end with the best move, finding "readyok" among them also proves that it was answered
    // before the stop took effect.
    for (const std::string& line : lines) ready |= line == "readyok";
    EXPECT_TRUE(ready);
}

TEST(Search, PartOfALineDoesNotHoldUpTheSearch) {
    started_engine engine;
    engine.send("position startpos");
    engine.send("go movetime 300");
    EXPECT_TRUE(silent_for(engine, 100ms));
    // Without a newline this is no command yet. An engine that blocked until the line was complete
    // would miss the end of its 300 ms.
    engine.send_raw("isre");  // the rest of the line comes later
    const std::vector<std::string> lines = until_best_move(engine, 5000ms);
    ASSERT_FALSE(lines.empty()) << "the search waited for the rest of the line";
    engine.send_raw("ady\n");
    // The two pieces must join to "isready", and its answer must be the very next line, so nothing
    // else may be printed after the best move.
    EXPECT_EQ(engine.read_line(), "readyok");
}

TEST(Search, PositionAndGoDuringASearchAreDropped) {
    started_engine engine;
    engine.send("position startpos");
    engine.send("go infinite");
    EXPECT_TRUE(silent_for(engine, 200ms));
    // This position has the side not to move in check, and a go on it is answered "0000". Had it
    // replaced the start position, the move checks below could tell.
    engine.send("position fen 7k/8/8/8/8/8/8/K6R w - - 0 1");
    engine.send("go depth 1");
    engine.send("ucinewgame");  // stops the search; the reset follows its answer
    const std::vector<std::string> lines = until_best_move(engine, 5000ms);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(is_start_move(best_of(lines)));
    // The dropped go gives no second answer, and the engine still stands on the start position.
    engine.send("isready");
    // Reads exactly one line. A go that had been queued rather than dropped would put its own
    // output ahead of "readyok".
    EXPECT_EQ(engine.read_line(), "readyok");
    engine.send("go depth 2");
    const std::vector<std::string> again = until_best_move(engine);
    ASSERT_FALSE(again.empty());
    EXPECT_TRUE(is_start_move(best_of(again))) << again.back();
}

TEST(Search, QuitDuringASearchEndsWithoutBestMove) {
    started_engine engine;
    engine.send("position startpos");
    engine.send("go infinite");
    EXPECT_TRUE(silent_for(engine, 200ms));
    engine.send("quit");
    EXPECT_TRUE(silent_for(engine, 1000ms));
    // Unlike the end of input in the next test, quit gives no answer, yet both must leave with
    // exit code 0.
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(Search, EndOfInputEndsAnUnlimitedSearchWithItsAnswer) {
    started_engine engine;
    engine.send("position startpos");
    engine.send("go infinite");
    EXPECT_TRUE(silent_for(engine, 200ms));
    // Nothing can send "stop" after this, so the engine itself has to end the infinite search,
    // print its answer and then exit.
    engine.close_input();
    const std::vector<std::string> lines = until_best_move(engine, 5000ms);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(Search, PonderingIgnoresTheClockUntilPonderhit) {
    struct ponder_case {
        const char* option;
        const char* clocks;
    };
    // Under "Always" the ponderhit ends the search; under "Never" the clock restarts at it, and a tiny clock
    // stops the search soon after; under "Sometimes" the clock counts from go, long overdue here.
    const ponder_case cases[] = {
        {"Always", "wtime 600000 btime 600000"},
        {"Never", "wtime 300 btime 300"},
        {"Sometimes", "wtime 300 btime 300"},
    };
    for (const ponder_case& c : cases) {
        // A new process for each case keeps the options of one from reaching the next.
        started_engine engine;
        engine.send("setoption name Ponder value true");
        engine.send(std::string("setoption name Move on Ponderhit value ") + c.option);
        engine.send("position startpos moves e2e4");
        engine.send(std::string("go ponder ") + c.clocks);
        EXPECT_TRUE(silent_for(engine, 400ms)) << c.option;
        engine.send("ponderhit");
        const std::vector<std::string> lines = until_best_move(engine, 5000ms);
        EXPECT_FALSE(lines.empty()) << c.option;
    }
}

TEST(Search, GoPonderPondersWhateverThePonderOptionSays) {
    started_engine engine;
    engine.send("setoption name Ponder value false");
    engine.send("position startpos");
    engine.send("go ponder wtime 300 btime 300");
    // The silence lasts more than three times the 300 ms clock, so a search that took the option's
    // "false" as a reason to play normally would have answered by now.
    EXPECT_TRUE(silent_for(engine, 1000ms));
    engine.send("ponderhit");
    EXPECT_FALSE(until_best_move(engine, 2000ms).empty());
}

TEST(Search, BenchPrintsEachPositionAndTheTotals) {
    started_engine engine;
    engine.send("bench 3");
    std::vector<std::string> all;
    while (auto line = engine.read_line(60000ms)) {
        all.push_back(*line);
        if (starts_with(*line, "Nodes/second: ")) break;
    }
    ASSERT_GE(all.size(), 3u);
    int positions = 0;
    for (const std::string& line : all) positions += starts_with(line, "bench ");
    // Two lines are totals, so N positions must give N + 2 lines. A stray line of another kind
    // breaks the equation.
    EXPECT_EQ(positions, static_cast<int>(all.size()) - 2);
    EXPECT_TRUE(starts_with(all[all.size() - 2], "Nodes searched: "));
    // The same count twice: a fresh table for every position makes it a fixed signature.
    engine.send("bench 3");
    std::string second;
    // The first loop read up to "Nodes/second: ", the last line of that run, so the count found
    // here can only belong to the second. If none comes, second stays empty and the comparison
    // fails.
    while (auto line = engine.read_line(60000ms))
        if (starts_with(*line, "Nodes searched: ")) {
            second = *line;
            break;
        }
    EXPECT_EQ(second, all[all.size() - 2]);
    // Afterwards the engine stands on a new game.
    engine.send("go depth 1");
    EXPECT_TRUE(is_start_move(best_of(until_best_move(engine))));
}

}  // namespace
