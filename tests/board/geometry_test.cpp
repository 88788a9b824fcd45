// Geometry tables: rotated maps, slider lookups against a ray walk, leapers, check and pawn-span masks.
#include "board/geometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <random>

#include "board/fen_fixture.h"
#include "protocol/engine.h"

namespace velkoro {
namespace {

using testing::ensure_tables;
using testing::set_occupancy;
using testing::square;
using testing::squares;

// Checks the board geometry tables and the slider lookups against answers worked out
// independently: literal layouts, a slow ray walk, coordinate arithmetic and hand-written square
// lists. The fixture runs the engine set-up before each of its tests, because the tables are
// globals that must be filled before they are read. The slider tests also write the shared
// game_board().position through set_occupancy and then query it, so each case sets its own
// occupancy first. Squares are numbered a1 = 0, b1 = 1, up to h8 = 63.
class Geometry : public ::testing::Test {
  protected:
    void SetUp() override { ensure_tables(); }
};

// A plain TEST without the fixture: the three maps are read with no set-up call, so they have to
// hold their values without one. Each map places the squares of one line on neighbouring bits.
TEST(RotatedMaps, MatchPublishedLayout) {
    // One rank per row, rank 1 first, a-file first.
    constexpr int expected_left90[64] = {7, 15, 23, 31, 39, 47, 55, 63, 6, 14, 22, 30, 38, 46, 54, 62,
                                         5, 13, 21, 29, 37, 45, 53, 61, 4, 12, 20, 28, 36, 44, 52, 60,
                                         3, 11, 19, 27, 35, 43, 51, 59, 2, 10, 18, 26, 34, 42, 50, 58,
                                         1, 9,  17, 25, 33, 41, 49, 57, 0, 8,  16, 24, 32, 40, 48, 56};
    // Squares with equal file + rank share a run, ordered by file: a3, b2 and c1 go to bits 3, 4
    // and 5.
    constexpr int expected_left45[64] = {0,  2,  5,  9,  14, 20, 27, 35, 1,  4,  8,  13, 19, 26, 34, 42,
                                         3,  7,  12, 18, 25, 33, 41, 48, 6,  11, 17, 24, 32, 40, 47, 53,
                                         10, 16, 23, 31, 39, 46, 52, 57, 15, 22, 30, 38, 45, 51, 56, 60,
                                         21, 29, 37, 44, 50, 55, 59, 62, 28, 36, 43, 49, 54, 58, 61, 63};
    // Here the runs follow rank - file, beginning in the h1 corner: h1 is bit 0, g1 and h2 are
    // bits 1 and 2, and a1 to h8 fill bits 28 to 35.
    constexpr int expected_straight45[64] = {28, 21, 15, 10, 6,  3,  1,  0,  36, 29, 22, 16, 11, 7,  4,  2,
                                             43, 37, 30, 23, 17, 12, 8,  5,  49, 44, 38, 31, 24, 18, 13, 9,
                                             54, 50, 45, 39, 32, 25, 19, 14, 58, 55, 51, 46, 40, 33, 26, 20,
                                             61, 59, 56, 52, 47, 41, 34, 27, 63, 62, 60, 57, 53, 48, 42, 35};
    for (int s = 0; s < 64; ++s) {
        // With file and rank counted from 0, left90 is file * 8 + 7 - rank, so a file becomes one
        // byte with rank 8 in its lowest bit: a1 gives 7, a2 gives 6, b1 gives 15.
        EXPECT_EQ(left90[s], expected_left90[s]) << s;
        EXPECT_EQ(left45[s], expected_left45[s]) << s;
        EXPECT_EQ(straight45[s], expected_straight45[s]) << s;
    }
}

TEST_F(Geometry, RunTablesAndInverses) {
    // Each start is the sum of the lengths before it, for example 1 + 2 + 3 + 4 = 10 for run 4, so
    // the 15 runs cover the 64 bits once each.
    constexpr int starts[15] = {0, 1, 3, 6, 10, 15, 21, 28, 36, 43, 49, 54, 58, 61, 63};
    constexpr int lengths[15] = {1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1};
    for (int run = 0; run < 15; ++run)
        for (int place = 0; place < lengths[run]; ++place) {
            // Run 2, place 1 gives p = 4: TURN is 4, one past the run's first bit 3, LENGTH is 3
            // and WHERE is 1. In left45 that bit is b2, the middle of a3, b2, c1.
            int p = starts[run] + place;
            EXPECT_EQ(TURN[p], starts[run] + 1) << p;
            EXPECT_EQ(LENGTH[p], lengths[run]) << p;
            EXPECT_EQ(WHERE[p], place) << p;
        }
    for (int s = 0; s < 64; ++s) {
        // The round trip also proves each map one-to-one: if two squares shared a bit, the inverse
        // could return only one of them.
        EXPECT_EQ(left09[left90[s]], s);
        EXPECT_EQ(left54[left45[s]], s);
        EXPECT_EQ(straight54[straight45[s]], s);
    }
}

// The slow reference: walk each ray square by square, stopping after the first occupied square.
bitboard walk(int s, bitboard occupied, const int (*steps)[2]) {
    bitboard reach = 0;
    // Each ray starts one step away from s, so it makes no difference whether s itself is
    // occupied. Bounding file and rank separately stops a ray at the edge instead of wrapping to
    // the next rank.
    for (int i = 0; i < 4; ++i)
        for (int f = file_of(s) + steps[i][0], r = rank_of(s) + steps[i][1]; f >= 0 && f < 8 && r >= 0 && r < 8;
             f += steps[i][0], r += steps[i][1]) {
            // The square is added before the blocker test, so a blocker counts as reached whatever
            // its colour.
            reach |= 1ULL << make_square(f, r);
            if (occupied & (1ULL << make_square(f, r))) break;
        }
    return reach;
}
// Each pair is a file step and a rank step; walk reads exactly four pairs.
constexpr int bishop_steps[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int rook_steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

TEST_F(Geometry, SliderLookupsMatchRayWalk) {
    // The fixed seed gives the same 400 occupancies on each run, so a failing trial can be
    // repeated.
    std::mt19937_64 random(20261222);
    for (int trial = 0; trial < 400; ++trial) {
        // Mix sparse and dense occupancies.
        bitboard occupied = random() & random();
        // The first AND leaves about a quarter of the squares set, some 16. The OR raises that to
        // about 40 and the second AND lowers it to about 8.
        if (trial % 3 == 1) occupied |= random();
        if (trial % 3 == 2) occupied &= random();
        set_occupancy(occupied);
        for (int s = 0; s < 64; ++s) {
            ASSERT_EQ(attack_bishop(game_board().position, s), walk(s, occupied, bishop_steps))
                << "square " << s << " occ " << occupied;
            ASSERT_EQ(attack_rook(game_board().position, s), walk(s, occupied, rook_steps))
                << "square " << s << " occ " << occupied;
            // Both parts have just matched the walk for this square, so their union is a valid
            // reference for the queen.
            ASSERT_EQ(attack_queen(game_board().position, s),
                      attack_bishop(game_board().position, s) | attack_rook(game_board().position, s));
        }
    }
}

TEST_F(Geometry, SliderEdgeCases) {
    set_occupancy(0);
    EXPECT_EQ(std::popcount(attack_rook(game_board().position, square("a1"))), 14);
    // The slider's own square is occupied, as in a real position, and must not block it.
    set_occupancy(squares("a1 a4"));
    EXPECT_EQ(attack_rook(game_board().position, square("a1")), squares("b1 c1 d1 e1 f1 g1 h1 a2 a3 a4"));
    // Corners alone on one diagonal: only the long diagonal is reached.
    set_occupancy(0);
    // In straight45, a8 is alone in its run at bit 63 and h1 at bit 0; these runs of length 1 have
    // to add nothing.
    EXPECT_EQ(attack_bishop(game_board().position, square("a8")), squares("b7 c6 d5 e4 f3 g2 h1"));
    EXPECT_EQ(attack_bishop(game_board().position, square("h1")), squares("g2 f3 e4 d5 c6 b7 a8"));
    // A three-square diagonal ignores occupancy bits that belong to the neighbouring run.
    set_occupancy(~squares("b7"));
    // In straight45, a6, b7 and c8 are bits 58 to 60, while the set bits 57 and 61 belong to other
    // runs.
    EXPECT_EQ(attack_bishop(game_board().position, square("b7")), squares("a6 c8 a8 c6"));
}

TEST_F(Geometry, LeapersStayOnTheBoard) {
    for (int s = 0; s < 64; ++s) {
        bitboard knight = 0, king = 0;
        for (int t = 0; t < 64; ++t) {
            // Comparing files and ranks, not square numbers, exposes a table that wraps round the
            // edge: h1 and a2 are 1 apart as numbers but 7 files apart.
            int df = abs(file_of(t) - file_of(s)), dr = abs(rank_of(t) - rank_of(s));
            // A product of 2 can only be 1 * 2 or 2 * 1, the two shapes of a knight's jump.
            if (df * dr == 2) knight |= 1ULL << t;
            // A maximum of exactly 1 takes in the neighbours and leaves out s itself, whose
            // distance is 0.
            if (std::max(df, dr) == 1) king |= 1ULL << t;
        }
        EXPECT_EQ(attack_knight[s], knight) << s;
        EXPECT_EQ(attack_king[s], king) << s;
    }
    EXPECT_EQ(attack_knight[square("a1")], squares("b3 c2"));
    EXPECT_EQ(attack_knight[square("h8")], squares("g6 f7"));
}

// The name goes into the failure message, since two bare 64-bit numbers would not show which entry
// is wrong.
struct mask_case {
    const char* name;
    bitboard actual;
    bitboard expected;
};

TEST_F(Geometry, NamedMasks) {
    // The rows read the tables while the array is built, so it has to stay in the body, after
    // SetUp. EVASION keeps the king steps from the first square that leave the line to the second,
    // plus the second square itself when adjacent: e2 is missing for e1/e8 but present for e1/e2.
    // INTERPOSITION holds the squares between the two plus the second one. File and rank indices
    // count from 0, so infront_white[1] starts at the third rank.
    const mask_case cases[] = {
        {"attack_pawn_white[a3]", attack_pawn_white[square("a3")], squares("b2")},
        {"attack_pawn_white[e1]", attack_pawn_white[square("e1")], 0},
        {"attack_pawn_white[e4]", attack_pawn_white[square("e4")], squares("d3 f3")},
        {"attack_pawn_black[h6]", attack_pawn_black[square("h6")], squares("g7")},
        {"attack_pawn_black[e8]", attack_pawn_black[square("e8")], 0},
        {"EVASION[e1][e8]", EVASION[square("e1")][square("e8")], squares("d1 f1 d2 f2")},
        {"EVASION[e1][e2]", EVASION[square("e1")][square("e2")], squares("d1 f1 d2 e2 f2")},
        {"EVASION[e1][h4]", EVASION[square("e1")][square("h4")], squares("d1 f1 d2 e2")},
        {"EVASION[e1][f2]", EVASION[square("e1")][square("f2")], squares("d1 f1 e2 d2 f2")},
        {"EVASION[e1][f3] no line", EVASION[square("e1")][square("f3")], attack_king[square("e1")]},
        {"EVASION[e4][a4]", EVASION[square("e4")][square("a4")], squares("d3 e3 f3 d5 e5 f5")},
        {"INTERPOSITION[e1][e8]", INTERPOSITION[square("e1")][square("e8")], squares("e2 e3 e4 e5 e6 e7 e8")},
        {"INTERPOSITION[e1][f3]", INTERPOSITION[square("e1")][square("f3")], squares("f3")},
        {"INTERPOSITION[g1][b6]", INTERPOSITION[square("g1")][square("b6")], squares("b6 c5 d4 e3 f2")},
        {"diagonal[a1]", diagonal[square("a1")], squares("b2 c3 d4 e5 f6 g7 h8")},
        {"perpendicular[d4]", perpendicular[square("d4")] & squares("d8 a4 d4 e5"), squares("d8 a4")},
        {"diagonal_length[f3]", diagonal_length[square("f3")], squares("e4 d5 c6 b7 a8 e2 d1")},
        {"diagonal_length[b2]", diagonal_length[square("b2")], squares("c3 d4 e5 f6 g7 h8 c1")},
        {"file_isolated[a]", file_isolated[0], pile_file[1]},
        {"file_isolated[e]", file_isolated[4], pile_file[3] | pile_file[5]},
        {"infront_white[1]", infront_white[1], ~(pile_rank[0] | pile_rank[1])},
        {"infront_black[1]", infront_black[1], pile_rank[0]},
        {"not_infront_black[6]", not_infront_black[6], pile_rank[6] | pile_rank[7]},
        {"file_open_white[e6]", file_open_white[square("e6")], squares("e7 e8")},
        {"file_open_black[e3]", file_open_black[square("e3")], squares("e2 e1")},
        {"pawn_free_white[a6]", pawn_free_white[square("a6")], squares("a7 a8 b7 b8")},
        {"pawn_free_black[e3]", pawn_free_black[square("e3")], squares("d2 e2 f2 d1 e1 f1")},
        {"pawn_protected_white[e2]", pawn_protected_white[square("e2")], squares("d1 d2 f1 f2")},
        {"pawn_protected_black[h7]", pawn_protected_black[square("h7")], squares("g7 g8")},
        {"pawn_connected[a2]", pawn_connected[square("a2")], squares("b1 b2 b3 b4")},
        {"DOUBLE_[c3]", DOUBLE_[square("c3")], pile_file[2] & ~squares("c3")},
        {"files_lefts[a]", files_lefts[0], 0},
        {"files_lefts[c]", files_lefts[2], pile_file[0] | pile_file[1]},
        {"files_straights[h]", files_straights[7], 0},
        {"files_straights[f]", files_straights[5], pile_file[6] | pile_file[7]},
        {"west_2[b4]", west_2[square("b4")], 0},
        {"west_2[e4]", west_2[square("e4")], squares("c4")},
        {"white_guide[e6]", white_guide[square("e6")], squares("d7 e7 f7 d8 e8 f8")},
        {"white_guide[a5]", white_guide[square("a5")], squares("b7")},
        {"white_guide[e4]", white_guide[square("e4")], 0},
        {"black_guide[h3]", black_guide[square("h3")], squares("g2 g1")},
        {"black_guide[d4]", black_guide[square("d4")], squares("c2 d2 e2")},
        {"black_guide[d5]", black_guide[square("d5")], 0},
    };
    for (const mask_case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST_F(Geometry, IndexLine) {
    EXPECT_EQ(index_line[square("a1")][square("h8")], 1);
    EXPECT_EQ(index_line[square("h1")][square("a8")], 0);
    // 37 marks two squares on no common line, and also a square paired with itself.
    EXPECT_EQ(index_line[square("a1")][square("b3")], 37);
    EXPECT_EQ(index_line[square("c4")][square("h4")], 2);
    EXPECT_EQ(index_line[square("c4")][square("c8")], 3);
    EXPECT_EQ(index_line[square("e5")][square("e5")], 37);
    // The order of the two squares must not matter, so callers may pass them either way round.
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) EXPECT_EQ(index_line[a][b], index_line[b][a]);
}

TEST_F(Geometry, PawnRaceQuadrants) {
    // A pawn on its second rank may step twice, so it counts as standing one rank further on.
    int a2 = square("a2"), g4 = square("g4"), e5 = square("e5");
    // A set bit means the king is too far away. The pawn needs 5 moves from a2, counted as a3, and
    // the king on g4 is 6 steps from a8, so with White to move it comes too late.
    EXPECT_TRUE(quadrant_black_move_white[a2] & (1ULL << g4));
    // With Black to move the king gains one step, and 6 are then enough.
    EXPECT_FALSE(quadrant_black_move_black[a2] & (1ULL << g4));
    EXPECT_FALSE(quadrant_black_move_white[a2] & (1ULL << e5));
    EXPECT_FALSE(quadrant_black_move_black[a2] & (1ULL << e5));
    // The mirror: a Black pawn on a7 against a White king on g5 and e4.
    int a7 = square("a7"), g5 = square("g5"), e4 = square("e4");
    EXPECT_TRUE(quadrant_white_move_black[a7] & (1ULL << g5));
    EXPECT_FALSE(quadrant_white_move_white[a7] & (1ULL << g5));
    EXPECT_FALSE(quadrant_white_move_black[a7] & (1ULL << e4));
    // From the fifth rank a White pawn needs three moves: a king on h5 is three away, so it catches it.
    EXPECT_FALSE(quadrant_black_move_white[square("e5")] & (1ULL << square("h5")));
    // From h4 the king needs 4 steps to e8 against the pawn's 3 moves, so it is one too late.
    EXPECT_TRUE(quadrant_black_move_white[square("e5")] & (1ULL << square("h4")));
}

}  // namespace
}  // namespace velkoro
