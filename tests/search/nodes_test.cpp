// The node routines below the root: results on small tactical positions, table traffic, colour symmetry.
#include "search/nodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "board/make.h"
#include "board/position.h"
#include "movegen/generators.h"
#include "protocol/engine.h"
#include "protocol/limits.h"
#include "search/conventions.h"
#include "search/search_support.h"
#include "search/state.h"
#include "search/transposition.h"
#include "support/fen_text.h"

namespace velkoro {
namespace {

using testing::mirror_fen;
using testing_support::entry_of;
using testing_support::search_fen;

enum class kind { half, cut, total, exclude, pv };

// A root as the driver leaves it, with every table a search learns from cleared, so runs are reproducible.
void fresh(const std::string& fen) {
    search_fen(fen);
    engine_worker().moves.clear();
    engine_worker().eval.gains.clear();
    engine_worker().eval.value_cache_clear();
    engine_worker().search.stack_clear();
    engine_worker().limits.analysis = 0;
    game_board().move_white_number = game_board().move_black_number = 0;
}

bool side_in_check() {
    return (game_board().position.white_to_move ? game_board().current->white_in_check
                                                : game_board().current->black_in_check) != 0;
}

template <Color Us>
int run_as(kind k, int beta, int depth, uint32_t move) {
    const bool check = side_in_check();
    switch (k) {
        case kind::half:
            return check ? search_half_check<Us>(engine_worker(), beta, depth)
                         : search_half<Us>(engine_worker(), beta, depth);
        case kind::cut:
            return check ? node_cut_check<Us>(engine_worker(), beta, depth)
                         : node_cut<Us>(engine_worker(), beta, depth);
        case kind::total:
            return check ? node_total_check<Us>(engine_worker(), beta, depth)
                         : node_total<Us>(engine_worker(), beta, depth);
        case kind::exclude:
            return check ? exclude_check<Us>(engine_worker(), beta, depth, move)
                         : exclude<Us>(engine_worker(), beta, depth, move);
        case kind::pv:
            return node_pv<Us>(engine_worker(), beta - 1000, beta, depth, check);
    }
    return 0;
}
// The routine of the side to move; for pv, beta is the upper bound of the window (beta - 1000, beta).
int run(kind k, int beta, int depth, uint32_t move = 0) {
    return game_board().position.white_to_move ? run_as<White>(k, beta, depth, move)
                                               : run_as<Black>(k, beta, depth, move);
}

int run_as_pv(int alpha, int beta, int depth) {
    return game_board().position.white_to_move ? node_pv_white(engine_worker(), alpha, beta, depth, side_in_check())
                                               : node_pv_black(engine_worker(), alpha, beta, depth, side_in_check());
}

uint32_t code(const char* text) {
    return static_cast<uint32_t>(((text[0] - 'a') + 8 * (text[1] - '1')) << 6 |
                                 ((text[2] - 'a') + 8 * (text[3] - '1')));
}
uint32_t mirror_code(uint32_t m) { return (m & ~0xfffu) | ((move_from(m) ^ 56) << 6) | (move_to(m) ^ 56); }

// Mates, stalemates and a winning capture, solved by the principal-variation node, and by the null-window
// nodes through their bounds. Each case also runs mirrored, for the other colour.
struct solved_case {
    const char* fen;
    int depth;
    int score;         // exact result of the open window (-30000, 30000)
    const char* best;  // best move left in the next record, "" for none, "*" for any of several
};
constexpr solved_case solved[] = {
    {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 4, 29999, "a1a8"},  // back-rank mate
    {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 6, 29997, "*"},            // mate in two: Kb6 or Kc7
    {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", 4, -30000, ""},           // mated
    {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", 4, 0, ""},                 // stalemate
};

TEST(node_pv, solves_mates_and_stalemates_for_both_colours) {
    for (const solved_case& c : solved) {
        for (const bool mirrored : {false, true}) {
            const std::string fen = mirrored ? mirror_fen(c.fen) : c.fen;
            SCOPED_TRACE(fen);
            fresh(fen);
            const uint64_t key = game_board().current->key;
            const int v = game_board().position.white_to_move
                              ? node_pv_white(engine_worker(), -30000, 30000, c.depth, side_in_check())
                              : node_pv_black(engine_worker(), -30000, 30000, c.depth, side_in_check());
            EXPECT_EQ(v, c.score);
            uint32_t best = 0;
            if (*c.best == '*')
                best = game_board().current[1].move;
            else if (*c.best)
                best = mirrored ? mirror_code(code(c.best)) : code(c.best);
            EXPECT_EQ(game_board().current[1].move, best);
            const auto e = entry_of(key);
            if (*c.best) {
                // An exact score with its move, for the report and the next search.
                ASSERT_TRUE(e.has_value());
                EXPECT_TRUE(e->flags & flag_exact);
                EXPECT_EQ(e->move, best);
                EXPECT_EQ(e->value_lower, c.score);
            } else if (c.score != 0) {
                EXPECT_FALSE(e.has_value()) << "a mate at the node itself is not stored";
            }
        }
    }
}

TEST(null_window_nodes, reach_a_mate_by_a_quiet_check) {
    // The mating move is a quiet check, which even the captures-and-checks order tries.
    for (const bool mirrored : {false, true}) {
        const std::string fen = mirrored ? mirror_fen(solved[0].fen) : solved[0].fen;
        SCOPED_TRACE(fen);
        for (kind k : {kind::cut, kind::total}) {
            fresh(fen);
            EXPECT_EQ(run(k, 29999, 8), 29999);
            fresh(fen);
            EXPECT_EQ(run(k, 1000, 8), 29999) << "fail-soft";
        }
    }
}

TEST(null_window_nodes, no_legal_move) {
    // Stalemate: 0 from every full-order node; mated in check: ply - 30000 and an upper bound of it.
    for (kind k : {kind::half, kind::cut, kind::total}) {
        fresh(solved[3].fen);
        // A beta close to the evaluation keeps the full order, which alone can tell a stalemate.
        EXPECT_EQ(run(k, game_board().current->valuation_score, 8), 0);
    }
    // Far below beta only captures and checks are listed, and far above it the node would stand on its score
    // or pass: a stalemate still scores 0, at every depth. In the second one Black has a (pinned) bishop, so a
    // null move would be allowed.
    for (const char* stalemate : {solved[3].fen, "k7/b1K5/8/8/8/8/8/R7 b - - 0 1"})
        for (kind k : {kind::half, kind::cut, kind::total})
            for (const int depth : {4, 8, 12})
                for (const int margin : {-1500, -500, 500, 1500}) {
                    for (const bool mirrored : {false, true}) {
                        fresh(mirrored ? mirror_fen(stalemate) : std::string(stalemate));
                        EXPECT_EQ(run(k, game_board().current->valuation_score + margin, depth), 0)
                            << stalemate << " " << depth << " " << margin << " " << mirrored;
                    }
                }
    for (kind k : {kind::half, kind::cut, kind::total}) {
        fresh(solved[2].fen);
        const uint64_t key = game_board().current->key;
        EXPECT_EQ(run(k, 0, 8), -30000);
        const auto e = entry_of(key);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->value_upper, -30000);
        EXPECT_EQ(static_cast<bool>(e->flags & flag_cut), k == kind::cut);
    }
}

// A counter of 100 draws, but a mate given with the move that reached it is a mate: every routine a side in check
// may meet, the quiescence searches too, tells the two apart, for both colours.
TEST(nodes, at_the_fifty_move_end_a_mate_is_no_draw) {
    int (*const routines[])(int) = {
        +[](int beta) { return run(kind::half, beta, 4); },
        +[](int beta) { return run(kind::cut, beta, 12); },
        +[](int beta) { return run(kind::total, beta, 12); },
        +[](int beta) { return run(kind::exclude, beta, 12); },
        +[](int beta) { return run(kind::pv, beta, 12); },
        +[](int beta) {
            return game_board().position.white_to_move ? search_fine_check_white(engine_worker(), beta, 0)
                                                       : search_fine_check_black(engine_worker(), beta, 0);
        },
        +[](int beta) {
            return game_board().position.white_to_move
                       ? pv_search_fine_check_white(engine_worker(), beta - 1000, beta, 0)
                       : pv_search_fine_check_black(engine_worker(), beta - 1000, beta, 0);
        },
    };
    struct fifty_case {
        const char* fen;
        int score;
    } const cases[] = {
        {"k7/1Q6/1K6/8/8/8/8/8 b - - 100 80", -30000},  // mated
        {"k7/8/1K6/8/8/8/8/R7 b - - 100 80", 0},        // in check, but Kb8 is legal
    };
    for (const fifty_case& c : cases)
        for (const std::string& fen : {std::string(c.fen), mirror_fen(c.fen)}) {
            for (size_t i = 0; i < std::size(routines); ++i) {
                fresh(fen);
                EXPECT_EQ(routines[i](game_board().current->valuation_score), c.score) << fen << " routine " << i;
            }
        }
}

TEST(null_window_nodes, fail_low_and_fail_high_bounds_and_flags) {
    // The queen on d5 hangs to the knight.
    const char* fen = "4k3/pp6/8/3q4/8/4N3/PP6/4K3 w - - 0 1";
    fresh(fen);
    const uint64_t key = game_board().current->key;
    EXPECT_EQ(run(kind::cut, 2000, 10), 1999) << "a cut node fails low with exactly beta - 1";
    auto e = entry_of(key);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->value_upper, 1999);
    EXPECT_EQ(e->depth_upper, 10);
    EXPECT_TRUE(e->flags & flag_cut);

    fresh(fen);
    const int high = run(kind::total, 200, 10);
    EXPECT_GE(high, 200);
    e = entry_of(key);
    ASSERT_TRUE(e.has_value());
    EXPECT_TRUE(e->flags & flag_all);
    EXPECT_EQ(e->move, code("e3d5"));
    // The all node's lower bound does not end a cut node, which searches again; another all node takes it.
    game_board().move_white_number = game_board().move_black_number = 0;
    EXPECT_EQ(node_total_white(engine_worker(), 200, 10), high);
    EXPECT_EQ(game_board().move_white_number + game_board().move_black_number, 0u);
    EXPECT_GE(node_cut_white(engine_worker(), 200, 10), 200);
    EXPECT_GT(game_board().move_white_number + game_board().move_black_number, 0u);
}

TEST(null_window_nodes, quiet_fail_high_updates_killers_and_history_a_capture_does_not) {
    // The back-rank mate is quiet; the queen capture of the other position is not.
    fresh(solved[0].fen);
    const uint16_t before = engine_worker().moves.history_value[white_rook][56];
    EXPECT_GE(node_cut_white(engine_worker(), 2000, 8), 2000);
    EXPECT_EQ(ply_here(engine_worker())->killer_1, code("a1a8"));
    EXPECT_GT(engine_worker().moves.history_value[white_rook][56], before);

    fresh("4k3/pp6/8/3q4/8/4N3/PP6/4K3 w - - 0 1");
    ply_here(engine_worker())->killer_1 = 77;
    EXPECT_GE(node_cut_white(engine_worker(), 200, 8), 200);
    EXPECT_EQ(ply_here(engine_worker())->killer_1, 77);
    EXPECT_EQ(ply_here(engine_worker())->killer_2, 0);
}

TEST(exclude, the_only_legal_move_left_out) {
    // Out of check the fail-low is exactly beta - 1; in check it is the mate score. Nothing under the own key.
    struct excluded_case {
        const char* fen;
        const char* move;
        int result;
    };
    const excluded_case lone[] = {
        {"k7/2K5/8/8/8/8/8/1R6 b - - 0 1", "a8a7", 99},     // only Ka7 is legal, not in check
        {"k7/8/1K6/8/8/8/8/R7 b - - 0 1", "a8b8", -30000},  // in check, only Kb8
    };
    for (const excluded_case& c : lone) {
        for (const bool mirrored : {false, true}) {
            const std::string fen = mirrored ? mirror_fen(c.fen) : c.fen;
            SCOPED_TRACE(fen);
            fresh(fen);
            const uint64_t key = game_board().current->key;
            const uint32_t m = mirrored ? mirror_code(code(c.move)) : code(c.move);
            EXPECT_EQ(run(kind::exclude, 100, 10, m), c.result);
            EXPECT_FALSE(entry_of(key).has_value());
        }
    }
}

}  // namespace
}  // namespace velkoro

namespace velkoro {
namespace {

uint64_t moves_made() { return game_board().move_white_number + game_board().move_black_number; }

TEST(search_half, razor_and_static_cut_off_come_before_the_table_and_the_search) {
    // The start position again after both knights went out and back: a repetition, a draw below the razor.
    testing_support::search_root("startpos moves g1f3 g8f6 f3g1 f6g8");
    const int score = game_board().current->valuation_score;
    EXPECT_EQ(search_half_white(engine_worker(), score + 1126, 4), score + 1125);
    EXPECT_EQ(search_half_white(engine_worker(), score + 1125, 4), 0);
    EXPECT_EQ(node_cut_white(engine_worker(), score, 8), 0);

    fresh("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    const int s = game_board().current->valuation_score;
    const uint64_t key = game_board().current->key;
    for (int depth = 2; depth <= 7; ++depth) {
        EXPECT_EQ(search_half_white(engine_worker(), s - 10 * depth - 70, depth), s);
        EXPECT_EQ(moves_made(), 0u);
        EXPECT_FALSE(entry_of(key).has_value()) << "a static cut-off stores nothing";
    }
    // One above the margin the node goes on (here the null move decides) and leaves a bound.
    search_half_white(engine_worker(), s - 10 * 3 - 69, 3);
    EXPECT_TRUE(entry_of(key).has_value());
}

TEST(node_cut, null_move_fail_high_stores_only_without_a_hash_move) {
    // A rook up: passing is good enough for any modest beta.
    const char* fen = "4k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 0 1";
    fresh(fen);
    const uint64_t key = game_board().current->key;
    const int beta = game_board().current->valuation_score - 200;
    EXPECT_GE(node_cut_white(engine_worker(), beta, 10), beta);
    auto e = entry_of(key);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->depth_lower, 10);
    EXPECT_EQ(e->move, 0);

    fresh(fen);
    store_lower(engine_worker().table, ply(engine_worker()), key, 2, code("a1a7"),
                beta - 500);  // a shallow bound below beta: only a hash move
    EXPECT_GE(node_cut_white(engine_worker(), beta, 10), beta);
    e = entry_of(key);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->depth_lower, 2);
    EXPECT_EQ(e->move, code("a1a7"));
}

TEST(node_pv, exact_entries_end_the_node_unless_analysing) {
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    fresh(fen);
    const int v = node_pv_white(engine_worker(), -30000, 30000, 8, false);
    const uint32_t best = game_board().current[1].move;
    ASSERT_NE(best, 0u);
    const auto e = entry_of(game_board().current->key);
    ASSERT_TRUE(e.has_value());
    EXPECT_TRUE(e->flags & flag_exact);
    game_board().move_white_number = game_board().move_black_number = 0;
    EXPECT_EQ(node_pv_white(engine_worker(), -30000, 30000, 8, false), v);
    EXPECT_EQ(moves_made(), 0u);
    EXPECT_EQ(game_board().current[1].move, best) << "the stored move is handed back";
    engine_worker().limits.analysis = 1;
    node_pv_white(engine_worker(), -30000, 30000, 8, false);
    engine_worker().limits.analysis = 0;
    EXPECT_GT(moves_made(), 0u);
}

TEST(node_pv, fail_high_leaves_a_lower_bound_and_a_killer) {
    for (const bool mirrored : {false, true}) {
        const std::string fen = mirrored ? mirror_fen(solved[0].fen) : solved[0].fen;
        const uint32_t mate = mirrored ? mirror_code(code("a1a8")) : code("a1a8");
        fresh(fen);
        const uint64_t key = game_board().current->key;
        const int v = mirrored ? node_pv_black(engine_worker(), -30000, 100, 6, false)
                               : node_pv_white(engine_worker(), -30000, 100, 6, false);
        EXPECT_GE(v, 100);
        EXPECT_EQ(game_board().current[1].move, mate);
        const auto e = entry_of(key);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->move, mate);
        EXPECT_EQ(e->depth_lower, 6);
        EXPECT_FALSE(e->flags & flag_exact);
        EXPECT_EQ(ply_here(engine_worker())->killer_1, mate);
    }
}

TEST(nodes, answer_statically_at_the_ply_limit) {
    // Deep in a line of checks and extensions nothing more is searched, and nothing runs past the records.
    fresh("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    dynamic_record* const root = game_board().current;
    game_board().dynamic_initial[1 + ply_maximum] = *root;
    game_board().current = game_board().dynamic_initial + 1 + ply_maximum;
    const int s = game_board().current->valuation_score;
    for (kind k : {kind::half, kind::cut, kind::total, kind::exclude, kind::pv}) {
        EXPECT_EQ(run(k, s + 10, 12, code("e1e2")), s);
    }
    EXPECT_EQ(moves_made(), 0u);
    game_board().current = root;
}

// Deeper searches from varied positions: singular tests, iterative deepening, reductions and checks all run,
// and every move made is taken back.
TEST(nodes, deep_searches_restore_the_position) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "rnbqkb1r/pp1p1ppp/4pn2/2p5/1bPP4/2N1P3/PP3PPP/R1BQKBNR w KQkq - 0 5",
        "r1bqk2r/ppp2ppp/2n5/3np3/1bB5/2N2N2/PP1P1PPP/R1BQK2R w KQkq - 0 7",
        "rnb1kbnr/pppp1ppp/8/4p3/5PPq/8/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // mated
    };
    for (const char* fen : fens) {
        for (const bool mirrored : {false, true}) {
            const std::string f = mirrored ? mirror_fen(fen) : fen;
            SCOPED_TRACE(f);
            fresh(f);
            const dynamic_record before = *game_board().current;
            const position_record board = game_board().position;
            const int height = game_board().stack_height;
            int alpha = -30000, beta = 30000;
            for (int depth = 2; depth <= 18; depth += 4) {
                const int v = run_as_pv(alpha, beta, depth);
                EXPECT_GE(v, -30000);
                EXPECT_LE(v, 30000);
                EXPECT_EQ(game_board().current, game_board().dynamic_initial + 1);
                EXPECT_EQ(game_board().stack_height, height);
                EXPECT_EQ(game_board().current->key, before.key);
                EXPECT_EQ(memcmp(&game_board().position, &board, sizeof board), 0);
            }
        }
    }
}

}  // namespace
}  // namespace velkoro
