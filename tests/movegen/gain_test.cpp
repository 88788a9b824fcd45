// Positional-gain moves: which quiet moves qualify, and the order they come in.
#include "movegen/gain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "eval/evaluation.h"
#include "order_fixture.h"
#include "protocol/engine.h"

namespace {

using namespace order_fixture;

std::vector<move_entry> gain_list(int threshold) {
    move_entry list[move_list_any_size];
    move_entry* end = game_board().position.white_to_move
                          ? gain_white(game_board(), engine_worker().eval.gains, list, threshold)
                          : gain_black(game_board(), engine_worker().eval.gains, list, threshold);
    EXPECT_EQ(*end, 0u);
    return std::vector<move_entry>(list, end);
}

// With every entry 0 the list at threshold 0 is exactly the quiet moves that are neither castling nor
// promotion, and at threshold 1 it is empty; both colours.
TEST(GainMoves, ThresholdZeroListsEveryPlainQuietMove) {
    engine_worker().eval.gains.clear();
    int positions = 0;
    for (const fen_state& s : random_positions(400, 13)) {
        load(s);
        if (in_check()) continue;
        ++positions;
        move_entry quiet[move_list_any_size];
        move_entry* end = s.white_to_move ? ordinary_white(game_board(), engine_worker().moves, quiet)
                                          : ordinary_black(game_board(), engine_worker().moves, quiet);
        std::vector<uint32_t> expected;
        for (move_entry* w = quiet; w != end; ++w) {
            const uint32_t m = *w & move_code_mask;
            if (move_special_of(m) == special_ordinary && s.board[move_to(m)] == 0) expected.push_back(m);
        }
        std::vector<uint32_t> listed;
        for (move_entry w : gain_list(0)) listed.push_back(w);  // entry 0: the word is the move
        std::sort(expected.begin(), expected.end());
        std::sort(listed.begin(), listed.end());
        ASSERT_EQ(listed, expected);
        ASSERT_TRUE(gain_list(1).empty());
    }
    EXPECT_GT(positions, 300);
}

TEST(GainMoves, ThresholdBishopRowsAndOrder) {
    engine_worker().eval.gains.clear();
    // Bishop f1 stands on a light square (code 4), knight b1, pawn a2.
    load_fen("4k3/8/8/8/8/8/P7/1N2KB2 w - -");
    const uint32_t bishop = make_move(5, 12), knight = make_move(1, 18), pawn = make_move(8, 16);
    engine_worker().eval.gains.slot(white_bishop_dark, bishop) = 50;  // the other bishop row does not count
    engine_worker().eval.gains.slot(white_knight, knight) = 7;
    engine_worker().eval.gains.slot(white_pawn, pawn) = -3;
    EXPECT_EQ(gain_list(8), std::vector<move_entry>{});
    EXPECT_EQ(gain_list(7), std::vector<move_entry>{knight | 7u << 16});
    engine_worker().eval.gains.slot(white_bishop_light, bishop) = 9;
    EXPECT_EQ(gain_list(7), (std::vector<move_entry>{bishop | 9u << 16, knight | 7u << 16}));
    // A negative gain sorts above the rest once the threshold lets it in.
    const std::vector<move_entry> all = gain_list(-3);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all.front(), pawn | 0xfffdu << 16);
    EXPECT_TRUE(std::is_sorted(all.rbegin(), all.rend()));
    engine_worker().eval.gains.clear();
}

}  // namespace
