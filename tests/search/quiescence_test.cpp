// The quiescence searches on small positions, each also mirrored so that both colours run the same case.
#include "search/quiescence.h"

#include <gtest/gtest.h>

#include "movegen/movegen_support.h"
#include "search/conventions.h"
#include "search_support.h"

namespace velkoro {
namespace {

using testing_support::code;
using testing_support::entry_of;
using testing_support::mirror_fen;
using testing_support::search_fen;

bool white() { return POSITION.white_to_move != 0; }
bool checked() { return (white() ? DYNAMIC->white_in_check : DYNAMIC->black_in_check) != 0; }

// The routine a caller would pick for the side to move and its check state.
int32_t fine(int32_t beta, int32_t depth) {
    if (checked()) return white() ? search_fine_check_white(beta, depth) : search_fine_check_black(beta, depth);
    return white() ? search_fine_white(beta, depth) : search_fine_black(beta, depth);
}
int32_t pv_fine(int32_t alpha, int32_t beta, int32_t depth) {
    if (checked())
        return white() ? pv_search_fine_check_white(alpha, beta, depth)
                       : pv_search_fine_check_black(alpha, beta, depth);
    return white() ? pv_search_fine_white(alpha, beta, depth) : pv_search_fine_black(alpha, beta, depth);
}

uint32_t mirror_move(uint32_t move) { return testing_support::mirror_word(move); }

// Runs a case on the position and on its mirror image; `check` sees the evaluation and the result.
template <typename Check>
void both_colours(const std::string& fen, Check check) {
    for (const std::string& f : {fen, mirror_fen(fen)}) {
        SCOPED_TRACE(f);
        search_fen(f);
        check(DYNAMIC->valuation_score, f != fen);
    }
}

TEST(quiescence, draw_tests_come_before_the_bound_clamp) {
    both_colours("4k3/8/8/3q4/8/8/8/3QK3 w - - 100 80", [](int32_t, bool) {
        EXPECT_EQ(fine(30000, 0), 0);
        EXPECT_EQ(pv_fine(29999, 30001, 1), 0);
    });
    both_colours("4k3/8/8/3q4/8/8/8/3QK3 w - - 0 80", [](int32_t, bool) {
        EXPECT_EQ(fine(30000, 0), 29999);
        EXPECT_EQ(fine(-30000, 0), -29999);
        EXPECT_EQ(testing_support::entries_with_lock(DYNAMIC->key), 0);
        EXPECT_EQ(pv_fine(30001, 30002, 1), 30000);
        EXPECT_EQ(pv_fine(-30002, -30001, 1), -30000);
    });
}

TEST(quiescence, a_stand_pat_cut_off_writes_nothing) {
    both_colours("4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1", [](int32_t eval, bool) {
        EXPECT_EQ(fine(eval + 5, 0), eval + 5);
        EXPECT_EQ(pv_fine(eval - 20, eval + 5, 1), eval + 5);
        EXPECT_EQ(testing_support::entries_with_lock(DYNAMIC->key), 0);
    });
}

TEST(quiescence, wins_a_hanging_queen_and_stores_the_capture) {
    both_colours("4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1", [](int32_t eval, bool mirrored) {
        const uint32_t capture = mirrored ? mirror_move(code("d1d5")) : code("d1d5");
        const int32_t v = fine(eval + 600, 0);
        EXPECT_GE(v, eval + 600);
        const zobrist_entry* e = entry_of(DYNAMIC->key);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->depth_lower, 1);
        EXPECT_EQ(e->move, capture);
        EXPECT_EQ(e->value_lower, v);
        // The same fail-high again updates that entry in place.
        EXPECT_EQ(fine(eval + 600, 0), v);
        EXPECT_EQ(testing_support::entries_with_lock(DYNAMIC->key), 1);
    });
}

TEST(quiescence, quiet_checks_only_near_the_horizon) {
    // The rook mates on the back rank with a quiet move.
    both_colours("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", [](int32_t eval, bool) {
        EXPECT_EQ(fine(eval + 200, 0), 29999);
        testing_support::start_search_tables();
        EXPECT_EQ(fine(eval + 190, -1), 29999);
        testing_support::start_search_tables();
        EXPECT_LT(fine(eval + 190, -2), eval + 190);
        // Beyond the margins (292 at depth 0, 196 at depth -1) the check is not tried either.
        testing_support::start_search_tables();
        EXPECT_LT(fine(eval + 300, 0), eval + 300);
        testing_support::start_search_tables();
        EXPECT_LT(fine(eval + 200, -1), eval + 200);
    });
}

TEST(quiescence, in_check_mate_and_fail_low_scores) {
    both_colours("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", [](int32_t eval, bool) {
        EXPECT_EQ(fine(eval + 10, 0), -30000);  // mated at the root's ply 0
        testing_support::start_search_tables();
        EXPECT_EQ(fine(eval + 100, 0), eval + 10);  // only captures tried, none exists: no mate claimed
        testing_support::start_search_tables();
        EXPECT_EQ(fine(eval + 1000, 0), eval + 210);
        testing_support::start_search_tables();
        EXPECT_EQ(pv_fine(eval + 9, eval + 20, 1), -30000);
        testing_support::start_search_tables();
        EXPECT_EQ(pv_fine(eval + 300, eval + 400, 1), eval + 210);
    });
}

}  // namespace
}  // namespace velkoro
