// Refused input end to end: every refusal is one line that says why, and what was there before stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "uci/engine_process.h"
#include "uci/uci_session.h"

namespace {

using namespace velkoro::testing::uci_session;

constexpr const char* middlegame = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

// The FEN that "d" prints; its key line ends the answer.
std::string fen_shown(started_engine& engine) {
    engine.send("d");
    std::string fen;
    while (auto line = engine.read_line()) {
        if (starts_with(*line, "Fen: ")) fen = line->substr(5);
        if (starts_with(*line, "Key: ")) break;
    }
    return fen;
}

// The next line, then nothing more before the answer to an isready.
void expect_only_line(started_engine& engine, const std::string& line, const std::string& sent) {
    engine.send("isready");
    EXPECT_EQ(engine.read_line(), line) << sent;
    EXPECT_EQ(engine.read_line(), "readyok") << sent;
}

// A GUI and the engine disagreeing on a move: the moves before it stand, the rest of the line is not played, and
// the next search is for the side whose turn it really is.
TEST(RefusedInput, AnIllegalMoveEndsTheMoveListWithALineNamingIt) {
    started_engine engine;
    engine.send("position startpos moves e2e4 e7e5 e1e3 g1f3");
    expect_only_line(engine, "info string illegal move e1e3 (move 3) in position: ignored with the moves after it",
                     "e1e3");
    EXPECT_EQ(fen_shown(engine), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    engine.send("go depth 2");
    const std::string best = best_of(until_best_move(engine));
    ASSERT_EQ(best.size(), 4u);
    EXPECT_TRUE(best[1] == '1' || best[1] == '2') << best;  // a White piece moves
}

// Castling as the king taking its rook or as the king's step to its target, in either mode; nothing refused.
TEST(RefusedInput, CastlingIsReadInEitherNotationInEitherMode) {
    const struct {
        bool chess960;
        const char* moves;
    } cases[] = {
        {false, "e1g1 e8c8 a2a3"}, {false, "e1h1 e8a8 a2a3"}, {true, "e1h1 e8a8 a2a3"}, {true, "e1g1 e8c8 a2a3"}};
    for (const auto& c : cases) {
        started_engine engine;
        if (c.chess960) engine.send("setoption name UCI_Chess960 value true");
        engine.send(std::string("position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1 moves ") + c.moves);
        EXPECT_EQ(fen_shown(engine), "2kr3r/pppppppp/8/8/8/P7/1PPPPPPP/R4RK1 b - - 0 2") << c.moves;
    }
}

TEST(RefusedInput, EachRefusedCommandGetsOneLineAndChangesNothing) {
    const struct {
        const char* line;
        const char* said;
    } cases[] = {
        {"setoption name Foo value 3", "no option named Foo: setoption ignored"},
        {"setoption name Hash value abc", "Hash value abc refused, not a whole number from 4 to 65536: it stays 256"},
        {"setoption name MultiPV value 0", "MultiPV value 0 refused, not a whole number from 1 to 256: it stays 1"},
        {"setoption name Threads value 1000",
         "Threads value 1000 refused, not a whole number from 1 to 256: it stays 1"},
        {"setoption name UCI_Elo value 3000",
         "UCI_Elo value 3000 refused, not a whole number from 1350 to 2850: it stays 2100"},
        {"setoption name Search value fast",
         "Search value fast refused, not one of tuned, design, modern: it stays tuned"},
        {"setoption name Move on Ponderhit value Sometime",
         "Move on Ponderhit value Sometime refused, not one of Never, Sometimes, Always: it stays Sometimes"},
        {"setoption name Use Network value maybe", "Use Network value maybe refused, not true or false: it stays true"},
        {"setoption name Ponder", "Ponder value \"\" refused, not true or false: it stays false"},
        {"setoption value 8 name Hash", "setoption with its value before its name: ignored"},
        {"setoption", "setoption without a name: ignored"},
        {"position", "position without startpos, fen or moves: the position stays as it was"},
        {"position xyz", "position xyz refused, not startpos, fen or moves: the position stays as it was"},
        {"position fen", "FEN refused: it has no placement; the position stays as it was"},
        {"position fen rnbqkbn9/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "FEN refused: rank 8 holds 9, which is no piece nor a count of empty squares; the position stays as it was"},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1 moves e2e4",
         "FEN refused: the side to move x is not w or b; the position stays as it was"},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1",
         "FEN refused: the castling field KQkx is not - nor each right once as KQkq or rook files; the position "
         "stays as it was"},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1",
         "FEN refused: the en passant field e9 is not - nor a square of the third or sixth rank; the position "
         "stays as it was"},
        {"go perft x", "go perft x refused: the depth is a whole number from 0 to 64"},
    };
    started_engine engine;
    // The Search refusal names the value in force, whatever search the session started on.
    engine.send("setoption name Search value tuned");
    engine.send("position startpos moves e2e4");
    const std::string fen = fen_shown(engine);
    for (const auto& c : cases) {
        engine.send(c.line);
        expect_only_line(engine, std::string("info string ") + c.said, c.line);
    }
    EXPECT_EQ(fen_shown(engine), fen);
    engine.send("uci");
    const std::vector<std::string> block = engine.read_until("uciok");
    EXPECT_NE(std::find(block.begin(), block.end(), "option name Hash type spin default 256 min 4 max 65536"),
              block.end());
}

// A go number that is not a whole number is refused, not read as the digits it starts with: here the only limit,
// so the search runs until "stop" as an unlimited go does.
TEST(RefusedInput, AGoNumberThatIsNoWholeNumberIsIgnored) {
    const struct {
        const char* go;
        const char* said;
    } cases[] = {
        {"go nodes 1e6", "go nodes 1e6 refused, not a whole number: the limit is ignored"},
        {"go depth abc", "go depth abc refused, not a whole number: the limit is ignored"},
        {"go depth -3", "go depth -3 refused, not a whole number: the limit is ignored"},
        {"go movetime 0.5", "go movetime 0.5 refused, not a whole number: the limit is ignored"},
        {"go depth", "go depth without a value: the limit is ignored"},
    };
    for (const auto& c : cases) {
        started_engine engine;
        engine.send(std::string("position fen ") + middlegame);
        engine.send(c.go);
        EXPECT_EQ(engine.read_line(), std::string("info string ") + c.said);
        EXPECT_TRUE(silent_for(engine, 300ms)) << c.go;
        engine.send("stop");
        const std::vector<std::string> lines = until_best_move(engine, 5000ms);
        ASSERT_FALSE(lines.empty()) << c.go;
        std::string nodes;
        for (const std::string& line : lines)
            if (starts_with(line, "info depth") && !word_after(line, "nodes").empty())
                nodes = word_after(line, "nodes");
        ASSERT_FALSE(nodes.empty()) << c.go;
        EXPECT_GT(std::stoll(nodes), 1000) << c.go;
    }
}

// A position the set-up takes with a message but no search can use: go answers at once, with the reason.
TEST(RefusedInput, AnUnsearchablePositionAnswersTheNullMoveAndSaysWhy) {
    const struct {
        const char* fen;
        const char* setup;  // the set-up's own message
        const char* reason;
    } cases[] = {
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "pawn rank one or eight", "a pawn stands on the first or last rank"},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", "king white != 1", "White has no king"},
        {"4k3/8/8/8/8/8/4R3/4K3 w - - 0 1", "white capture re", "Black's king is in check with White to move"},
    };
    for (const auto& c : cases)
        for (const char* go : {"go depth 5", "go wtime 1000 btime 1000"}) {
            started_engine engine;
            engine.send(std::string("position fen ") + c.fen);
            engine.send(go);
            const std::vector<std::string> lines = until_best_move(engine, 5000ms);
            const std::vector<std::string> expected = {
                std::string("error positional: ") + c.setup,
                std::string("info string the position cannot be searched: ") + c.reason, "bestmove 0000"};
            EXPECT_EQ(lines, expected) << c.fen << " " << go;
        }
}

}  // namespace
