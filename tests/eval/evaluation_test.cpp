// The evaluation entry point: whole-position values, the cache, the lazy exit, scaling, draw rules, gains.
#include "eval/evaluation.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "board/fen_fixture.h"
#include "eval/material.h"
#include "eval/network_state.h"
#include "protocol/engine.h"
#include "tests/eval/evaluation_fixture.h"

namespace velkoro {
namespace {

using testing::evaluate_fen;
using testing::full_evaluation;
using testing::put_fen;

constexpr const char* start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
constexpr const char* e4_fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -";
constexpr const char* rook_fen = "7k/8/8/8/8/8/8/K5R1 w - -";

int square_of(const char* name) { return make_square(name[0] - 'a', name[1] - '1'); }

TEST(Valuation, WholePositionValues) {
    constexpr int no_positional = -99999;
    struct {
        const char* fen;
        int score;
        int positional;
    } const cases[] = {
        {start_fen, 0, 0},
        {e4_fen, -34, 34},
        {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -", -288, -24},
        {"8/8/8/4k3/8/8/8/1B2K1N1 w - -", 511, -169},  // the lone king is far from a light corner
        {"4k3/Bpp5/1p6/8/8/8/8/4K3 w - -", -28, -20},  // the a7 bishop is shut in by b6 and c7
        {rook_fen, 613, 22},
        // Kings and pawns only: handed to the king-and-pawn evaluation, which leaves positional_score alone.
        {"8/5k2/8/P7/8/8/5p2/1K6 w - -", -600, no_positional},
        {"8/8/8/8/4k3/8/4P3/4K3 w - -", 0, no_positional},
        {"8/8/8/8/8/2k5/4P3/4K3 w - -", 272, no_positional},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(evaluate_fen(c.fen), c.score);
        if (c.positional == no_positional) continue;
        EXPECT_EQ(game_board().current->positional_score, c.positional);
        EXPECT_EQ(game_board().current->lazy_count, 0);
    }
    put_fen("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -");
    EXPECT_EQ(material_phase(game_board().current->material), 31);
}

TEST(Valuation, SetUpLeavesTheAttackMapsAndNoEvaluation) {
    // The set-up of a position runs on the first record, which has no record before it.
    testing::ensure_eval_tables();
    engine_worker().eval.value_cache_clear();
    testing::load_fen(std::string(e4_fen) + " 0 1");
    EXPECT_NE(game_board().current->white_attack, 0u);
    EXPECT_EQ(engine_worker().eval.value_zobrist[game_board().current->key & (value_zobrist_size - 1)], 0u);
    EXPECT_EQ(full_evaluation(), -34);
    EXPECT_EQ(game_board().current->positional_score, 34);
}

TEST(Valuation, CacheHitReturnsTheStoredScoreAndFillsTheAttackMaps) {
    const int score = evaluate_fen(e4_fen);
    uint64_t& slot = engine_worker().eval.value_zobrist[game_board().current->key & (value_zobrist_size - 1)];
    EXPECT_EQ(slot, (game_board().current->key & ~uint64_t{0xFFFF}) | (static_cast<uint64_t>(score) & 0xFFFF));

    // A planted score proves that the second call reads the cache instead of evaluating.
    slot = (slot & ~uint64_t{0xFFFF}) | 1234;
    game_board().current->white_attack = game_board().current->black_attack = 0;
    EXPECT_EQ(full_evaluation(), 1234);
    EXPECT_EQ(game_board().current->positional_score, -1234);  // Black to move; material is level
    EXPECT_NE(game_board().current->white_attack, 0u);
    EXPECT_NE(game_board().current->black_attack, 0u);
}

TEST(Valuation, LazyExitAndItsGrowingMargin) {
    // Each case starts from an empty cache, which would otherwise answer first.
    auto put_fresh = [](const char* fen) {
        put_fen(fen);
        engine_worker().eval.value_cache_clear();
    };
    // Black to move; the estimate from a zero parent and no move is the material balance, 0, while the
    // full value is -34. The window (-20, -10) of the side that moved lies 10 below the estimate.
    put_fresh(e4_fen);
    valuation(game_board(), engine_worker().eval, -20, -10, 0);
    EXPECT_EQ(game_board().current->valuation_score, 0);
    EXPECT_EQ(game_board().current->lazy_count, 1);
    EXPECT_EQ(game_board().current->positional_score, 0);
    EXPECT_NE(game_board().current->black_attack, 0u);
    EXPECT_NE(
        engine_worker().eval.value_zobrist[game_board().current->key & (value_zobrist_size - 1)] & ~uint64_t{0xFFFF},
        game_board().current->key & ~uint64_t{0xFFFF});  // a lazy score is not cached

    // After one lazy parent the margin is 16, the estimate falls inside it, and the evaluation is full.
    put_fresh(e4_fen);
    (game_board().current - 1)->lazy_count = 1;
    valuation(game_board(), engine_worker().eval, -20, -10, 0);
    EXPECT_EQ(game_board().current->valuation_score, -34);
    EXPECT_EQ(game_board().current->lazy_count, 0);

    // The estimate adds the blended piece-square change of the move to the parent's positional score.
    put_fresh(e4_fen);
    (game_board().current - 1)->positional_score = 7;
    (game_board().current - 1)->lazy_count = 2;
    const uint16_t e2e4 = make_move(square_of("e2"), square_of("e4"));
    valuation(game_board(), engine_worker().eval, 500, 600, e2e4);
    const int change = blend(static_value[white_pawn][square_of("e4")] - static_value[white_pawn][square_of("e2")], 32);
    EXPECT_EQ(game_board().current->positional_score, 7 + change);
    EXPECT_EQ(game_board().current->valuation_score, -(7 + change));
    EXPECT_EQ(game_board().current->lazy_count, 3);

    // The widest window never exits lazily, whatever the parent says.
    put_fresh(e4_fen);
    (game_board().current - 1)->positional_score = 30000;
    (game_board().current - 1)->lazy_count = 200;
    EXPECT_EQ(full_evaluation(), -34);
}

TEST(Valuation, FiftyMoveScaling) {
    struct {
        int reversible;
        int score;
    } const cases[] = {{50, 613}, {52, 613 * 62 / 64}, {100, 613 * 14 / 64}, {114, 0}, {120, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reversible);
        EXPECT_EQ(evaluate_fen(std::string(rook_fen) + " " + std::to_string(c.reversible)), c.score);
    }
}

// The cache holds a position's score apart from its fifty-move counter, which scales it on the way out: a position
// evaluated at one counter and then at another scores as it does afresh at the second, in the evaluation of terms
// and in the network's, for both colours.
TEST(Valuation, TheCacheAnswersForThePositionsOwnCounter) {
    const struct { int first, second; } counters[] = {{0, 90}, {90, 0}, {60, 100}, {120, 52}};
    for (const bool network : {false, true})
        for (const std::string& fen : {std::string(rook_fen), testing::mirror_fen(rook_fen)})
            for (const auto& c : counters) {
                SCOPED_TRACE(fen + (network ? " network " : " terms ") + std::to_string(c.first) + " then " +
                             std::to_string(c.second));
                network_active = network;
                const auto score_at = [&](int counter, bool cache_cleared) {
                    put_fen(fen + " " + std::to_string(counter));
                    if (network) network_refresh(game_board());
                    if (cache_cleared) engine_worker().eval.value_cache_clear();
                    return std::pair{full_evaluation(), game_board().current->positional_score};
                };
                const auto fresh = score_at(c.second, true);
                score_at(c.first, true);
                EXPECT_EQ(score_at(c.second, false), fresh);
                network_active = false;
            }
}

TEST(Valuation, LoneMinorPieceDraws) {
    struct {
        const char* fen;
        bool drawn;
    } const cases[] = {
        {"6k1/8/8/8/8/7P/7P/4KB2 w - -", true},     // light bishop, h-pawns, king next to h8
        {"6k1/6p1/7p/7P/8/8/8/4KB2 w - -", false},  // h5 against g7 and h6 is the exception
        {"k7/8/8/P7/8/8/8/2B1K3 w - -", true},      // dark bishop, a-pawn, king on a8
        {"k7/8/8/P7/8/8/8/3BK3 w - -", false},      // the right bishop
        {"1k6/P7/8/8/8/8/8/4K1N1 w - -", true},     // knight and a7 against the king next to a8
        {"4k3/8/8/8/8/8/8/4KN2 w - -", true},       // no pawn at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const int score = evaluate_fen(c.fen);
        if (c.drawn) {
            EXPECT_EQ(score, 0);
        } else {
            EXPECT_GT(score, 0);
        }
        EXPECT_EQ(evaluate_fen(testing::mirror_fen(c.fen)), score);
    }
}

TEST(Valuation, OutOfTableMaterialIsCountedAndLeftWhenBackInRange) {
    // Two White queens: counted directly, flags only say who has pieces.
    evaluate_fen("4k3/8/8/8/8/8/8/QQ2K3 w - -");
    EXPECT_NE(game_board().current->material & material_outside_table, 0u);
    EXPECT_EQ(game_board().current->material_flags, flag_white_pieces);
    EXPECT_GT(game_board().current->valuation_score, 1800);

    // Nine Black pawns would index past the end of the table; they are counted instead.
    evaluate_fen("4k3/pppppppp/p7/8/8/8/PPPPPPPP/4K3 w - -");
    EXPECT_EQ(game_board().current->material_flags, 0);

    // A stale mark on a position the table covers is cleared and the entry used.
    put_fen(rook_fen);
    game_board().current->material |= material_outside_table;
    EXPECT_EQ(full_evaluation(), 613);
    EXPECT_EQ(game_board().current->material & material_outside_table, 0u);
}

TEST(Valuation, GainUpdateTracksTheLargestGainAndDecays) {
    const uint16_t e2e4 = make_move(square_of("e2"), square_of("e4"));
    engine_worker().eval.gains.clear();
    engine_worker().eval.value_cache_clear();  // a score cached (or planted) for the position would answer
    int16_t& gain = engine_worker().eval.gains.slot(white_pawn, e2e4);
    auto evaluate_after = [&](int parent_positional, int parent_lazy, int captured) {
        put_fen(e4_fen);
        (game_board().current - 1)->positional_score = parent_positional;
        (game_board().current - 1)->lazy_count = static_cast<uint8_t>(parent_lazy);
        game_board().current->captured = static_cast<uint8_t>(captured);
        valuation(game_board(), engine_worker().eval, valuation_lowest, valuation_highest, e2e4);
    };
    evaluate_after(0, 0, 0);  // White moved: gain = 34 - 0
    EXPECT_EQ(gain, 34);
    evaluate_after(40, 0, 0);  // a smaller gain lowers the entry by one
    EXPECT_EQ(gain, 33);
    evaluate_after(1, 0, 0);  // an equal gain leaves it
    EXPECT_EQ(gain, 33);
    evaluate_after(-100, 1, 0);  // the parent was lazy
    EXPECT_EQ(gain, 33);
    evaluate_after(-100, 0, black_knight);  // a capture
    EXPECT_EQ(gain, 33);
    valuation(game_board(), engine_worker().eval, valuation_lowest, valuation_highest, 0);  // no move
    EXPECT_EQ(gain, 33);
}

TEST(Valuation, NewGameClearsCacheAndGains) {
    evaluate_fen(e4_fen);
    engine_worker().eval.gains.slot(white_knight, make_move(6, 21)) = 50;
    engine_worker().eval.value_cache_clear();
    engine_worker().eval.gains.clear();
    EXPECT_EQ(engine_worker().eval.value_zobrist[game_board().current->key & (value_zobrist_size - 1)], 0u);
    EXPECT_EQ(engine_worker().eval.gains.slot(white_knight, make_move(6, 21)), 0);
}

}  // namespace
}  // namespace velkoro
