// Material table: worked entries, scale factors, ending flags, colour symmetry and the direct count.
#include "eval/material.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>

#include "board/position.h"
#include "protocol/engine.h"

using namespace velkoro;

namespace {

// Members left out of a braced list stay 0, so the tables below can be terse: the order is pawns,
// knights, light bishop, dark bishop, rooks, queens, and {0, 0, 1} is a lone light-squared bishop.
// Reordering these members would silently change the meaning of the rows.
struct counts {
    int pawns = 0, knights = 0, light = 0, dark = 0, rooks = 0, queens = 0;
    // side_counts also carries the total of both bishops, placed between the knights and the
    // light/dark split; it is summed here so the two can't disagree.
    side_counts side() const { return {pawns, knights, light + dark, light, dark, rooks, queens}; }
};

// Signature by the radix weights of each piece, written out independently of the table's decoder.
int signature_of(const counts& w, const counts& b) {
    // A mixed-radix number: each weight is the product of the ranges of the digits before it.
    // Queens and each bishop colour take 0-1, rooks and knights 0-2, pawns 0-8. A lone White pawn
    // gives 5184. No digit is checked, so a count above its range carries into the next one: two
    // light bishops for White (72) read as one dark bishop.
    return w.queens + 2 * b.queens + 4 * w.rooks + 12 * b.rooks + 36 * w.light + 72 * w.dark + 144 * b.light +
           288 * b.dark + 576 * w.knights + 1728 * b.knights + 5184 * w.pawns + 46656 * b.pawns;
}

// Only tests built on this fixture run the initialization below; MaterialScale and MaterialCount
// are plain tests, so they must not come to depend on it.
class MaterialTable : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite; the tests then only read MATERIAL, so they
    // don't depend on each other's order.
    static void SetUpTestSuite() { initialization_value(); }
    // Indexes straight by the signature, so both sides must stay within the digit ranges or
    // another combination's entry is returned.
    static const material_entry& entry(const counts& w, const counts& b) { return MATERIAL[signature_of(w, b)]; }
};

TEST_F(MaterialTable, InitialPositionEntry) {
    const counts full{8, 2, 1, 1, 2, 1};
    // With each digit at its maximum the sum is one below 9 * 46656 = 419904.
    EXPECT_EQ(signature_of(full, full), 419903);
    const material_entry& e = MATERIAL[material_signature_initial];
    EXPECT_EQ(e.value, 0);
    EXPECT_EQ(e.sengo, 128);
    // The two low bits together: in the worked entries below, 0x02 goes with White's pieces
    // (KNN-K) and 0x01 with Black's (KP-KNN).
    EXPECT_EQ(e.flags, 3);
}

TEST_F(MaterialTable, WorkedEntries) {
    // Values are from White's side, so a row and its colour mirror differ in sign: KP-K is 125 and
    // K-KP is -125. Flags are written as raw hex to pin the bit layout: 0x20 marks White's lone
    // minor and 0x40 Black's, so KR-KB reads 0x42, White's pieces plus Black's lone minor.
    struct {
        const char* name;
        counts white, black;
        int value, sengo, flags;
    } cases[] = {
        // Two knights cannot mate a bare king, but may against pawns that unblock the mate.
        {"KNN-K", {0, 2}, {}, 0, 128, 0x02},
        {"KNN-KP", {0, 2}, {1}, 159, 128, 0x02},
        {"KP-KNN", {1}, {0, 2}, -159, 128, 0x01},
        // A lone minor is worth nothing for its side.
        {"KB-K", {0, 0, 1}, {}, 0, 128, 0x20},
        {"K-KN", {}, {0, 1}, 0, 128, 0x40},
        {"KN-KP", {0, 1}, {1}, 0, 128, 0x20},
        {"KR-KB", {0, 0, 0, 0, 1}, {0, 0, 1}, 23, 128, 0x42},
        // Bishop and knight mate against a bare king.
        {"KBN-K", {0, 1, 1}, {}, 680, 128, 0x82},
        {"K-KBN", {}, {0, 1, 0, 1}, -680, 128, 0x81},
        {"KBNP-K", {1, 1, 1}, {}, 806, 128, 0x02},
        // King and pawn against king: the single stored ending code.
        {"KP-K", {1}, {}, 125, 184, 0x1C},
        {"K-KP", {}, {1}, -125, 184, 0x1C},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const material_entry& e = entry(c.white, c.black);
        EXPECT_EQ(e.value, c.value);
        EXPECT_EQ(e.sengo, c.sengo);
        EXPECT_EQ(e.flags, c.flags);
    }
}

TEST_F(MaterialTable, EndingCodes) {
    // A code needs the right pieces on both sides, whatever the pawns: a knight added to one side
    // of a rook ending drops it to 0. The single-pawn code is stricter: a pawn each gives 0, and
    // so does a pawn against a knight, yet a pawn against a rook still gets it.
    struct {
        const char* name;
        counts white, black;
        int code;
    } cases[] = {
        {"queens", {3, 0, 0, 0, 0, 1}, {5, 0, 0, 0, 0, 1}, ending_queens},
        {"rooks", {4, 0, 0, 0, 1}, {0, 0, 0, 0, 1}, ending_rooks},
        {"rooks no pawns", {0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}, ending_rooks},
        {"same bishops", {2, 0, 1}, {3, 0, 1}, ending_bishops_same},
        {"opposite bishops", {2, 0, 0, 1}, {3, 0, 1}, ending_bishops_opposite},
        {"knights", {5, 1}, {5, 1}, ending_knights},
        {"knight against bishop", {1, 1}, {1, 0, 0, 1}, ending_knight_bishop},
        {"bishop against knight", {1, 0, 1}, {1, 1}, ending_knight_bishop},
        {"rook and knight against rook", {0, 1, 0, 0, 1}, {0, 0, 0, 0, 1}, 0},
        {"pawn against rook", {1}, {0, 0, 0, 0, 1}, ending_king_pawn},
        {"pawn against knight", {1}, {0, 1}, 0},
        {"two pawns", {1}, {1}, 0},
        {"rook and pawn against king", {1, 0, 0, 0, 1}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The other flag bits share this field, so they are masked off before the comparison.
        EXPECT_EQ(entry(c.white, c.black).flags & flag_ending_mask, c.code);
    }
}

TEST_F(MaterialTable, SengoByPawnCount) {
    // 128 is the neutral scale. Without pieces it shrinks as pawns are added: 192 for bare kings,
    // 184 for one pawn (KP-K above), 136 for thirteen. Opposite bishops go the other way, from 48
    // without pawns to 80 with fourteen.
    struct {
        const char* name;
        counts white, black;
        int sengo;
    } cases[] = {
        {"opposite bishops, eight pawns", {8, 0, 1}, {6, 0, 0, 1}, 80},
        {"opposite bishops, no pawns", {0, 0, 1}, {0, 0, 0, 1}, 48},
        {"same bishops", {3, 0, 0, 1}, {1, 0, 0, 1}, 126},
        {"knights", {2, 1}, {4, 1}, 132},
        {"queens", {2, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1}, 114},
        {"rooks", {5, 0, 0, 0, 1}, {5, 0, 0, 0, 1}, 106},
        {"rook and opposite bishops", {3, 0, 1, 0, 1}, {2, 0, 0, 1, 1}, 115},
        {"rook and same bishops", {3, 0, 1, 0, 1}, {2, 0, 1, 0, 1}, 128},
        {"pawns only", {6}, {7}, 136},
        {"bare kings", {}, {}, 192},
        {"knight against bishop", {3, 1}, {3, 0, 1}, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entry(c.white, c.black).sengo, c.sengo);
    }
}

TEST_F(MaterialTable, PiecesFlagIgnoresLoneMinorOnlyWithFewPawns) {
    // The mask keeps only the two piece bits. The pairs of rows differ by a single pawn, four
    // against five on the minor's side, which is where a lone minor starts to count; two knights
    // count with four already.
    EXPECT_EQ(entry({4, 1}, {4}).flags & 3, 0);
    EXPECT_EQ(entry({5, 1}, {4}).flags & 3, flag_white_pieces);
    EXPECT_EQ(entry({4}, {4, 0, 0, 1}).flags & 3, 0);
    EXPECT_EQ(entry({4}, {5, 0, 0, 1}).flags & 3, flag_black_pieces);
    EXPECT_EQ(entry({4, 2}, {4}).flags & 3, flag_white_pieces);
}

TEST(MaterialScale, FactorRules) {
    // Sides are named strong and weak rather than by colour because each row is tried both ways.
    // The expected factors run from 0 to 10; the 0 for two knights against a bare king agrees with
    // the value 0 of KNN-K. Bishop colours matter too: rook and light bishop get 7 against knight
    // and dark bishop, but 2 against knight and light bishop.
    struct {
        const char* name;
        counts strong, weak;
        int factor;
    } cases[] = {
        {"two pawns", {2}, {0, 0, 0, 0, 0, 1}, 10},
        {"knight pawn against knight", {1, 1}, {0, 1}, 3},
        {"rook pawn against bishop", {1, 0, 0, 0, 1}, {0, 0, 1}, 7},
        {"two knights pawn against bishop, pawns", {1, 2}, {2, 0, 1}, 5},
        {"two knights pawn against bishop", {1, 2}, {0, 0, 1}, 3},
        {"rook pawn against rook", {1, 0, 0, 0, 1}, {0, 0, 0, 0, 1}, 8},
        {"bishop pair pawn against rook", {1, 0, 1, 1}, {0, 0, 0, 0, 1}, 10},
        {"two knights pawn against two knights", {1, 2}, {0, 2}, 4},
        {"queen pawn against queen", {1, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 1}, 7},
        {"two rooks pawn against two rooks", {1, 0, 0, 0, 2}, {0, 0, 0, 0, 2}, 5},
        {"two knights, bare king", {0, 2}, {}, 0},
        {"two knights against pawns", {0, 2}, {3}, 3},
        {"rook against knight", {0, 0, 0, 0, 1}, {0, 1}, 2},
        {"rook against bishop", {0, 0, 0, 0, 1}, {0, 0, 0, 1}, 1},
        {"bishop pair against knight", {0, 0, 1, 1}, {0, 1}, 8},
        {"rook bishop against rook", {0, 0, 1, 0, 1}, {0, 0, 0, 0, 1}, 1},
        {"rook bishop against two knights", {0, 0, 1, 0, 1}, {0, 2}, 6},
        {"rook light bishop against knight dark bishop", {0, 0, 1, 0, 1}, {0, 1, 0, 1}, 7},
        {"rook light bishop against knight light bishop", {0, 0, 1, 0, 1}, {0, 1, 1}, 2},
        {"three minors against rook, bishop pair", {0, 1, 1, 1}, {0, 0, 0, 0, 1}, 7},
        {"queen against knight and bishop", {0, 0, 0, 0, 0, 1}, {0, 1, 1}, 8},
        {"queen against rook", {0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}, 7},
        {"two rooks against rook", {0, 0, 0, 0, 2}, {0, 0, 0, 0, 1}, 10},
        {"four minors against queen", {0, 2, 1, 1}, {0, 0, 0, 0, 0, 1}, 8},
        {"queen bishop against two rooks", {0, 0, 1, 0, 0, 1}, {0, 0, 0, 0, 2}, 7},
        {"queen knight against two rooks", {0, 1, 0, 0, 0, 1}, {0, 0, 0, 0, 2}, 3},
        {"two rooks knight against queen", {0, 1, 0, 0, 2}, {0, 0, 0, 0, 0, 1}, 7},
        {"queen rook against rook two minors", {0, 0, 0, 0, 1, 1}, {0, 1, 1, 0, 1}, 6},
        {"queen rook against two rooks", {0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 2}, 3},
        {"rook four minors against queen rook", {0, 2, 1, 1, 1}, {0, 0, 0, 0, 1, 1}, 4},
        {"queen two rooks against queen two minors", {0, 0, 0, 0, 2, 1}, {0, 1, 1, 0, 0, 1}, 7},
        {"queen two rooks against two rooks two minors", {0, 0, 0, 0, 2, 1}, {0, 1, 1, 0, 2}, 4},
        {"queen two rooks against queen rook", {0, 0, 0, 0, 2, 1}, {0, 0, 0, 0, 1, 1}, 9},
        {"queen two rooks against queen rook knight", {0, 0, 0, 0, 2, 1}, {0, 1, 0, 0, 1, 1}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const side_counts s = c.strong.side(), t = c.weak.side();
        // Both functions take White's counts first, so the second call swaps the arguments to make
        // Black the strong side.
        EXPECT_EQ(load_white(s, t), c.factor);
        EXPECT_EQ(load_black(t, s), c.factor);
    }
}

// Every signature: the incremental weights encode it, and exchanging the colours negates the value and
// swaps the colour flag bits.
TEST_F(MaterialTable, ColourSymmetry) {
    // Exchanges bits 0 and 1 and bits 5 and 6, and keeps 0x80, which belongs to neither colour:
    // 0x42 becomes 0x21. The ending code is dropped, so it has to be compared separately.
    auto swap_bits = [](int flags) {
        return ((flags & 1) << 1) | ((flags & 2) >> 1) | ((flags & 0x20) << 1) | ((flags & 0x40) >> 1) | (flags & 0x80);
    };
    int failures = 0;
    for (int i = 0; i < material_table_size; ++i) {
        side_counts w, b;
        decode_signature(i, w, b);
        const counts cw{w.pawns, w.knights, w.bishops_light, w.bishops_dark, w.rooks, w.queens};
        const counts cb{b.pawns, b.knights, b.bishops_light, b.bishops_dark, b.rooks, b.queens};
        // Shows that the decoder inverts the weights. It is fatal because the checks below would
        // otherwise compare the wrong entries.
        ASSERT_EQ(signature_of(cw, cb), i);
        // The incremental weights that make and unmake add produce the same signature and the phase.
        const uint32_t word = w.pawns * value_material_[white_pawn] + w.knights * value_material_[white_knight] +
                              w.bishops_light * value_material_[white_bishop_light] +
                              w.bishops_dark * value_material_[white_bishop_dark] +
                              w.rooks * value_material_[white_rook] + w.queens * value_material_[white_queen] +
                              b.pawns * value_material_[black_pawn] + b.knights * value_material_[black_knight] +
                              b.bishops_light * value_material_[black_bishop_light] +
                              b.bishops_dark * value_material_[black_bishop_dark] +
                              b.rooks * value_material_[black_rook] + b.queens * value_material_[black_queen];
        // One word carries both the signature and the phase, so a single addition per piece
        // updates both.
        ASSERT_EQ(material_signature(word), i);
        // A minor counts 1, a rook 3 and a queen 6, which makes 8 + 12 + 12 = 32 for the full set;
        // pawns add nothing.
        ASSERT_EQ(material_phase(word),
                  w.knights + w.bishops + b.knights + b.bishops + 3 * (w.rooks + b.rooks) + 6 * (w.queens + b.queens));
        const material_entry& e = MATERIAL[i];
        const material_entry& m = entry(cb, cw);
        // The king-and-pawn code lets Black keep rooks, so it alone is not symmetric.
        const bool asymmetric =
            (e.flags & flag_ending_mask) == ending_king_pawn || (m.flags & flag_ending_mask) == ending_king_pawn;
        // Value and scale are compared for each signature; only the flag comparison is skipped
        // when either entry has the king-and-pawn code.
        if (e.value != -m.value || e.sengo != m.sengo ||
            (!asymmetric && (swap_bits(e.flags) != (m.flags & ~flag_ending_mask) ||
                             (e.flags & flag_ending_mask) != (m.flags & flag_ending_mask)))) {
            ADD_FAILURE() << "signature " << i;
            // Stops at the sixth mismatch, so a broken rule doesn't flood the log with table-sized
            // output.
            if (++failures > 5) break;
        }
    }
}

// Nine pawns of a side (which set-up reports but keeps) carry into the next digit of the signature; the
// slots past the last real entry exist and read as a plain, unscaled balance.
TEST_F(MaterialTable, SignaturesPastTheTableStayInBounds) {
    // Nine White pawns weigh 9 * 5184 = 46656, the same as one more Black pawn. With eight real
    // ones and the full pieces (5183) the signature is 9 * 46656 + 5183 = 425087.
    uint32_t word = 9 * value_material_[white_pawn] + 8 * value_material_[black_pawn];
    for (int code :
         {white_knight, white_knight, white_bishop_light, white_bishop_dark, white_rook, white_rook, white_queen})
        word += value_material_[code] + value_material_[code + 8];
    const int signature = material_signature(word);
    ASSERT_GE(signature, material_table_size);
    ASSERT_LT(signature, material_table_room);
    EXPECT_EQ(MATERIAL[signature].value, 0);
    EXPECT_EQ(MATERIAL[signature].sengo, 128);
    EXPECT_EQ(MATERIAL[signature].flags, flag_white_pieces | flag_black_pieces);
    // The last slot is probed as well, since the neutral fill has to reach the end of the array.
    EXPECT_EQ(MATERIAL[material_table_room - 1].sengo, 128);
}

// Pieces for a direct count: the board and the piece bitboards only.
void put(std::initializer_list<std::pair<int, int>> pieces) {
    // The game board is shared between tests and the bitboards below are built with OR, so pieces
    // from an earlier call would be counted again without this.
    memset(&game_board().position, 0, sizeof game_board().position);
    for (auto [code, square] : pieces) {
        game_board().position.board[square] = static_cast<uint8_t>(code);
        // The one must be a bitboard before the shift, as squares go up to 63. OR lets several
        // pieces share a code, like the two queens below.
        game_board().position.bitboard[code] |= bitboard{1} << square;
    }
}

TEST(MaterialCount, DirectCountOutsideTable) {
    // Two White queens after a promotion against a rook and a bishop pair.
    put({{white_king, 4},
         {white_queen, 3},
         {white_queen, 59},
         {white_pawn, 8},
         {white_bishop_dark, 2},
         {black_king, 60},
         {black_rook, 56},
         {black_bishop_light, 61},
         {black_bishop_dark, 58},
         {black_pawn, 48}});
    // Black alone has both bishops and gets the extra 50; White's single bishop earns none. That
    // is 2375 - 1300 = 1075. A second queen doesn't fit the 0-1 queen digit, hence the count from
    // the bitboards.
    EXPECT_EQ(value_material(game_board().position), 2 * 975 + 325 + 100 - (500 + 2 * 325 + 100 + 50));
    // Three knights and both bishops for White.
    put({{white_king, 4},
         {white_knight, 1},
         {white_knight, 6},
         {white_knight, 20},
         {white_bishop_light, 5},
         {white_bishop_dark, 2},
         {black_king, 60},
         {black_queen, 59}});
    // Three knights overflow the 0-2 digit. Here the pair bonus is White's: 1675 - 975 = 700.
    EXPECT_EQ(value_material(game_board().position), 5 * 325 + 50 - 975);
    put({{white_king, 4}, {black_king, 60}});
    EXPECT_EQ(value_material(game_board().position), 0);
}

}  // namespace
