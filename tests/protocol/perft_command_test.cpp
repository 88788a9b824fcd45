// The perft and board-display extensions as a console user sees them.
#include <cinttypes>
#include <fstream>
#include <sstream>

#include "movegen/movegen_support.h"
#include "protocol/engine.h"
#include "protocol/position_command.h"

namespace velkoro {
namespace {

using namespace testing_support;

// Sends console commands through parse and checks the text that go perft and d print. The helper
// starts the engine before it begins to capture, so start-up output is not among the lines, then
// runs the commands in order and splits what they print. Both commands work on the position that
// an earlier command of the same list set up.
std::vector<std::string> output_of(const std::vector<std::string>& commands) {
    start_engine();
    ::testing::internal::CaptureStdout();
    // The loop copies each command on purpose: parse is given a writable buffer, and the caller's
    // list is const.
    for (std::string line : commands) parse(line.data());
    std::stringstream text(::testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

TEST(go_perft, one_line_per_root_move_then_the_total) {
    const auto lines = output_of({"position startpos", "go perft 2"});
    // The start position has 20 moves, so 20 lines and the total make 21. At depth 2 a root move
    // counts its 20 replies, and 20 times 20 gives 400.
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines.front(), "a2a4: 20");
    EXPECT_EQ(lines[19], "g1h3: 20");
    EXPECT_EQ(lines.back(), "Nodes searched: 400");
    EXPECT_EQ(
        output_of({"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "go perft 3"})
            .back(),
        "Nodes searched: 97862");
}

TEST(go_perft, promotions_carry_their_letter) {
    const auto lines = output_of({"position fen 8/P1k5/K7/8/8/8/8/8 w - - 0 1", "go perft 1"});
    // Looks the four lines up by content, since the order of the promotion letters is not what is
    // tested.
    for (const char* expected : {"a7a8q: 1", "a7a8n: 1", "a7a8r: 1", "a7a8b: 1"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
}

TEST(go_perft, odd_requests) {
    // Depth 0 counts the position itself, hence 1, and prints no root moves.
    EXPECT_EQ(output_of({"position startpos", "go perft 0"}), std::vector<std::string>{"Nodes searched: 1"});
    EXPECT_EQ(output_of({"position fen 8/8/8/8/8/8/8/8 w - - 0 1", "go perft 1"}).back(), "Nodes searched: 0");
    // A depth that is no whole number within the limit is refused in one line.
    for (const char* depth : {"", "x", "-1", "65", "2x"}) {
        const std::string line = std::string("go perft ") + depth;
        EXPECT_EQ(output_of({"position startpos", line}),
                  std::vector<std::string>{std::string("info string go perft ") + (*depth ? depth : "\"\"") +
                                           " refused: the depth is a whole number from 0 to 64"})
            << line;
    }
    // Any other go line is a search, which always answers.
    EXPECT_EQ(output_of({"position startpos", "go depth 1"}).back().rfind("bestmove ", 0), 0u);
}

TEST(display, diagram_fen_and_key) {
    const auto lines = output_of({"position startpos moves e2e4 c7c5 g1f3", "d"});
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), " 8 | r | n | b | q | k | b | n | r |"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), " 3 |   |   |   |   |   | N |   |   |"), lines.end());
    EXPECT_EQ(lines[lines.size() - 2], "Fen: rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
    char key[32];
    // Sixteen hex digits with leading zeros; with "Key: " and the final null that is 22 of the 32
    // bytes.
    snprintf(key, sizeof key, "Key: %016" PRIx64, game_board().current->key);
    EXPECT_EQ(lines.back(), key);
}

TEST(display, fen_round_trips) {
    // In both positions a pawn can take en passant, so the d must print the square instead of a
    // dash.
    std::vector<std::string> fens = {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
                                     "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 41"};
    std::ifstream file(VELKORO_PERFT_FILE);
    for (std::string line; std::getline(file, line);) {
        // The FEN is the part before the first semicolon, or the whole line without one. Trailing
        // blanks go because the comparison below is exact.
        std::string fen = line.substr(0, line.find(';'));
        while (!fen.empty() && fen.back() == ' ') fen.pop_back();
        fens.push_back(fen);
    }
    for (const std::string& fen : fens) {
        for (const std::string& variant : {fen, mirror_fen(fen)}) {
            // The second line from the end is the FEN; the key follows it.
            EXPECT_EQ(output_of({"position fen " + variant, "d"}).rbegin()[1], "Fen: " + variant);
        }
    }
}

}  // namespace
}  // namespace velkoro
