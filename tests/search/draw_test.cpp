// Draw detection: which earlier keys the repetition test compares, the fifty-move rule, the analysis stack, and
// the modern search's line, where a cycle through a null move is no repetition.
#include "search/draw.h"

#include <gtest/gtest.h>

#include "board/make.h"
#include "movegen/movegen_support.h"
#include "protocol/engine.h"
#include "search/conventions.h"
#include "search/modern_state.h"
#include "search_support.h"

namespace velkoro {
namespace {

using testing_support::code;
using testing_support::search_root;

constexpr uint64_t probe_key = 0x123456789abcdefULL;

// The current position's key planted at one stack index, with a given stack height and reversible count.
bool repeats_with(int height, int reversible, int planted) {
    testing_support::start_search_tables();
    game_board().current = game_board().dynamic_initial + 1;
    for (int i = 0; i <= height; ++i) game_board().stack[i] = 1000 + i;
    game_board().stack_height = height;
    game_board().stack[height] = probe_key;
    if (planted >= 0) game_board().stack[planted] = probe_key;
    game_board().current->key = probe_key;
    game_board().current->reversible = static_cast<uint8_t>(reversible);
    return draw_tests(game_board());
}

TEST(repetition, compares_same_side_positions_within_the_reversible_stretch) {
    struct case_t {
        int height, reversible, planted;
        bool draw;
    };
    const case_t cases[] = {
        {20, 3, 16, false},                       // below four reversible plies nothing is compared
        {20, 4, 16, true},                        // four compares h - 4 only
        {20, 4, 14, false},  {20, 9, 12, true},   // nine compares h - 4, h - 6, h - 8
        {20, 9, 10, false},  {20, 9, 15, false},  // the other side to move never counts
        {20, 99, 18, false},                      // two plies back is never compared
        {3, 10, -1, false},                       // near the start of the record there is nothing to compare
        {5, 40, 1, true},                         // the stretch ends at the start of the record
    };
    for (const case_t& c : cases)
        EXPECT_EQ(repeats_with(c.height, c.reversible, c.planted), c.draw)
            << c.height << " " << c.reversible << " " << c.planted;
}

TEST(repetition, fifty_moves_are_a_draw_whatever_the_keys) {
    EXPECT_TRUE(repeats_with(20, 100, -1));
    EXPECT_FALSE(repeats_with(20, 99, -1));
}

TEST(repetition, knights_out_and_back_repeat_at_the_fourth_ply_of_the_search) {
    search_root("startpos moves e2e4 e7e5");
    const char* line[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(draw_tests(game_board())) << i;
        (i % 2 ? do_black : do_white)(game_board(), static_cast<uint16_t>(code(line[i])));
    }
    EXPECT_TRUE(draw_tests(game_board()));
    for (int i = 3; i >= 0; --i)
        (i % 2 ? cancel_black : cancel_white)(game_board(), static_cast<uint16_t>(code(line[i])));
    EXPECT_EQ(game_board().current, game_board().dynamic_initial + 1);
}

// Four plies of the modern search from the same root, a null move where the line has none: is the position
// they reach a draw of the line? Every record is taken back afterwards.
bool modern_line_repeats(const char* const (&line)[4]) {
    search_root("startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5");
    search_worker& w = engine_worker();
    w.modern.stack_clear();
    for (int i = 0; i < 4; ++i) {
        modern::frame* const f = w.modern.at(i);
        modern::null_distance_set(f, i);
        EXPECT_FALSE(i % 2 ? modern::line_draw<Black>(game_board(), f, false)
                           : modern::line_draw<White>(game_board(), f, false))
            << i;
        f->move = line[i] ? static_cast<uint16_t>(code(line[i])) : 0;
        if (!line[i])
            make_null(w);
        else
            (i % 2 ? do_black : do_white)(game_board(), f->move);
    }
    modern::frame* const f = w.modern.at(4);
    modern::null_distance_set(f, 4);
    const bool draw = modern::line_draw<White>(game_board(), f, false);
    EXPECT_TRUE(draw_tests(game_board()));  // the board and the side to move are the root's
    for (int i = 3; i >= 0; --i) {
        if (!line[i])
            cancel_null(w);
        else
            (i % 2 ? cancel_black : cancel_white)(game_board(), w.modern.at(i)->move);
    }
    EXPECT_EQ(game_board().current, game_board().dynamic_initial + 1);
    return draw;
}

TEST(repetition, a_cycle_through_null_moves_repeats_nothing_in_the_modern_line) {
    EXPECT_TRUE(modern_line_repeats({"f3g1", "c6b8", "g1f3", "b8c6"}));
    EXPECT_FALSE(modern_line_repeats({"f3g1", nullptr, "g1f3", nullptr}));  // Black passes twice
    EXPECT_FALSE(modern_line_repeats({nullptr, "c6b8", nullptr, "b8c6"}));  // White passes twice
}

TEST(repetition, analysis_counts_a_game_position_only_once_it_occurred_twice) {
    const std::string once = "startpos moves g1f3 g8f6 f3g1 f6g8";
    const std::string twice = once + " g1f3 g8f6 f3g1 f6g8";
    search_root(once, false);
    EXPECT_TRUE(draw_tests(game_board()));
    search_root(once, true);
    EXPECT_FALSE(draw_tests(game_board()));
    search_root(twice, true);
    EXPECT_TRUE(draw_tests(game_board()));
    EXPECT_EQ(game_board().stack[4], 0u);  // seen at 4 but not again before the root
    EXPECT_NE(game_board().stack[0], 0u);
}

}  // namespace
}  // namespace velkoro
