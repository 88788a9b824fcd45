// The modern search on small positions: the root entry with several lines, the reply histories it learns, what
// improving compares, and the rules a parameter switches (the score of the line's draws, the bounds that tighten
// the evaluation, the reductions' history divisor, the check extension, delta pruning).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "protocol/engine.h"
#include "protocol/limits.h"
#include "protocol/options.h"
#include "protocol/position_command.h"
#include "protocol/report.h"
#include "search/control.h"
#include "search/modern_node.h"
#include "search/modern_parameters.h"
#include "search/modern_state.h"
#include "search/parameters.h"
#include "search/request.h"
#include "search/root.h"
#include "search/search_support.h"
#include "search/transposition.h"
#include "support/fen_text.h"

namespace {

using namespace velkoro;
using velkoro::testing::mirror_fen;

// The modern search of a position command with a go line and a number of lines, quietly, from a new game's
// state (what earlier tests taught the histories would change the tree); the default search and one line
// afterwards.
root_state modern_search(const std::string& command, const char* go_line, int lines = 1) {
    parameters_select(parameter_set::modern);
    testing_support::start_search_tables();
    MULTI_PV = lines;
    forget_thread_learning(engine_worker());
    positional_initialization(command.c_str());
    search_initialization(go_line);
    report_silent = true;
    search_run(engine_worker());
    report_silent = false;
    parameters_select(parameter_set_default);
    MULTI_PV = 1;
    return engine_worker().root;
}

// One null-window node of the modern search on its own, at the root of a position with nothing learnt: its value
// and the moves it made. `before` may fill the table first.
struct node_outcome {
    int value;
    uint64_t nodes;
};
template <typename Before>
node_outcome modern_node(const std::string& fen, int beta, int depth, Before before) {
    testing_support::search_fen(fen);
    search_worker& w = engine_worker();
    w.modern.clear();
    w.modern.depth = depth;
    w.modern.null_verify_ply = 0;
    w.polls.countdown = 1 << 30;  // no poll: no limits to read
    before(w);
    const uint64_t start = node_count(w);
    const int v = w.board.position.white_to_move
                      ? modern::search<White, modern::node_type::non_pv>(w, beta - 1, beta, depth, false)
                      : modern::search<Black, modern::node_type::non_pv>(w, beta - 1, beta, depth, false);
    return {v, node_count(w) - start};
}

// Improving compares with the evaluation two plies back, four when that node was in check (no evaluation); a
// line too short for either, as at the root and its replies, does not count as getting worse.
TEST(ModernSearch, ImprovingReadsTwoOrFourPliesBackAndNothingBeforeTheRoot) {
    modern::thread_state& t = engine_worker().modern;
    t.stack_clear();
    for (int ply = 0; ply < 2; ++ply) {
        t.at(ply)->static_eval = -300;
        EXPECT_TRUE(modern::improving_at(t.at(ply))) << ply;
    }
    struct improving_case {
        int four_back, two_back, here;
        bool improving;
    };
    const improving_case cases[] = {
        {0, 20, 30, true},         {0, 20, 20, false},       {0, 20, 10, false},
        {40, no_score, 30, false}, {10, no_score, 30, true}, {no_score, no_score, -50, true},
    };
    for (const improving_case& c : cases) {
        t.stack_clear();
        modern::frame* const f = t.at(4);
        f[-4].static_eval = c.four_back, f[-2].static_eval = c.two_back, f->static_eval = c.here;
        EXPECT_EQ(modern::improving_at(f), c.improving) << c.four_back << " " << c.two_back << " " << c.here;
    }
    t.stack_clear();
}

// The reply histories of a null move and of the plies before the root are one empty table, read at every such
// ply: what a node learns goes only to the tables of real moves.
TEST(ModernSearch, TheEmptyReplyTableStaysEmpty) {
    const modern_parameters saved = MODERN;
    MODERN.continuation_order = 1;
    const char* const fens[] = {
        "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    };
    for (const char* fen : fens) {
        modern_search(std::string("fen ") + fen, "go depth 10");
        const modern::reply_table& empty = engine_worker().modern.continuation[0][0];
        EXPECT_TRUE(std::all_of(&empty[0][0], &empty[0][0] + 16 * 64, [](int16_t v) { return v == 0; })) << fen;
    }
    MODERN = saved;
}

// The line's draws, a repetition (a perpetual check, Qe8+ Kh7 Qh5+ Kg8, saves a queen against a queen and two
// rooks) and the fifty-move rule, score 0, or with draw_jitter 1 either way; a mate with the hundredth
// half-move stays the mate.
TEST(ModernSearch, TheLineDrawsScoreTheDrawValueAndMatesStayForBothColours) {
    struct draw_case {
        const char* fen;
        int mate_in;  // moves; 0: drawn
    };
    const draw_case cases[] = {
        {"6k1/6p1/8/8/4Q3/8/rrq5/6K1 w - - 0 1", 0},
        {"k7/8/2K5/8/8/8/8/7R w - - 99 80", 0},  // no mate at once: the counter draws
        {"k7/8/1K6/8/8/8/8/7R w - - 99 80", 1},  // Rh8 mates with the hundredth half-move
    };
    for (const int jitter : {0, 1})
        for (const draw_case& c : cases)
            for (const std::string& fen : {std::string(c.fen), mirror_fen(c.fen)}) {
                MODERN.draw_jitter = jitter;
                const root_state r = modern_search("fen " + fen, "go depth 10");
                MODERN.draw_jitter = modern_defaults.draw_jitter;
                if (c.mate_in != 0)
                    EXPECT_EQ(r.root_value, score_mate - (2 * c.mate_in - 1)) << fen << " jitter " << jitter;
                else
                    EXPECT_EQ(std::abs(r.root_value - score_draw), jitter) << fen;
            }
}

// A table bound tightens the static evaluation, here seen through reverse futility at one ply (a node that
// answers with its evaluation makes no move): a lower bound above it lets the node cut, an upper bound below
// it keeps the node searching. With bound_eval_draws 0 a bound at the draw score does neither.
TEST(ModernSearch, TableBoundsTightenTheEvaluationButDrawsOnlyByChoiceForBothColours) {
    struct bound_case {
        const char* fen;
        bool lower;
        int bound;
        bool cuts, cuts_without_draws;  // answered without a move, with bound_eval_draws 1 and 0
    };
    const bound_case cases[] = {
        {"r3k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1", true, 0, true, false},  // a rook down
        {"r3k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1", true, 10, true, true},
        {"r3k3/pppp4/8/8/8/8/PPPP4/4K3 b - - 0 1", false, 0, false, true},  // a rook up
        {"r3k3/pppp4/8/8/8/8/PPPP4/4K3 b - - 0 1", false, -10, false, false},
    };
    for (const bound_case& c : cases)
        for (const std::string& fen : {std::string(c.fen), mirror_fen(c.fen)})
            for (const int draws : {1, 0}) {
                MODERN.bound_eval_draws = draws;
                testing_support::search_fen(fen);
                const int eval = game_board().current->valuation_score;
                ASSERT_GT(std::abs(eval), 100) << fen;
                const node_outcome o = modern_node(fen, eval / 2, 1, [&](search_worker& w) {
                    const uint64_t key = w.board.current->key;
                    if (c.lower)
                        store_lower_fine(w.table, 0, key, 0, c.bound);
                    else
                        store_upper_fine(w.table, 0, key, c.bound);
                });
                MODERN.bound_eval_draws = modern_defaults.bound_eval_draws;
                EXPECT_EQ(o.nodes == 0, draws ? c.cuts : c.cuts_without_draws) << fen << " draws " << draws;
            }
}

// The reductions read the history by one divisor without the reply histories and by another with them: a
// change of the one in use changes the search, of the other nothing.
TEST(ModernSearch, ReductionsReadTheHistoryDivisorOfTheOrderInUse) {
    struct divisor_case {
        int continuation_order;
        int modern_parameters::*divisor;
        bool read;
    };
    const divisor_case cases[] = {
        {0, &modern_parameters::lmr_history, true},
        {0, &modern_parameters::lmr_history_continuation, false},
        {1, &modern_parameters::lmr_history, false},
        {1, &modern_parameters::lmr_history_continuation, true},
    };
    const std::string command = "fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    const auto nodes = [&](int order, int modern_parameters::*divisor, int value) {
        MODERN.continuation_order = order;
        MODERN.*divisor = value;
        modern_search(command, "go depth 9");
        MODERN = modern_defaults;
        return node_count(engine_worker());
    };
    for (const divisor_case& c : cases) {
        const uint64_t before = nodes(c.continuation_order, c.divisor, 8192);
        EXPECT_EQ(nodes(c.continuation_order, c.divisor, 28000) != before, c.read) << c.continuation_order;
    }
}

// A mate in two after a check, searched two plies deep: only the check's extension reaches the quiet mate (none
// without it). With check_extension_see the queen given up for the smothered mate (Qg8+ Rxg8 Nf7#) is no longer
// extended; the queen check that loses nothing (Qf8+ Kh7 Qg7#) still is.
TEST(ModernSearch, ALosingCheckIsExtendedOnlyByChoiceForBothColours) {
    struct check_case {
        const char* fen;
        bool mates_extending_only_even_checks;
    };
    const check_case cases[] = {
        {"5r1k/6pp/7N/8/8/1Q6/8/6K1 w - - 0 1", false},
        {"7k/8/5K2/2Q5/7p/8/8/8 w - - 0 1", true},
    };
    enum class rule { every_check, even_checks, none };
    for (const check_case& c : cases)
        for (const std::string& fen : {std::string(c.fen), mirror_fen(c.fen)})
            for (const rule extended : {rule::every_check, rule::even_checks, rule::none}) {
                MODERN.check_extension_see = extended == rule::even_checks;
                MODERN.check_extension = extended != rule::none;
                const root_state r = modern_search("fen " + fen, "go depth 2");
                MODERN = modern_defaults;
                const bool mates = extended == rule::every_check ||
                                   (extended == rule::even_checks && c.mates_extending_only_even_checks);
                EXPECT_EQ(r.root_value == score_mate - 3, mates) << fen << " rule " << static_cast<int>(extended);
            }
}

// Delta pruning in the quiescence search, a queen and a rook down: a pawn taken does not bring the score near
// alpha. With delta_checks the captures that check are searched all the same (here Qxh7 mates); one that does
// not check stays pruned.
TEST(ModernSearch, DeltaPruningSparesChecksOnlyByChoiceForBothColours) {
    struct delta_case {
        const char* fen;
        bool mate_by_check;
    };
    const delta_case cases[] = {
        {"5rk1/5ppp/8/7Q/1q6/q2B4/8/7K w - - 0 1", true},
        {"8/7k/8/8/1q6/q7/p7/Q6K w - - 0 1", false},
    };
    for (const delta_case& c : cases)
        for (const std::string& fen : {std::string(c.fen), mirror_fen(c.fen)})
            for (const int checks : {0, 1}) {
                MODERN.delta_margin = 200;
                MODERN.delta_checks = checks;
                testing_support::search_fen(fen);
                const int stand = game_board().current->valuation_score;
                ASSERT_LT(stand, -700) << fen;
                const node_outcome o = modern_node(fen, stand + 500, 0, [](search_worker&) {});
                MODERN = modern_defaults;
                const bool searched = checks && c.mate_by_check;
                EXPECT_EQ(o.nodes != 0, searched) << fen << " checks " << checks;
                if (searched) {
                    EXPECT_EQ(o.value, score_mate - 1) << fen;
                }
            }
}

// With several lines the root searches the moves left after each line found: what the later lines find is no
// bound of the root. A free queen keeps the first line's move the same at every depth, so each entry of the
// root, stale or fresh, holds that move, no upper bound falls to the later lines' scores a queen lower, and the
// deepest lower bound is the first line's.
TEST(ModernSearch, LaterLinesLeaveTheRootEntryToTheFirstForBothColours) {
    const std::string fen = "r1b1kbnr/pppp1ppp/2n5/4p1q1/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1";  // Nxg5
    for (const std::string& f : {fen, mirror_fen(fen)}) {
        SCOPED_TRACE(f);
        const root_state r = modern_search("fen " + f, "go depth 8", 3);
        const root_line& best = r.root_lines[0];
        ASSERT_EQ(move_to(best.move), f == fen ? 38 : 30);  // takes the queen on g5 (g4 mirrored)
        ASSERT_GT(best.value, r.root_lines[1].value + 500);
        const uint64_t key = game_board().current->key;
        const table_slot* bucket = zobrist_bucket_of(engine_worker().table, key);
        int deepest = 0;
        bool deepest_holds_best = false;  // a stale fail-high of the same depth may sit beside it
        for (int i = 0; i < zobrist_bucket; ++i) {
            const zobrist_entry e = entry_read(bucket[i]);
            if (e.lock != static_cast<uint32_t>(key >> 32)) continue;
            if (e.move) {
                EXPECT_EQ(e.move, static_cast<uint16_t>(best.move));
            }
            if (e.depth_upper) {
                EXPECT_GT(e.value_upper, best.value - 500);
            }
            if (e.depth_lower > deepest) deepest = e.depth_lower, deepest_holds_best = false;
            if (e.depth_lower == deepest && e.value_lower == best.value) deepest_holds_best = true;
        }
        EXPECT_EQ(deepest, 16);
        EXPECT_TRUE(deepest_holds_best);
    }
}

// A playing level's node table was fitted on the tuned set, so a level plays that search whatever the Search
// option says; at full strength the modern search plays.
TEST(ModernSearch, APlayingLevelPlaysTheTunedSet) {
    for (const int32_t elo : {0, 1350, 2850}) {
        parameters_select(parameter_set::modern);
        testing_support::start_search_tables();
        forget_thread_learning(engine_worker());
        positional_initialization("fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8");
        search_request request;
        request.depth = 6;
        request.elo = elo;
        request.seed = 7;
        report_silent = true;
        const search_outcome outcome = search(engine_worker(), request);
        report_silent = false;
        EXPECT_NE(outcome.move, 0u) << elo;
        EXPECT_EQ(engine_worker().modern.root_count > 0, elo == 0) << elo;
    }
    parameters_select(parameter_set_default);
}

}  // namespace
