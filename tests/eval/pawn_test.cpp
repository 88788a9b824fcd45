// Pawn structure: exact entry values, shelter danger, the counts, and mirrored positions giving mirrored entries.
#include "eval/pawn.h"

#include <gtest/gtest.h>

#include "protocol/engine.h"
#include "tests/eval/eval_fixture.h"

namespace velkoro {
namespace {

using testing::mirror_fen;
using testing::put_fen;

// Placed as written: some cases give castling rights without their rook, which set-up would drop.
pawn_zobrist_entry entry_of(const std::string& fen) {
    testing::place_fen(fen);
    pawn_zobrist_entry e{};
    valuation_pawn(game_board(), &e);
    return e;
}

struct score_case {
    const char* fen;
    int opening, endgame;
    uint8_t white_passed, black_passed;
};

TEST(PawnStructure, ExactScoresAndPassedFiles) {
    const score_case cases[] = {
        // Isolated e4 passer: island, isolated on an open file, passer on rank index 3 with king distances.
        {"4k3/8/8/8/4P3/8/8/4K3 w - -", -5, -25, 0x10, 0},
        // d5 and e5: the second one processed gains the connected bonus of both ranks.
        {"4k3/8/8/3PP3/8/8/8/4K3 w - -", 54, -10, 0x18, 0},
        // No pawns: only the castling rights count.
        {"4k3/8/8/8/8/8/8/4K3 w K -", 5, 0, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w KQkq -", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const pawn_zobrist_entry e = entry_of(c.fen);
        EXPECT_EQ(packed_opening(e.score), c.opening);
        EXPECT_EQ(packed_endgame(e.score), c.endgame);
        EXPECT_EQ(e.white_passed_files, c.white_passed);
        EXPECT_EQ(e.black_passed_files, c.black_passed);
        EXPECT_EQ(e.key, game_board().current->pawn_key);
    }
}

TEST(PawnStructure, PassedTestCountsDefendersOfTheLever) {
    // e4 faces only d5, diagonally in front; d3 defends e4, so it is passed. Without d3 it is not.
    EXPECT_EQ(entry_of("4k3/8/8/3p4/4P3/3P4/8/4K3 w - -").white_passed_files, 0x10);
    EXPECT_EQ(entry_of("4k3/8/8/3p4/4P3/8/8/4K3 w - -").white_passed_files, 0);
}

TEST(PawnStructure, CountsWithoutPawnsAndWithBlockedPawns) {
    pawn_zobrist_entry e = entry_of("4k3/8/8/8/8/8/8/4K3 w - -");
    EXPECT_EQ(e.white_pawn_files + e.black_pawn_files, 0);
    EXPECT_EQ(e.open_files, 8);
    EXPECT_EQ(e.white_draw_weight, 36);
    EXPECT_EQ(e.black_draw_weight, 36);

    // e4 (light) and e5 (dark) block each other: each counts its stuck value twice.
    e = entry_of("4k3/8/8/4p3/4P3/8/8/4K3 w - -");
    EXPECT_EQ(e.white_light_stuck, 10);
    EXPECT_EQ(e.white_dark_stuck, 0);
    EXPECT_EQ(e.black_dark_stuck, 10);
    EXPECT_EQ(e.open_files, 7);
    EXPECT_EQ(e.white_draw_weight, 5 * 6);  // one file with White pawns, none of them free of Black pawns
}

TEST(PawnStructure, ShelterDanger) {
    // All three shelter pawns unmoved: 10, not 0 (the enemy pawns at home storm nothing).
    put_fen("6k1/5ppp/8/8/8/8/5PPP/6K1 w - -");
    EXPECT_EQ(king_white_periglio(game_board().position, 6), 10);
    // A storming pawn rammed against the shelter pawn counts half: g3 against g4.
    put_fen("6k1/8/8/8/6p1/6P1/5P1P/6K1 w - -");
    EXPECT_EQ(king_white_periglio(game_board().position, 6), 15 + 5 + 20 / 2 + 10);

    // A bare g1 king with the long right takes the c1 danger plus 5 when it is smaller.
    pawn_zobrist_entry e = entry_of("4k3/8/8/8/8/8/1PPP4/6K1 w Q -");
    EXPECT_EQ(king_white_periglio(game_board().position, 6), 115 + 8 + 25);
    EXPECT_EQ(packed_opening(e.white_king_danger), 10 + 0 + 25 + 5);
    EXPECT_EQ(packed_endgame(e.white_king_danger), 0);
    e = entry_of("4k3/8/8/8/8/8/1PPP4/6K1 w - -");
    EXPECT_EQ(packed_opening(e.white_king_danger), 148);
}

TEST(PawnStructure, MirroredPositionsGiveMirroredEntries) {
    const char* fens[] = {
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -",
        "4k3/1p3pp1/p2p4/2pP3p/P1P2P2/6P1/1P5P/4K3 w - -",
        "2k5/pp6/2p5/3P4/1P2p3/P3Pp2/5P2/6K1 b - -",
        "8/2p5/1pPp4/1P1P4/8/5k2/p7/4K3 w - -",
        "r3k2r/ppp2ppp/8/3pP3/8/8/PPP2PPP/R3K2R w KQkq d6",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        const pawn_zobrist_entry e = entry_of(fen);
        const pawn_zobrist_entry m = entry_of(mirror_fen(fen));
        EXPECT_EQ(m.score, -e.score);
        EXPECT_EQ(m.white_king_danger, e.black_king_danger);
        EXPECT_EQ(m.white_passed_files, e.black_passed_files);
        EXPECT_EQ(m.black_passed_files, e.white_passed_files);
        // Reversing the ranks turns light squares dark.
        EXPECT_EQ(m.white_light_stuck, e.black_dark_stuck);
        EXPECT_EQ(m.white_dark_stuck, e.black_light_stuck);
        EXPECT_EQ(m.white_draw_weight, e.black_draw_weight);
        EXPECT_EQ(m.white_pawn_files, e.black_pawn_files);
        EXPECT_EQ(m.open_files, e.open_files);
    }
}

TEST(PawnStructure, PawnsOnTheBackRanksAreScoredWithoutStrayReads) {
    // Set-up lets such positions through with a message; the pawn scan must stay inside its tables.
    for (const char* fen : {"P3k2P/8/8/8/8/8/8/p3K2p w - -", "1P2k3/8/8/8/8/8/8/1p2K1P1 b - -"}) {
        const pawn_zobrist_entry e = entry_of(fen);
        EXPECT_EQ(e.key, game_board().current->pawn_key);
    }
}

}  // namespace
}  // namespace velkoro
