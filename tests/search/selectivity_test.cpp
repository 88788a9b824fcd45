// The pruning and reductions of both parameter sets, wherever a tuner puts them: mates still found, nothing pruned
// where it must not be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "board/fen_fixture.h"
#include "protocol/engine.h"
#include "search/node_support.h"
#include "search/parameters.h"
#include "search/search_support.h"
#include "support/fen_text.h"

namespace velkoro {
namespace {

using testing::mirror_fen;
using testing::mirror_move;
using testing::parse_move;
using testing_support::search_fen;

// Selects a parameter set for one test and gives the default back afterwards.
struct parameter_scope {
    explicit parameter_scope(parameter_set set) { parameters_select(set); }
    ~parameter_scope() {
        tuned_parameters = tuned_defaults;
        parameters_select(parameter_set_default);
    }
};

// A technique of the tuned set: the row that switches it on or bounds it, and which way of its range does more
// (higher: a switch, an amount, a depth up to which it acts; lower: a margin, a count, a share; lower but zero is
// off: a depth from which it acts, a divisor, a history worth a half-ply).
enum class more { higher, lower, lower_but_zero_is_off };
struct technique {
    int search_parameters::*field;
    more way;
};
constexpr technique techniques[] = {
    {&search_parameters::late_pruning, more::higher},
    {&search_parameters::late_pruning_depth, more::higher},
    {&search_parameters::late_pruning_base, more::lower},
    {&search_parameters::late_pruning_worse, more::lower},
    {&search_parameters::history_order, more::higher},
    {&search_parameters::capture_history, more::higher},
    {&search_parameters::null_depth_divisor, more::lower_but_zero_is_off},
    {&search_parameters::null_verify_depth, more::lower_but_zero_is_off},
    {&search_parameters::static_cut_depth, more::higher},
    {&search_parameters::static_cut_margin, more::lower},
    {&search_parameters::reduction_history, more::lower_but_zero_is_off},
    {&search_parameters::probcut_depth, more::lower_but_zero_is_off},
    {&search_parameters::iir_reduction, more::higher},
    {&search_parameters::singular_negative, more::higher},
    {&search_parameters::history_prune_depth, more::higher},
    {&search_parameters::history_prune_scale, more::lower},
    {&search_parameters::all_reduction_table, more::higher},
    {&search_parameters::pv_reduction_from, more::lower_but_zero_is_off},
    {&search_parameters::reduction_worse, more::higher},
    {&search_parameters::reduction_capture_hash, more::higher},
    {&search_parameters::futility_worse, more::higher},
    {&search_parameters::exchange_prune_depth, more::higher},
};

const parameter_range& range_of(int search_parameters::*field) {
    for (const parameter_range& range : parameter_ranges)
        if (range.field == field) return range;
    ADD_FAILURE() << "a technique without a row in the table";
    return parameter_ranges[0];
}

// Where in their ranges the techniques are put: each at the middle, or each as far as it goes.
enum class setting { middle, most };

// The tuned set with every technique on, at the middle of the range a tuner may use or at its end that does the
// most; the check and evasion extensions off, so that checks and evasions take the shallower routes too.
void techniques_on(setting where) {
    for (const technique& t : techniques) {
        const parameter_range& range = range_of(t.field);
        int value = (range.low + range.high + 1) / 2;
        if (where == setting::most) {
            if (t.way == more::higher) value = range.high;
            if (t.way == more::lower) value = range.low;
            if (t.way == more::lower_but_zero_is_off) value = std::max(range.low, 1);
        }
        tuned_parameters.*t.field = value;
    }
    tuned_parameters.check_extension = range_of(&search_parameters::check_extension).low;
    tuned_parameters.evasion_extension = range_of(&search_parameters::evasion_extension).low;
    parameters_select(parameter_set::tuned);
}

bool side_in_check() {
    return (game_board().position.white_to_move ? game_board().current->white_in_check
                                                : game_board().current->black_in_check) != 0;
}

int pv_search(int depth) {
    return game_board().position.white_to_move ? node_pv_white(engine_worker(), -30000, 30000, depth, side_in_check())
                                               : node_pv_black(engine_worker(), -30000, 30000, depth, side_in_check());
}
int cut_search(int beta, int depth) {
    const bool check = side_in_check();
    if (game_board().position.white_to_move)
        return check ? node_cut_check_white(engine_worker(), beta, depth)
                     : node_cut_white(engine_worker(), beta, depth);
    return check ? node_cut_check_black(engine_worker(), beta, depth) : node_cut_black(engine_worker(), beta, depth);
}
int all_search(int beta, int depth) {
    const bool check = side_in_check();
    if (game_board().position.white_to_move)
        return check ? node_total_check_white(engine_worker(), beta, depth)
                     : node_total_white(engine_worker(), beta, depth);
    return check ? node_total_check_black(engine_worker(), beta, depth)
                 : node_total_black(engine_worker(), beta, depth);
}

// Mates whose moves are quiet and late in the order, being mated, a stalemate: each pruning rule of
// the tuned set would get one of them wrong if it ignored mate bounds or the legal-move count.
struct known_case {
    const char* fen;
    int depth;
    int score;  // exact score from the side to move's view
};
constexpr known_case known[] = {
    {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 4, 29999},     // back-rank mate by a quiet rook move
    {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 6, 29997},            // mate in two, led by a quiet king move
    {"7k/8/5K2/8/8/8/8/6R1 w - - 0 1", 8, 29997},           // mate in two among many quiet moves
    {"7k/8/5K2/8/8/8/8/6R1 w - - 0 1", 12, 29997},          // deep enough for ProbCut and the reductions
    {"6k1/5ppp/8/8/8/8/1q3PPP/R5K1 w - - 0 1", 12, 29997},  // a capture on offer, a check and a mate
    {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", 4, -30000},          // mated
    {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", 4, 0},                // stalemate
};

// The design's set, and the tuned set with every technique at the middle of its range and as far as it goes.
struct searched_set {
    parameter_set set;
    setting where;
    const char* name;
};
constexpr searched_set searched_sets[] = {
    {parameter_set::design, setting::middle, "design"},
    {parameter_set::tuned, setting::middle, "tuned, techniques at the middle of their ranges"},
    {parameter_set::tuned, setting::most, "tuned, techniques at their strongest"},
};

TEST(selectivity, every_set_finds_mates_stalemates_and_lone_defences_for_both_colours) {
    for (const searched_set& s : searched_sets) {
        parameter_scope scope(s.set);
        if (s.set == parameter_set::tuned) techniques_on(s.where);
        for (const known_case& c : known)
            for (const bool mirrored : {false, true}) {
                const std::string fen = mirrored ? mirror_fen(c.fen) : c.fen;
                SCOPED_TRACE(fen + ", " + s.name + ", depth " + std::to_string(c.depth));
                search_fen(fen);
                engine_worker().eval.value_cache_clear();
                EXPECT_EQ(pv_search(c.depth), c.score);
                // The null-window nodes agree with the exact score on both sides of it.
                engine_worker().eval.value_cache_clear();
                EXPECT_GE(cut_search(c.score, c.depth), c.score);
                engine_worker().eval.value_cache_clear();
                EXPECT_LT(all_search(c.score + 1, c.depth), c.score + 1);
            }
    }
}

constexpr setting both_settings[] = {setting::middle, setting::most};
constexpr int last_move = 218;  // later in a list than any position's moves reach

// The first move of a list the late-move rule prunes at a depth, or none.
int first_pruned(int depth) {
    for (int n = 0; n <= last_move; ++n)
        if (node_detail::late_move_pruned(engine_worker(), depth, n, 0)) return n;
    return last_move + 1;
}

TEST(late_move_pruning, only_late_quiet_moves_at_low_depth_with_ordinary_bounds) {
    for (const setting where : both_settings) {
        parameter_scope scope(parameter_set::tuned);
        techniques_on(where);
        search_fen("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");  // a root: the rule reads the node's stack entry
        const int limit = PARAMETERS.late_pruning_depth;
        struct case_t {
            int depth, n, beta;
            bool pruned;
        };
        const case_t cases[] = {
            {2, last_move, 0, true},
            {2, 0, 0, false},  // the first moves are always searched
            {limit, last_move, 100, true},
            {limit + 1, last_move, 100, false},       // too deep
            {4, last_move, score_mate_zone, false},   // proving a mate
            {4, last_move, -score_mate_zone, false},  // staving one off
            {4, last_move, score_mate_zone - 1, true},
        };
        for (const bool improving : {true, false}) {
            ply_here(engine_worker())->improving = improving;
            for (const case_t& c : cases)
                EXPECT_EQ(node_detail::late_move_pruned(engine_worker(), c.depth, c.n, c.beta), c.pruned)
                    << c.depth << " " << c.n << " " << c.beta << " " << improving;
        }
        // The count grows with depth, and a node that is not improving prunes no later than one that is.
        for (int depth = 2; depth <= limit; ++depth) {
            ply_here(engine_worker())->improving = true;
            const int improving = first_pruned(depth);
            EXPECT_GE(improving, first_pruned(depth - 1)) << depth;
            ply_here(engine_worker())->improving = false;
            EXPECT_LE(first_pruned(depth), improving) << depth;
        }
        ply_here(engine_worker())->improving = true;
        EXPECT_GT(first_pruned(limit), first_pruned(1) + 1) << "deep nodes search more moves";
        parameters_select(parameter_set::design);
        EXPECT_FALSE(node_detail::late_move_pruned(engine_worker(), 2, last_move, 0))
            << "the design set has no late-move pruning";
    }
}

// History pruning takes only a late quiet move with a bad history at low depth, never with a mate bound; the
// deeper the node, the worse the history it takes.
TEST(history_pruning, only_late_moves_with_a_bad_history_and_ordinary_bounds) {
    for (const setting where : both_settings) {
        parameter_scope scope(parameter_set::tuned);
        techniques_on(where);
        search_fen("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
        engine_worker()
            .search.clear();  // what earlier searches learnt after a null move sits in the root's look-back table
        const uint32_t move = make_move(3, 12);  // the queen from d1 to e2
        const int piece = game_board().position.board[3];
        const int limit = PARAMETERS.history_prune_depth;
        int16_t& history = engine_worker().search.butterfly[0][3][12];
        constexpr int16_t worst = INT16_MIN + 1;
        auto pruned = [&](int16_t h, int depth, int n, int beta) {
            history = h;
            return node_detail::history_pruned(engine_worker(), depth, n, beta, piece, move);
        };
        EXPECT_TRUE(pruned(worst, 2, 3, 0));
        EXPECT_TRUE(pruned(worst, limit, 3, 0));
        EXPECT_FALSE(pruned(worst, limit + 1, 3, 0)) << "too deep";
        EXPECT_FALSE(pruned(worst, 2, 0, 0)) << "the first move is always searched";
        EXPECT_FALSE(pruned(worst, 2, 3, score_mate_zone)) << "proving a mate";
        EXPECT_FALSE(pruned(worst, 2, 3, -score_mate_zone)) << "staving one off";
        EXPECT_FALSE(pruned(0, 2, 3, 0)) << "a move without history is searched";
        bool deeper_asks_more = false;
        for (int depth = 2; depth <= limit; ++depth)
            for (int h = worst; h <= 0; h += 256) {
                const bool here = pruned(static_cast<int16_t>(h), depth, 3, 0);
                if (here) {
                    EXPECT_TRUE(pruned(static_cast<int16_t>(h), depth - 1, 3, 0)) << depth << " " << h;
                }
                deeper_asks_more |= !here && pruned(static_cast<int16_t>(h), 1, 3, 0);
            }
        EXPECT_TRUE(deeper_asks_more) << "some history prunes at the lowest depth and not at the limit";
        parameters_select(parameter_set::design);
        EXPECT_FALSE(pruned(worst, 2, 3, 0)) << "the design set has no history pruning";
        history = 0;
    }
}

int static_cut_here(int beta, int depth, int score) {
    return game_board().position.white_to_move ? node_detail::static_cut<White>(engine_worker(), beta, depth, score)
                                               : node_detail::static_cut<Black>(engine_worker(), beta, depth, score);
}

// The static cut-off answers with the evaluation only far enough above beta, by a margin that grows with depth,
// never with a mate bound, and never for a side without a legal move.
TEST(static_cut, only_far_above_beta_at_low_depth_with_ordinary_bounds) {
    constexpr int far = 3000;  // above any margin a ply times any depth, below the mate scores
    for (const setting where : both_settings)
        for (const bool mirrored : {false, true}) {
            parameter_scope scope(parameter_set::tuned);
            techniques_on(where);
            const std::string fen = "4k3/8/8/8/8/8/8/3QK3 w - - 0 1";
            search_fen(mirrored ? mirror_fen(fen) : fen);
            SCOPED_TRACE(mirrored ? "mirrored" : "as given");
            const int limit = PARAMETERS.static_cut_depth;
            for (const bool improving : {true, false}) {
                ply_here(engine_worker())->improving = improving;
                EXPECT_EQ(static_cut_here(0, 2, far), far);
                EXPECT_EQ(static_cut_here(0, limit, far), far);
                EXPECT_EQ(static_cut_here(0, limit + 1, far), probe_miss) << "too deep";
                EXPECT_EQ(static_cut_here(score_mate_zone, 2, score_mate_zone + far), probe_miss) << "proving a mate";
                EXPECT_EQ(static_cut_here(-score_mate_zone, 2, far), probe_miss) << "staving one off";
                EXPECT_EQ(static_cut_here(0, 2, -1), probe_miss) << "below beta";
            }
            ply_here(engine_worker())->improving = false;
            EXPECT_EQ(static_cut_here(0, 2, 1), probe_miss) << "a node not improving needs a margin";
            // The least score that cuts grows with depth.
            int previous = 0;
            for (int depth = 1; depth <= limit; ++depth) {
                int least = 0;
                while (least <= far && static_cut_here(0, depth, least) == probe_miss) ++least;
                EXPECT_GE(least, previous) << depth;
                previous = least;
            }
            EXPECT_GT(previous, 1) << "the deepest node asks for more than the shallowest";
            parameters_select(parameter_set::design);
            EXPECT_EQ(static_cut_here(0, 2, far), probe_miss) << "the design set has no static cut-off";
        }
    for (const bool mirrored : {false, true}) {
        parameter_scope scope(parameter_set::tuned);
        techniques_on(setting::middle);
        const std::string stalemate = "k7/8/1Q6/8/8/8/8/7K b - - 0 1";
        search_fen(mirrored ? mirror_fen(stalemate) : stalemate);
        EXPECT_EQ(static_cut_here(0, 2, far), score_draw) << "a stalemate is a draw, however good it looks";
    }
}

bool exchange_pruned_here(int depth, int n, int beta, uint32_t move, bool is_hash) {
    return game_board().position.white_to_move
               ? node_detail::exchange_pruned<White>(engine_worker(), depth, n, beta, move, is_hash)
               : node_detail::exchange_pruned<Black>(engine_worker(), depth, n, beta, move, is_hash);
}

// Exchange pruning takes a move after the first that loses material on its square, at low depth, with an
// ordinary bound; never the table move, a promotion or a safe move.
TEST(exchange_pruning, only_losing_moves_after_the_first_with_ordinary_bounds) {
    for (const setting where : both_settings)
        for (const bool mirrored : {false, true}) {
            parameter_scope scope(parameter_set::tuned);
            techniques_on(where);
            const std::string fen = "1r2k3/P7/8/8/2p5/8/8/3QK3 w - - 0 1";
            search_fen(mirrored ? mirror_fen(fen) : fen);
            SCOPED_TRACE(mirrored ? "mirrored" : "as given");
            auto move = [&](const char* text) { return parse_move(mirrored ? mirror_move(text).c_str() : text); };
            const uint32_t loses_the_queen = move("d1d3"), safe = move("d1d2"), promotion = move("a7a8q");
            const int limit = PARAMETERS.exchange_prune_depth;
            EXPECT_TRUE(exchange_pruned_here(2, 3, 0, loses_the_queen, false));
            EXPECT_TRUE(exchange_pruned_here(limit, 3, 0, loses_the_queen, false));
            EXPECT_FALSE(exchange_pruned_here(limit + 1, 3, 0, loses_the_queen, false)) << "too deep";
            EXPECT_FALSE(exchange_pruned_here(2, 0, 0, loses_the_queen, false)) << "the first move";
            EXPECT_FALSE(exchange_pruned_here(2, 3, 0, loses_the_queen, true)) << "the table move";
            EXPECT_FALSE(exchange_pruned_here(2, 3, score_mate_zone, loses_the_queen, false)) << "proving a mate";
            EXPECT_FALSE(exchange_pruned_here(2, 3, -score_mate_zone, loses_the_queen, false)) << "staving one off";
            EXPECT_FALSE(exchange_pruned_here(2, 3, 0, safe, false)) << "a safe move";
            EXPECT_FALSE(exchange_pruned_here(2, 3, 0, promotion, false)) << "a promotion";
            parameters_select(parameter_set::design);
            EXPECT_FALSE(exchange_pruned_here(2, 3, 0, loses_the_queen, false)) << "the design set has none";
        }
}

// The history moves a late move's reduction both ways, but never past the unreduced depth and never below one
// ply where the plain reduction stayed above it.
TEST(history_reductions, stay_between_one_ply_and_the_full_depth) {
    parameter_scope scope(parameter_set::tuned);
    tuned_parameters.reduction_history = 1000;
    parameters_select(parameter_set::tuned);
    struct case_t {
        int reduced, full, history, expected;
    };
    const case_t cases[] = {
        {6, 12, 0, 6},       {6, 12, 3500, 9},    // a good history takes back part of the reduction
        {6, 12, 40000, 12},                       // all of it, never more
        {6, 12, -2500, 4},                        // a bad one adds to it
        {6, 12, -40000, 2},                       // down to one ply
        {3, 12, -40000, 2},  {1, 12, -40000, 1},  // a reduction already below one ply goes no further
        {-3, 2, -40000, -3}, {-3, 2, 40000, 2},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(node_detail::history_reduced(c.reduced, c.full, c.history), c.expected)
            << c.reduced << " " << c.full << " " << c.history;
    parameters_select(parameter_set::design);
    EXPECT_EQ(node_detail::history_reduced(6, 12, 40000), 6) << "the design set reduces by the count alone";
}

// The reduction table grows with depth and move count, and a late move it reduces further than the count's rule
// still keeps one ply where that rule did.
TEST(late_reductions, table_grows_and_keeps_one_ply) {
    parameter_scope scope(parameter_set::tuned);
    techniques_on(setting::middle);
    for (int depth = 2; depth < 130; ++depth)
        for (int n = 1; n < 70; ++n) {
            EXPECT_GE(late_reduction(depth + 2, n), late_reduction(depth, n));
            EXPECT_GE(late_reduction(depth, n + 1), late_reduction(depth, n));
        }
    EXPECT_EQ(late_reduction(20, 1), 0) << "the first move is never reduced";
    struct case_t {
        int full, plain, depth, n, expected;
    };
    const case_t cases[] = {
        {18, 2, 20, 1, 16},  // the table gives nothing: the count's rule
        {38, 2, 40, 30, 38 - late_reduction(40, 30)},
        {6, 2, 40, 60, 2},   // the table would reach the quiescence search: one ply
        {1, 2, 40, 60, -1},  // the count's rule already went below one ply
    };
    for (const case_t& c : cases)
        EXPECT_EQ(node_detail::table_reduced(c.full, c.plain, c.depth, c.n), c.expected) << c.full << " " << c.n;
    tuned_parameters.late_reduction_divisor = 400;
    parameters_changed();
    EXPECT_LT(late_reduction(40, 30), 38 - cases[1].expected) << "a new divisor refills the table";
}

// A node that is not improving, or whose table move is a capture, reduces its late moves further, but never
// below one ply where they stayed above it.
TEST(late_reductions, further_by_the_node_keep_one_ply) {
    parameter_scope scope(parameter_set::tuned);
    tuned_parameters.reduction_worse = 2;
    tuned_parameters.reduction_capture_hash = 1;
    parameters_select(parameter_set::tuned);
    search_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    struct case_t {
        int reduced;
        bool improving, hash_capture;
        int expected;
    };
    const case_t cases[] = {
        {10, true, false, 10}, {10, false, false, 8}, {10, true, true, 9},
        {10, false, true, 7},  {3, false, true, 2},  // down to one ply, no further
        {1, false, true, 1},                         // already below one ply: left as it was
    };
    for (const case_t& c : cases) {
        ply_here(engine_worker())->improving = c.improving;
        EXPECT_EQ(node_detail::reduced_further(engine_worker(), c.reduced, c.hash_capture), c.expected)
            << c.reduced << " " << c.improving << " " << c.hash_capture;
    }
    parameters_select(parameter_set::design);
    ply_here(engine_worker())->improving = false;
    EXPECT_EQ(node_detail::reduced_further(engine_worker(), 10, true), 10)
        << "the design set reduces by the count alone";
}

// The reply to a null move may reach the quiescence search, never a depth below it.
TEST(null_move, reply_depth_of_the_tuned_set_grows_shallower_with_depth_only) {
    for (const setting where : both_settings) {
        parameter_scope scope(parameter_set::tuned);
        techniques_on(where);
        search_fen("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
        const int32_t beta = game_board().current->valuation_score;
        int previous = null_depth(engine_worker(), 8, beta);
        for (int depth = 9; depth < 80; ++depth) {
            const int d = null_depth(engine_worker(), depth, beta);
            EXPECT_LE(d, depth - PARAMETERS.null_reduction);
            EXPECT_GE(d, previous) << "deeper nodes never get a shallower reply";
            previous = d;
        }
    }
}

}  // namespace
}  // namespace velkoro
