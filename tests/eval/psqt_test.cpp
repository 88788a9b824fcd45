// Piece-square table: the published sample values, the mirror between colours, and the blend arithmetic.
#include "eval/psqt.h"

#include <gtest/gtest.h>

#include "board/fen_fixture.h"

namespace velkoro {
namespace {

using testing::square;

// One expected entry: the row is chosen by piece code, the column by a square name. Scores are
// signed from White's side, so Black rows hold negated values.
struct psqt_case {
    int code;
    const char* where;
    int opening;
    int endgame;
};

TEST(Psqt, SampleValues) {
    testing::ensure_tables();
    // Black entries are White's with the sign turned and the rank reflected: white_pawn on d2 is
    // 2, -13, so black_pawn on d7 is -2, 13. The last row reads its expectation from the table
    // itself, at square 4 (e1), so it checks consistency and not a fixed number.
    const psqt_case cases[] = {
        {white_knight, "a1", -58, -22},
        {white_knight, "a8", -120, -15},
        {white_knight, "h8", -120, -15},
        {white_knight, "d5", 26, 10},
        {white_bishop_light, "a1", -7, 0},
        {white_bishop_dark, "a1", -7, 0},
        {white_bishop_dark, "d4", 15, 5},
        {white_queen, "a1", -16, -15},
        {white_king, "a1", 44, -73},
        {white_king, "e4", -10, 22},
        {white_rook, "h7", -4, 1},
        {white_pawn, "d2", 2, -13},
        {white_pawn, "a7", -17, -2},
        {black_pawn, "d7", -2, 13},
        {white_pawn, "e1", 0, 0},
        {black_knight, "a1", 120, 15},
        {black_king, "e8", -packed_opening(static_value[3][4]), -packed_endgame(static_value[3][4])},
    };
    for (const psqt_case& c : cases) {
        packed_score value = static_value[c.code][square(c.where)];
        EXPECT_EQ(packed_opening(value), c.opening) << c.code << " " << c.where;
        EXPECT_EQ(packed_endgame(value), c.endgame) << c.code << " " << c.where;
    }
}

TEST(Psqt, RowsAreMirroredAndNegated) {
    testing::ensure_tables();
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(static_value[0][s], 0);
        EXPECT_EQ(static_value[8][s], 0);
        EXPECT_EQ(static_value[4][s], static_value[5][s]);
        EXPECT_EQ(static_value[12][s], static_value[13][s]);
        for (int code = 1; code < 8; ++code) {
            // 63 - s turns the board half round, swapping files as well as ranks: a1 (0) pairs
            // with h8 (63).
            EXPECT_EQ(static_value[code][s] + static_value[code + 8][63 - s], 0) << code << " " << s;
            // Both halves of each entry must survive the round trip through the packed word.
            packed_score v = static_value[code][s];
            EXPECT_EQ(packed(packed_opening(v), packed_endgame(v)), v);
        }
    }
}

TEST(PackedScore, SumsAndBlend) {
    // Sums of mixed-sign terms unpack to the sums of the halves.
    packed_score sum = 0;
    int opening = 0, endgame = 0;
    // Twelve steps, i from -40 to 37, add up to -18, so the halves end at -54 and 90. The two
    // terms have opposite signs at each step, which would expose a borrow leaking between halves.
    for (int i = -40; i <= 40; i += 7) {
        sum += packed(i * 3, -i * 5);
        opening += i * 3;
        endgame += -i * 5;
    }
    EXPECT_EQ(packed_opening(sum), opening);
    EXPECT_EQ(packed_endgame(sum), endgame);
    EXPECT_EQ(packed_opening(-packed(12, -30)), -12);
    EXPECT_EQ(packed_endgame(-packed(12, -30)), 30);
    EXPECT_EQ(packed_endgame(3 * packed(-7, 9)), 27);
    // Truncation toward zero, then extrapolation above the full phase.
    EXPECT_EQ(blend(packed(0, -1), 16), 0);
    // The opening half weighs phase, the endgame half 32 - phase: (5 * -3 + 27 * -3) / 32 = -3.
    EXPECT_EQ(blend(packed(-3, -3), 5), -3);
    EXPECT_EQ(blend(packed(-10, 0), 16), -5);
    // -31 / 32 gives 0, where rounding down would give -1.
    EXPECT_EQ(blend(packed(-1, 0), 31), 0);
    EXPECT_EQ(blend(packed(100, 0), 40), 125);
    // At phase 40 the endgame weight is -8: (4000 - 160) / 32 = 120.
    EXPECT_EQ(blend(packed(100, 20), 40), (40 * 100 - 8 * 20) / 32);
}

}  // namespace
}  // namespace velkoro
