// Every reader of the attack maps sees what the producer makes of the board: the evaluation's exits, the
// legality test and the king test, on positions of random games and their mirror images.
#include <gtest/gtest.h>

#include <string>

#include "board/attacks.h"
#include "board/make.h"
#include "eval/evaluation.h"
#include "eval/network_state.h"
#include "movegen/generators.h"
#include "movegen/legal.h"
#include "protocol/engine.h"
#include "protocol/fen.h"
#include "support/attack_reference.h"
#include "tests/eval/evaluation_fixture.h"
#include "tests/eval/network_fixture.h"

namespace velkoro {
namespace {

using testing::attack_view;
using testing::recorded_view;
using testing::reference_view;
using testing::same_view;

// The evaluation's exits, each followed by the producer run afresh on the same board: full window from a
// clear cache, the cache's answer, a lazy exit far outside the window, and the network.
::testing::AssertionResult evaluation_exits_agree() {
    const attack_view expected = reference_view();
    engine_worker().eval.value_cache_clear();
    valuation(game_board(), engine_worker().eval, valuation_lowest, valuation_highest, 0);
    if (auto r = same_view(expected, recorded_view(*game_board().current)); !r) return r << " (full evaluation)";
    valuation(game_board(), engine_worker().eval, valuation_lowest, valuation_highest, 0);
    if (auto r = same_view(expected, recorded_view(*game_board().current)); !r) return r << " (cached evaluation)";
    engine_worker().eval.value_cache_clear();
    valuation(game_board(), engine_worker().eval, 29000, 29001, 0);
    if (auto r = same_view(expected, recorded_view(*game_board().current)); !r) return r << " (lazy exit)";
    network_active = true;
    network_refresh(game_board());
    engine_worker().eval.value_cache_clear();
    valuation(game_board(), engine_worker().eval, valuation_lowest, valuation_highest, 0);
    network_active = false;
    if (auto r = same_view(expected, recorded_view(*game_board().current)); !r) return r << " (network)";
    return ::testing::AssertionSuccess();
}

// Each pseudo-legal move of Us: both legality tests and the board's king test agree with the board walk, and the
// records the make leaves are the board walk's.
template <Color Us>
::testing::AssertionResult legality_agrees() {
    move_entry list[move_list_any_size];
    if (checks_taken<Us>(*game_board().current))
        evasion_moves<Us>(game_board(), list, ~bitboard{0});
    else
        ordinary_moves<Us>(
            game_board(), engine_worker().moves,
            capture_moves<Us>(game_board(), list, game_board().position.bitboard[colour_traits<Us>::enemy]));
    for (const move_entry* p = list; *p; ++p) {
        const auto move = static_cast<uint16_t>(*p & move_code_mask);
        do_move<Us>(game_board(), move);
        const attack_view after = reference_view();
        const bool safe = after.checkers[colour_traits<Us>::them] == 0;
        const bool king_safe = !king_attacked<Us>(game_board().position);
        cancel_move<Us>(game_board(), move);
        const uint64_t counted = game_board().move_white_number + game_board().move_black_number;
        if (king_safe != safe) return ::testing::AssertionFailure() << "king test on move " << move;
        if (legal<Us>(game_board(), move) != safe) return ::testing::AssertionFailure() << "legal on move " << move;
        if (make_legal<Us>(game_board(), move) != safe)
            return ::testing::AssertionFailure() << "make_legal on move " << move;
        if (game_board().move_white_number + game_board().move_black_number != counted)
            return ::testing::AssertionFailure() << "a legality test counted a node";
        if (safe) {
            auto r = same_view(after, recorded_view(*game_board().current));
            cancel_move<Us>(game_board(), move);
            if (!r) return r << " after move " << move;
        }
    }
    return ::testing::AssertionSuccess();
}

// Positions of random legal games from varied starts, written out as FEN.
std::vector<std::string> random_game_positions() {
    std::mt19937 rng(18);
    std::vector<std::string> fens;
    char text[128];
    for (const char* start : testing::game_starts)
        for (int game = 0; game < 3; ++game) {
            law_fen(game_board(), start);
            for (int ply = 0; ply < 60 && game_board().current - game_board().dynamic_initial < 200; ++ply) {
                uint16_t moves[move_list_any_size];
                const bool white = game_board().position.white_to_move;
                const int count =
                    white ? legal_move_list<White>(game_board(), moves) : legal_move_list<Black>(game_board(), moves);
                if (count == 0) break;
                const uint16_t move = moves[rng() % static_cast<unsigned>(count)];
                white ? make_legal<White>(game_board(), move) : make_legal<Black>(game_board(), move);
                fens.emplace_back(fen_text(game_board(), text));
            }
        }
    return fens;
}

TEST(AttackViews, EveryReaderSeesTheProducersMaps) {
    testing::ensure_eval_tables();
    ASSERT_TRUE(testing::use_embedded_network());
    const std::vector<std::string> fens = random_game_positions();
    ASSERT_GT(fens.size(), 800u);
    for (const std::string& original : fens)
        for (const std::string& fen : {original, testing::mirror_fen(original)}) {
            SCOPED_TRACE(fen);
            testing::put_fen(fen);
            ASSERT_TRUE(evaluation_exits_agree());
            ASSERT_TRUE(game_board().position.white_to_move ? legality_agrees<White>() : legality_agrees<Black>());
        }
}

}  // namespace
}  // namespace velkoro
