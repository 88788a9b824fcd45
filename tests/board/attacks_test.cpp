// Attack maps: against a square-by-square reference on varied positions, the x-ray cases, both colours.
#include "board/attacks.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "board/fen_fixture.h"
#include "board/position.h"
#include "protocol/engine.h"
#include "support/attack_reference.h"

namespace velkoro {
namespace {

using testing::ensure_tables;
using testing::load_fen;
using testing::mirror_fen;
using testing::square;
using testing::squares;

// Checks the attack maps, checkers and x-ray squares found in the current record once a position
// is loaded. One test rebuilds maps and checkers square by square from a reference; the other
// compares x-rays and checkers with hand-written answers. Both run each position as written and
// colour-mirrored on the one shared game board, so each load replaces the last. Expected squares
// for a mirrored board go through this rank flip: XOR with 56 keeps the file and swaps the ranks,
// so a4 becomes a5.
bitboard flip(bitboard b) {
    bitboard r = 0;
    for (int s = 0; s < 64; ++s)
        if (b >> s & 1) r |= 1ULL << (s ^ 56);
    return r;
}

using testing::reference_attacks;

TEST(Mobility, MatchesReferenceOnVariedPositions) {
    ensure_tables();
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
        "8/8/8/4kp2/3PK3/8/8/8 w - - 0 1",  // kings touching, each attacked by a pawn too
    };
    for (const char* fen : fens)
        for (bool mirrored : {false, true}) {
            load_fen(mirrored ? mirror_fen(fen) : fen);
            const dynamic_record& d = *game_board().current;
            // The checker sets are named for the king in check, as the record's fields are:
            // white_checkers collects the Black pieces whose attacks reach the White king.
            bitboard white = 0, black = 0, white_checkers = 0, black_checkers = 0;
            for (int s = 0; s < 64; ++s) {
                if (!game_board().position.board[s]) continue;
                bitboard a = reference_attacks(s);
                if (piece_colour(game_board().position.board[s]) == 0) {
                    white |= a;
                    if (a >> game_board().position.black_king_square & 1) black_checkers |= 1ULL << s;
                } else {
                    black |= a;
                    if (a >> game_board().position.white_king_square & 1) white_checkers |= 1ULL << s;
                }
            }
            // The record is compared before this test calls mobility itself, so it must already be
            // filled when load_fen returns.
            EXPECT_EQ(d.white_attack, white) << fen << mirrored;
            EXPECT_EQ(d.black_attack, black) << fen << mirrored;
            EXPECT_EQ(d.black_in_check, black_checkers) << fen << mirrored;
            EXPECT_EQ(d.white_in_check, white_checkers) << fen << mirrored;
            // The return value must be the White king's checkers on mirrored boards too, with no
            // case for the side to move.
            EXPECT_EQ(mobility(game_board()), white_checkers);
        }
}

// Squares are given for the board as written, where White attacks; the mirrored run swaps the
// colours' fields and flips the squares, so it needs no rows of its own.
struct xray_case {
    const char* fen;
    const char* xray;      // White's x-ray squares
    const char* slider;    // the White slider behind the first of them
    const char* checkers;  // White pieces checking the Black king
};

TEST(Mobility, XrayCasesForBothColours) {
    ensure_tables();
    const xray_case cases[] = {
        {"k7/8/8/8/N7/8/8/R3K3 b - - 0 1", "a4", "a1", ""},     // the knight's move would give check
        {"k7/8/8/8/n7/8/8/R3K3 b - - 0 1", "a4", "a1", ""},     // a pinned enemy piece
        {"k7/8/8/8/N7/n7/8/R3K3 b - - 0 1", "", "", ""},        // two pieces in between
        {"8/8/7k/8/8/8/3P4/2Q1K3 b - - 0 1", "d2", "c1", ""},   // the queen along a diagonal
        {"1k6/8/8/1p6/8/8/8/1Q2K3 b - - 0 1", "b5", "b1", ""},  // the queen along a file
        {"k7/8/8/3B4/8/8/8/R3K3 b - - 0 1", "", "", "a1 d5"},   // double check
        {"k7/8/8/8/8/8/8/R3K3 b - - 0 1", "", "", "a1"},        // a checking slider has no x-ray
        {"k7/8/8/3N4/8/8/8/4K3 b - - 0 1", "", "", ""},        {"k7/8/1P6/8/8/8/8/4K3 b - - 0 1", "", "", ""},
        {"k7/1P6/8/8/8/8/8/4K3 b - - 0 1", "", "", "b7"},  // a pawn gives check
        {"k7/8/1N6/8/8/8/8/4K3 b - - 0 1", "", "", "b6"},
    };
    for (const xray_case& c : cases)
        for (bool mirrored : {false, true}) {
            load_fen(mirrored ? mirror_fen(c.fen) : c.fen);
            const dynamic_record& d = *game_board().current;
            bitboard xray = squares(c.xray), checkers = squares(c.checkers);
            EXPECT_EQ(mirrored ? d.black_xray : d.white_xray, mirrored ? flip(xray) : xray) << c.fen << mirrored;
            // Beside its king the defender has at most a knight or a pawn in these rows, so it can
            // have no x-ray.
            EXPECT_EQ(mirrored ? d.white_xray : d.black_xray, 0u) << c.fen << mirrored;
            EXPECT_EQ(mirrored ? d.white_in_check : d.black_in_check, mirrored ? flip(checkers) : checkers)
                << c.fen << mirrored;
            if (*c.slider) {
                // The list is indexed by the x-ray square, so a row with a slider must name
                // exactly one x-ray square. For a4 and a1, the mirrored board is looked up at a5
                // and must answer a8.
                int x = square(c.xray), slider = square(c.slider);
                if (mirrored)
                    EXPECT_EQ(game_board().xray_black_list[x ^ 56], slider ^ 56) << c.fen;
                else
                    EXPECT_EQ(game_board().xray_white_list[x], slider) << c.fen;
            }
        }
}

}  // namespace
}  // namespace velkoro
