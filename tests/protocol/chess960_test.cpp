// Chess960 at the protocol: X-FEN and Shredder-FEN castling fields in both modes, castling read in either form in
// the move list and written by the mode in the perft divide.
#include <algorithm>
#include <sstream>

#include "board/setup.h"
#include "movegen/movegen_support.h"

namespace velkoro {
namespace {

using namespace testing_support;

// The lines the commands print, each run in the mode asked for.
std::vector<std::string> output_of(bool in_chess960, const std::vector<std::string>& commands) {
    start_engine();
    chess960 = in_chess960;
    ::testing::internal::CaptureStdout();
    for (std::string line : commands) parse(line.data());
    std::stringstream text(::testing::internal::GetCapturedStdout());
    chess960 = false;
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// The FEN that "d" prints after the position command.
std::string fen_after(bool in_chess960, const std::string& position) {
    for (const std::string& line : output_of(in_chess960, {"position " + position, "d"}))
        if (line.rfind("Fen: ", 0) == 0) return line.substr(5);
    return "";
}

// A FEN without its full-move number, which a mirrored line counts differently.
std::string without_full_move(const std::string& fen) { return fen.substr(0, fen.find_last_of(' ')); }

std::string mirror_moves(const std::string& moves) {
    std::string m = moves;
    for (size_t i = 0; i + 3 < m.size(); i += 5) {
        m[i + 1] = static_cast<char>('9' - m[i + 1] + '0');
        m[i + 3] = static_cast<char>('9' - m[i + 3] + '0');
    }
    return m;
}

TEST(chess960_fen, castling_fields_read_in_both_forms_and_written_by_the_mode) {
    const struct {
        bool chess960;
        const char* fen;
        const char* written;  // the FEN written back; the same when empty
        bool refused;         // the set-up reports a right the board contradicts
    } cases[] = {
        {true, "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1",
         "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", false},
        {true, "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", "", false},
        {true, "r1k1r2q/p1ppp1pp/8/8/8/8/P1PPP1PP/R1K1R2Q w KQkq - 0 1",
         "r1k1r2q/p1ppp1pp/8/8/8/8/P1PPP1PP/R1K1R2Q w EAea - 0 1", false},
        {true, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", false},
        {true, "4k3/8/8/8/8/8/8/4K1RR w K - 0 1", "4k3/8/8/8/8/8/8/4K1RR w H - 0 1", false},  // the outermost
        {true, "4k3/8/8/8/8/8/8/4K1RR w G - 0 1", "", false},                                 // the inner rook
        {true, "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "", false},
        {true, "1r4kr/8/8/8/8/8/8/1R4KR w KQkq - 0 1", "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", false},
        {true, "4k3/8/8/8/8/8/8/4K2R w G - 0 1", "4k3/8/8/8/8/8/8/4K2R w - - 0 1", true},           // no rook on g1
        {true, "4k3/8/8/8/8/8/8/R3K2R w E - 0 1", "4k3/8/8/8/8/8/8/R3K2R w - - 0 1", true},         // the king's file
        {true, "4k3/8/8/8/8/8/4K3/R6R w HA - 0 1", "4k3/8/8/8/8/8/4K3/R6R w - - 0 1", true},        // king off its rank
        {true, "4k3/8/8/8/8/8/8/1K5R w Q - 0 1", "4k3/8/8/8/8/8/8/1K5R w - - 0 1", true},           // no rook that side
        {true, "r3k2r/8/8/8/8/8/8/R3K2R w AH - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w HA - 0 1", false},  // any order
        // Standard chess reads file letters too but castles only from the original squares.
        {false, "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false},
        {false, "r3k2r/8/8/8/8/8/8/R3K2R w Hq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", false},
        {false, "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1",
         "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w - - 0 1", true},
        {false, "4k3/8/8/8/8/8/8/4K1RR w G - 0 1", "4k3/8/8/8/8/8/8/4K1RR w - - 0 1", true},
        {false, "4k3/8/8/8/8/8/8/4K1RR w K - 0 1", "4k3/8/8/8/8/8/8/4K1RR w K - 0 1", false},
    };
    for (const auto& c : cases) {
        const std::string written = *c.written ? c.written : c.fen;
        for (bool mirror : {false, true}) {
            const std::string fen = mirror ? mirror_fen(c.fen) : c.fen;
            const std::vector<std::string> lines = output_of(c.chess960, {"position fen " + fen, "d"});
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "error positional: castle illegale"), c.refused ? 1 : 0)
                << fen;
            EXPECT_EQ(fen_after(c.chess960, "fen " + fen), mirror ? mirror_fen(written) : written) << fen;
            // What is written reads back as itself.
            EXPECT_EQ(fen_after(c.chess960, "fen " + fen_after(c.chess960, "fen " + fen)),
                      fen_after(c.chess960, "fen " + fen));
        }
    }
}

// Interfaces write castling either way, whatever the mode: as the king taking its rook, or as the king's move to its
// target when that crosses two files or more. A king's one step stays the ordinary move.
TEST(chess960_moves, castling_is_read_as_the_king_taking_its_rook_or_as_its_step_in_either_mode) {
    const struct {
        bool chess960;
        const char* fen;
        const char* moves;
        const char* after;  // the position unchanged when empty: the token is no legal move
    } cases[] = {
        {true, "4k3/8/8/8/8/8/8/6KR w H - 5 1", "g1h1", "4k3/8/8/8/8/8/8/5RK1 b - - 0 1"},   // the king stays
        {true, "4k3/8/8/8/8/8/8/5KR1 w G - 5 1", "f1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 0 1"},  // the two swap
        {true, "4k3/8/8/8/8/8/8/RK6 w A - 5 1", "b1a1", "4k3/8/8/8/8/8/8/2KR4 b - - 0 1"},
        {true, "4k3/8/8/8/8/8/8/R1K5 w A - 5 1", "c1a1", "4k3/8/8/8/8/8/8/2KR4 b - - 0 1"},
        {true, "4k3/8/8/8/8/8/8/2RK4 w C - 5 1", "d1c1", "4k3/8/8/8/8/8/8/2KR4 b - - 0 1"},
        {true, "4k3/8/8/8/8/8/8/4K1RR w G - 5 1", "e1g1", "4k3/8/8/8/8/8/8/5RKR b - - 0 1"},
        {true, "4k3/8/8/8/8/8/8/4K1RR w H - 5 1", "e1h1", ""},   // the inner rook is in the way
        {true, "4k3/8/8/8/8/8/8/4KR1R w H - 5 1", "e1f1", ""},   // not the castling rook
        {true, "4k3/8/8/8/8/8/5r2/1K5R w H - 5 1", "b1h1", ""},  // f1 attacked
        {true, "4k3/8/8/8/8/8/8/qR1K4 w B - 5 1", "d1b1", ""},   // the queen would see c1
        {true, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", "e1h1", "r3k2r/8/8/8/8/8/8/R4RK1 b ha - 0 1"},
        {true, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", "e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b ha - 0 1"},
        {true, "4k3/8/8/8/8/8/8/1K5R w H - 5 1", "b1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 0 1"},
        {true, "4k3/8/8/8/8/8/8/R5K1 w A - 5 1", "g1c1", "4k3/8/8/8/8/8/8/2KR4 b - - 0 1"},
        {true, "4k3/8/8/8/8/8/8/5K1R w H - 5 1", "f1g1", "4k3/8/8/8/8/8/8/6KR b - - 6 1"},  // the king steps
        {true, "4k3/8/8/8/8/8/8/1KR5 w C - 5 1", "b1d1", ""},  // two files, onto no castling target
        {false, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", "e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 0 1"},
        {false, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", "e1h1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 0 1"},
        {false, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", "e1a1", "r3k2r/8/8/8/8/8/8/2KR3R b kq - 0 1"},
        {false, "r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 5 1", "e1a1", ""},  // no right
        // A right goes with its king or its rook, wherever they stand.
        {true, "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "g1g8", "1r2k1R1/8/8/8/8/8/8/1R2K3 b Bb - 0 1"},
        {true, "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "b1a1 e8d8", "1r1k2r1/8/8/8/8/8/8/R3K1R1 w G - 2 2"},
        {true, "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "e1d1 g8f8", "1r2kr2/8/8/8/8/8/8/1R1K2R1 w b - 2 2"},
        {true, "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "e1b1 g8f8", "1r2kr2/8/8/8/8/8/8/2KR2R1 w b - 1 2"},
    };
    for (const auto& c : cases) {
        for (bool mirror : {false, true}) {
            const std::string fen = mirror ? mirror_fen(c.fen) : c.fen;
            const std::string moves = mirror ? mirror_moves(c.moves) : c.moves;
            const std::string before = fen_after(c.chess960, "fen " + fen);
            const std::string after = *c.after ? (mirror ? mirror_fen(c.after) : c.after) : before;
            EXPECT_EQ(without_full_move(fen_after(c.chess960, "fen " + fen + " moves " + moves)),
                      without_full_move(after))
                << fen << " moves " << moves;
        }
    }
}

TEST(chess960_moves, perft_divide_writes_castling_by_the_mode) {
    const std::string corners = "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    for (bool mode : {true, false}) {
        const std::vector<std::string> lines = output_of(mode, {corners, "go perft 2"});
        const auto has = [&](const char* line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
        EXPECT_EQ(has("e1h1: 23"), mode);
        EXPECT_EQ(has("e1a1: 23"), mode);
        EXPECT_EQ(has("e1g1: 23"), !mode);
        EXPECT_EQ(has("e1c1: 23"), !mode);
        EXPECT_EQ(lines.back(), "Nodes searched: 568");
    }
    const std::vector<std::string> lines =
        output_of(true, {"position fen 4k3/8/8/8/8/8/8/6KR w H - 0 1", "go perft 1"});
    EXPECT_NE(std::find(lines.begin(), lines.end(), "g1h1: 1"), lines.end());
}

}  // namespace
}  // namespace velkoro
