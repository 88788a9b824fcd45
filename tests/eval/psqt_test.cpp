// Piece-square table: what its rows must prefer, the mirror between colours, and the packed-score arithmetic.
#include "eval/psqt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <initializer_list>

#include "board/fen_fixture.h"

namespace velkoro {
namespace {

using testing::square;

// Both readers share one signature, so a test can take the phase to check as a parameter and run
// the same comparison on either half of a static_value entry.
int opening_at(int code, int s) { return packed_opening(static_value[code][s]); }
int endgame_at(int code, int s) { return packed_endgame(static_value[code][s]); }
using phase_value = int (*)(int, int);
// Loops over this table demand a property in the opening and in the endgame alike; a test that
// calls one reader by name claims it for that phase only.
constexpr phase_value phases[] = {opening_at, endgame_at};

// White's codes only: adding 8 gives Black's code for the same piece. Bishops have two codes, one
// for each colour of square.
constexpr int white_codes[] = {white_pawn,        white_knight, white_king, white_bishop_light,
                               white_bishop_dark, white_rook,   white_queen};

bool on_rim(int s) { return file_of(s) == 0 || file_of(s) == 7 || rank_of(s) == 0 || rank_of(s) == 7; }
constexpr int centre[] = {27, 28, 35, 36};  // d4 e4 d5 e5

// Paired with lowest_in_centre for the strictest comparison: if the worst centre square beats the
// best rim square, each centre square beats each rim square. Starting from INT_MIN lets the first
// rim square replace it, even when its value is negative.
int highest_on_rim(int code, phase_value value) {
    int high = INT_MIN;
    for (int s = 0; s < 64; ++s)
        if (on_rim(s)) high = std::max(high, value(code, s));
    return high;
}
int lowest_in_centre(int code, phase_value value) {
    int low = INT_MAX;
    for (int s : centre) low = std::min(low, value(code, s));
    return low;
}

// The later tests read White's rows only and lean on this one: what holds for White holds for
// Black mirrored, and what holds on files a-d holds on files e-h.
TEST(Psqt, BlackRowsAreWhitesMirroredAndNegatedAndRowsAreSymmetricBetweenTheWings) {
    testing::ensure_tables();
    for (int s = 0; s < 64; ++s) {
        // Code 0 is an empty square and 8 is the same code with Black's offset, so neither row may
        // add anything to a sum.
        EXPECT_EQ(static_value[0][s], 0);
        EXPECT_EQ(static_value[8][s], 0);
        // Both bishops read one row: the colour of their squares is the material's business.
        EXPECT_EQ(static_value[white_bishop_light][s], static_value[white_bishop_dark][s]) << s;
        EXPECT_EQ(static_value[white_bishop_light + 8][s], static_value[white_bishop_dark + 8][s]) << s;
        for (int code : white_codes) {
            // Flipping the three rank bits keeps the file: e2 is 12, and 12 ^ 56 = 52 is e7.
            // Below, s ^ 7 flips the file bits instead, so 12 becomes 11, d2.
            const int mirrored = s ^ 56;  // the same square seen from Black's side
            EXPECT_EQ(static_value[code + 8][mirrored], -static_value[code][s]) << code << " " << s;
            EXPECT_EQ(static_value[code][s ^ 7], static_value[code][s])
                << "a-side and h-side alike: " << code << " " << s;
            // A negative half can borrow from its neighbour when the two are packed, so unpacking
            // and packing again must give back the very same entry.
            packed_score v = static_value[code][s];
            EXPECT_EQ(packed(packed_opening(v), packed_endgame(v)), v) << "both halves survive the packing";
        }
    }
}

TEST(Psqt, NoSquareIsWorthTwoPawns) {
    // More would have the search give material away for a placement.
    testing::ensure_tables();
    // The absolute value bounds penalties as well as bonuses: 199 either way passes, 200 fails.
    for (int code : white_codes)
        for (int s = 0; s < 64; ++s)
            for (phase_value value : phases) EXPECT_LT(std::abs(value(code, s)), 200) << code << " " << s;
}

TEST(Psqt, KnightsBishopsAndQueensPreferTheCentreToTheRim) {
    testing::ensure_tables();
    // The light bishop stands for both, since the first test holds their rows equal.
    for (int code : {white_knight, white_bishop_light, white_queen})
        for (phase_value value : phases) EXPECT_GT(lowest_in_centre(code, value), highest_on_rim(code, value)) << code;
}

TEST(Psqt, KnightsGainWithEachStepFromTheFirstRankToTheFifth) {
    testing::ensure_tables();
    // Each rank index from 1 to 4 is compared with the one below it, on every file and in both
    // phases. Nothing is claimed here beyond the fifth rank, where the values may fall again.
    for (int file = 0; file < 8; ++file)
        for (int rank = 1; rank < 5; ++rank)
            for (phase_value value : phases)
                EXPECT_GT(value(white_knight, make_square(file, rank)),
                          value(white_knight, make_square(file, rank - 1)))
                    << file << " " << rank;
}

TEST(Psqt, AQueenOrAKingIsAtItsWorstInACornerInTheEndgame) {
    testing::ensure_tables();
    auto corner = [](int s) { return (file_of(s) == 0 || file_of(s) == 7) && (rank_of(s) == 0 || rank_of(s) == 7); };
    for (int code : {white_queen, white_king}) {
        // The minimum is taken over the 60 squares outside the corners, and each corner must lie
        // strictly below it. The corners are not compared with one another.
        int worst_elsewhere = INT_MAX;
        for (int s = 0; s < 64; ++s)
            if (!corner(s)) worst_elsewhere = std::min(worst_elsewhere, endgame_at(code, s));
        for (int s : {0, 7, 56, 63}) EXPECT_LT(endgame_at(code, s), worst_elsewhere) << code << " " << s;
    }
}

TEST(Psqt, AKnightInTheEnemyCornerIsTrappedInTheOpening) {
    testing::ensure_tables();
    for (const char* corner : {"a8", "h8"}) {
        const int trapped = opening_at(white_knight, square(corner));
        for (int s = 0; s < 64; ++s) {
            // The wings are symmetric, so a8 and h8 hold equal values and a strict comparison
            // between them would fail; both are left out.
            if (s == square("a8") || s == square("h8")) continue;
            EXPECT_LT(trapped, opening_at(white_knight, s)) << s;
        }
    }
}

TEST(Psqt, BishopsAndQueensOnTheFirstRankAreUndevelopedOnlyInTheOpening) {
    testing::ensure_tables();
    // A first-rank square and the last-rank square of its file lie on diagonals of the same lengths.
    for (int code : {white_bishop_light, white_queen})
        for (int file = 0; file < 8; ++file) {
            const int home = make_square(file, 0), far = make_square(file, 7);
            // Equal endgame values along with a lower opening value show that the first-rank
            // penalty belongs to the opening half alone.
            EXPECT_LT(opening_at(code, home), opening_at(code, far)) << code << " " << file;
            EXPECT_EQ(endgame_at(code, home), endgame_at(code, far)) << code << " " << file;
        }
}

TEST(Psqt, PawnsGainAsTheyAdvanceWithCentrePawnsAheadInTheOpeningAndOutsidePawnsInTheEndgame) {
    testing::ensure_tables();
    for (int file = 0; file < 8; ++file) {
        // No pawn stands on the first or last rank.
        EXPECT_EQ(static_value[white_pawn][make_square(file, 0)], 0);
        EXPECT_EQ(static_value[white_pawn][make_square(file, 7)], 0);
        // Steps start from the second rank, because the first holds a fixed 0 and not a real
        // value. Neighbouring ranks may be equal here; the check after this loop demands a real
        // gain between the second rank and the seventh.
        for (int rank = 2; rank < 7; ++rank)
            for (phase_value value : phases)
                EXPECT_GE(value(white_pawn, make_square(file, rank)), value(white_pawn, make_square(file, rank - 1)))
                    << file << " " << rank;
        for (phase_value value : phases)
            EXPECT_GT(value(white_pawn, make_square(file, 6)), value(white_pawn, make_square(file, 1))) << file;
    }
    // The d-file is set against files a to c. The e-file and files f to h follow from the symmetry
    // between the wings.
    for (int rank = 1; rank < 7; ++rank)
        for (int file : {0, 1, 2}) {
            EXPECT_GT(opening_at(white_pawn, make_square(3, rank)), opening_at(white_pawn, make_square(file, rank)))
                << file << " " << rank;
            EXPECT_GT(endgame_at(white_pawn, make_square(file, rank)), endgame_at(white_pawn, make_square(3, rank)))
                << file << " " << rank;
        }
}

TEST(Psqt, RooksWantTheCentreFilesEarlyAndTheSeventhRankLate) {
    testing::ensure_tables();
    for (int rank = 0; rank < 8; ++rank)
        EXPECT_GT(opening_at(white_rook, make_square(3, rank)), opening_at(white_rook, make_square(0, rank))) << rank;
    // The seventh rank, index 6, is compared with ranks one to four only; ranks five, six and
    // eight are left free.
    for (int file = 0; file < 8; ++file)
        for (int rank = 0; rank < 4; ++rank)
            EXPECT_GT(endgame_at(white_rook, make_square(file, 6)), endgame_at(white_rook, make_square(file, rank)))
                << file << " " << rank;
}

TEST(Psqt, TheKingSheltersInTheMiddlegameAndCentralisesInTheEndgame) {
    testing::ensure_tables();
    // Middlegame: the castled squares beat the centre files, and every step up the board costs.
    for (const char* castled : {"b1", "g1"})
        for (const char* open : {"d1", "e1"})
            EXPECT_GT(opening_at(white_king, square(castled)), opening_at(white_king, square(open)));
    // Strict at every step up to the eighth rank, so the first rank is the king's best on each
    // file in the opening.
    for (int file = 0; file < 8; ++file)
        for (int rank = 1; rank < 8; ++rank)
            EXPECT_LT(opening_at(white_king, make_square(file, rank)),
                      opening_at(white_king, make_square(file, rank - 1)))
                << file << " " << rank;
    // Endgame: the centre beats every edge square, and the king gains with each step from its first rank to the
    // fifth.
    EXPECT_GT(lowest_in_centre(white_king, endgame_at), highest_on_rim(white_king, endgame_at));
    // Only the opening falls with each step; the endgame half must rise from rank index 0 to 4, on
    // the rim files too.
    for (int file = 0; file < 8; ++file)
        for (int rank = 1; rank < 5; ++rank)
            EXPECT_GT(endgame_at(white_king, make_square(file, rank)),
                      endgame_at(white_king, make_square(file, rank - 1)))
                << file << " " << rank;
}

TEST(PackedScore, SumsAndBlend) {
    // Sums of mixed-sign terms unpack to the sums of the halves.
    packed_score sum = 0;
    int opening = 0, endgame = 0;
    // Twelve terms from -40 to 37, whose i add up to -18: the halves must come out as -54 and 90,
    // although single terms have opposite signs in their two halves.
    for (int i = -40; i <= 40; i += 7) {
        sum += packed(i * 3, -i * 5);
        opening += i * 3;
        endgame += -i * 5;
    }
    EXPECT_EQ(packed_opening(sum), opening);
    EXPECT_EQ(packed_endgame(sum), endgame);
    // Negating or scaling the packed number must act on both halves at once, with no borrow left
    // behind: -(12, -30) reads as (-12, 30).
    EXPECT_EQ(packed_opening(-packed(12, -30)), -12);
    EXPECT_EQ(packed_endgame(-packed(12, -30)), 30);
    EXPECT_EQ(packed_endgame(3 * packed(-7, 9)), 27);
    // Truncation toward zero, then extrapolation above the full phase.
    EXPECT_EQ(blend(packed(0, -1), 16), 0);
    // The opening half weighs the phase and the endgame half 32 minus the phase, over 32: (5 * -3
    // + 27 * -3) / 32 is exactly -3.
    EXPECT_EQ(blend(packed(-3, -3), 5), -3);
    EXPECT_EQ(blend(packed(-10, 0), 16), -5);
    // -31 / 32 gives 0; rounding down would give -1.
    EXPECT_EQ(blend(packed(-1, 0), 31), 0);
    EXPECT_EQ(blend(packed(100, 0), 40), 125);
    // Above phase 32 the endgame weight turns negative: at 40 it is -8, so the result is (4000 -
    // 160) / 32 = 120.
    EXPECT_EQ(blend(packed(100, 20), 40), (40 * 100 - 8 * 20) / 32);
}

}  // namespace
}  // namespace velkoro
