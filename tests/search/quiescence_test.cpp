// The quiescence searches on small positions, each also mirrored so that both colours run the same case.
#include "search/quiescence.h"

#include <gtest/gtest.h>

#include <vector>

#include "board/make.h"
#include "movegen/movegen_support.h"
#include "protocol/engine.h"
#include "search/conventions.h"
#include "search_support.h"

namespace velkoro {
namespace {

using testing_support::code;
using testing_support::entry_of;
using testing_support::mirror_fen;
using testing_support::search_fen;

bool white() { return game_board().position.white_to_move != 0; }
bool checked() { return (white() ? game_board().current->white_in_check : game_board().current->black_in_check) != 0; }

// The routine a caller would pick for the side to move and its check state.
int32_t fine(int32_t beta, int32_t depth) {
    if (checked())
        return white() ? search_fine_check_white(engine_worker(), beta, depth)
                       : search_fine_check_black(engine_worker(), beta, depth);
    return white() ? search_fine_white(engine_worker(), beta, depth) : search_fine_black(engine_worker(), beta, depth);
}
int32_t pv_fine(int32_t alpha, int32_t beta, int32_t depth) {
    if (checked())
        return white() ? pv_search_fine_check_white(engine_worker(), alpha, beta, depth)
                       : pv_search_fine_check_black(engine_worker(), alpha, beta, depth);
    return white() ? pv_search_fine_white(engine_worker(), alpha, beta, depth)
                   : pv_search_fine_black(engine_worker(), alpha, beta, depth);
}

uint32_t mirror_move(uint32_t move) { return testing_support::mirror_word(move); }

// Runs a case on the position and on its mirror image; `check` sees the evaluation and the result.
template <typename Check>
void both_colours(const std::string& fen, Check check) {
    for (const std::string& f : {fen, mirror_fen(fen)}) {
        SCOPED_TRACE(f);
        search_fen(f);
        check(game_board().current->valuation_score, f != fen);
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
        EXPECT_EQ(testing_support::entries_with_lock(game_board().current->key), 0);
        EXPECT_EQ(pv_fine(30001, 30002, 1), 30000);
        EXPECT_EQ(pv_fine(-30002, -30001, 1), -30000);
    });
}

TEST(quiescence, a_stand_pat_cut_off_writes_nothing) {
    both_colours("4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1", [](int32_t eval, bool) {
        EXPECT_EQ(fine(eval + 5, 0), eval + 5);
        EXPECT_EQ(pv_fine(eval - 20, eval + 5, 1), eval + 5);
        EXPECT_EQ(testing_support::entries_with_lock(game_board().current->key), 0);
    });
}

TEST(quiescence, wins_a_hanging_queen_and_stores_the_capture) {
    both_colours("4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1", [](int32_t eval, bool mirrored) {
        const uint32_t capture = mirrored ? mirror_move(code("d1d5")) : code("d1d5");
        const int32_t v = fine(eval + 600, 0);
        EXPECT_GE(v, eval + 600);
        const auto e = entry_of(game_board().current->key);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->depth_lower, 1);
        EXPECT_EQ(e->move, capture);
        EXPECT_EQ(e->value_lower, v);
        // The same fail-high again updates that entry in place.
        EXPECT_EQ(fine(eval + 600, 0), v);
        EXPECT_EQ(testing_support::entries_with_lock(game_board().current->key), 1);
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

TEST(quiescence, far_below_beta_pawn_captures_give_way_to_a_fixed_bonus) {
    // White's pawn can take a free pawn; 161 below beta that capture is not tried, the attack is worth 165.
    both_colours("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", [](int32_t eval, bool) {
        EXPECT_EQ(fine(eval + 166, 0), eval + 165);
        const auto e = entry_of(game_board().current->key);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->depth_upper, 1);
        EXPECT_EQ(e->value_upper, eval + 165);
    });
    // Without an attacked pawn the fail-low stays at the stand pat.
    both_colours("4k3/8/8/3p4/8/4P3/8/4K3 w - - 0 1",
                 [](int32_t eval, bool) { EXPECT_EQ(fine(eval + 166, 0), eval + 5); });
    // The open-window search raises to the bonus without asking for an attacked pawn.
    both_colours("4k3/8/8/3p4/8/4P3/8/4K3 w - - 0 1",
                 [](int32_t eval, bool) { EXPECT_EQ(pv_fine(eval + 170, eval + 300, 1), eval + 165); });
}

TEST(pv_quiescence, an_exact_entry_ends_the_search_whatever_the_window) {
    both_colours("4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1", [](int32_t, bool) {
        Zobrist_accurate(engine_worker().table, ply(engine_worker()), game_board().current->key, code("e1e2"), 1, 77);
        EXPECT_EQ(pv_fine(-1000, 1000, 1), 77);
        EXPECT_EQ(pv_fine(500, 1000, 1), 77);
        EXPECT_EQ(pv_fine(-1000, -500, 1), 77);
    });
}

TEST(pv_quiescence, a_capture_inside_the_window_is_stored_exact) {
    both_colours("4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1", [](int32_t eval, bool mirrored) {
        const uint32_t capture = mirrored ? mirror_move(code("d1d5")) : code("d1d5");
        const int32_t v = pv_fine(eval - 50, eval + 3000, 1);
        EXPECT_GT(v, eval + 500);
        EXPECT_LT(v, eval + 3000);
        const auto e = entry_of(game_board().current->key);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->flags, flag_exact);
        EXPECT_EQ(e->move, capture);
        EXPECT_EQ(e->value_upper, v);
        const zobrist_pv_entry pv = pv_entry_read(*pv_bucket_of(engine_worker().table, game_board().current->key));
        EXPECT_EQ(pv.key, game_board().current->key);
        EXPECT_EQ(pv.move, capture);
        EXPECT_EQ(pv.value, v);
    });
}

TEST(pv_quiescence, a_stand_pat_inside_the_window_is_only_an_upper_bound) {
    both_colours("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", [](int32_t eval, bool) {
        EXPECT_EQ(pv_fine(eval - 50, eval + 50, 1), eval + 5);
        const auto e = entry_of(game_board().current->key);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->flags, flag_upper);
        EXPECT_EQ(e->depth_upper, 1);
        EXPECT_EQ(e->value_upper, eval + 5);
    });
}

TEST(pv_quiescence, a_capture_the_exchange_test_condemns_waits_for_the_first_ply) {
    // The knight takes a pawn the other pawn defends. The reply's node leaves its mark in the table only
    // where the capture was searched: at the first ply below a PV node, not deeper.
    both_colours("4k2r/8/4p3/3p4/8/2N5/8/R3K3 w - - 0 1", [](int32_t eval, bool mirrored) {
        const uint32_t capture = mirrored ? mirror_move(code("c3d5")) : code("c3d5");
        auto reply_key = [capture] {
            white() ? do_white(game_board(), static_cast<uint16_t>(capture))
                    : do_black(game_board(), static_cast<uint16_t>(capture));
            const uint64_t key = game_board().current->key;
            game_board().position.white_to_move ? cancel_black(game_board(), static_cast<uint16_t>(capture))
                                                : cancel_white(game_board(), static_cast<uint16_t>(capture));
            return key;
        };
        const uint64_t key = reply_key();
        pv_fine(eval - 300, eval + 300, 1);
        EXPECT_GT(testing_support::entries_with_lock(key), 0);
        testing_support::start_search_tables();
        pv_fine(eval - 300, eval + 300, 0);
        EXPECT_EQ(testing_support::entries_with_lock(key), 0);
        fine(eval + 50, 0);
        EXPECT_EQ(testing_support::entries_with_lock(key), 0);
    });
}

// Positions of every kind: each and its mirror image must reach the same bound decisions. (Scores of a
// fail-soft search may differ with the order of equal moves, which mirroring changes.)
TEST(quiescence, mirrored_positions_decide_alike) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
        "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
        "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1",
    };
    for (const char* fen : fens) {
        std::vector<int32_t> decisions[2];
        for (int side = 0; side < 2; ++side) {
            const std::string f = side ? mirror_fen(fen) : std::string(fen);
            search_fen(f);
            const int32_t eval = game_board().current->valuation_score;
            for (int32_t offset : {-400, -100, 0, 6, 11, 100, 170, 300, 900}) {
                testing_support::start_search_tables();
                decisions[side].push_back(fine(eval + offset, 0) >= eval + offset);
            }
            decisions[side].push_back(eval);
        }
        EXPECT_EQ(decisions[0], decisions[1]) << fen;
    }
}

}  // namespace
}  // namespace velkoro
