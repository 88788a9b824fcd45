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
    value_zobrist_clear();
    valuation(valuation_lowest, valuation_highest, 0);
    if (auto r = same_view(expected, recorded_view(*DYNAMIC)); !r) return r << " (full evaluation)";
    valuation(valuation_lowest, valuation_highest, 0);
    if (auto r = same_view(expected, recorded_view(*DYNAMIC)); !r) return r << " (cached evaluation)";
    value_zobrist_clear();
    valuation(29000, 29001, 0);
    if (auto r = same_view(expected, recorded_view(*DYNAMIC)); !r) return r << " (lazy exit)";
    network_active = true;
    network_refresh();
    value_zobrist_clear();
    valuation(valuation_lowest, valuation_highest, 0);
    network_active = false;
    if (auto r = same_view(expected, recorded_view(*DYNAMIC)); !r) return r << " (network)";
    return ::testing::AssertionSuccess();
}

// Each pseudo-legal move of Us: both legality tests and the board's king test agree with the board walk, and the
// records the make leaves are the board walk's.
template <Color Us>
::testing::AssertionResult legality_agrees() {
    move_entry list[move_list_any_size];
    if (checks_taken<Us>(*DYNAMIC))
        evasion_moves<Us>(list, ~bitboard{0});
    else
        ordinary_moves<Us>(capture_moves<Us>(list, POSITION.bitboard[colour_traits<Us>::enemy]));
    for (const move_entry* p = list; *p; ++p) {
        const auto move = static_cast<uint16_t>(*p & move_code_mask);
        do_move<Us>(move);
        const attack_view after = reference_view();
        const bool safe = after.checkers[colour_traits<Us>::them] == 0;
        const bool king_safe = !king_attacked<Us>();
        cancel_move<Us>(move);
        const uint64_t counted = BOARD.move_white_number + BOARD.move_black_number;
        if (king_safe != safe) return ::testing::AssertionFailure() << "king test on move " << move;
        if (legal<Us>(move) != safe) return ::testing::AssertionFailure() << "legal on move " << move;
        if (make_legal<Us>(move) != safe) return ::testing::AssertionFailure() << "make_legal on move " << move;
        if (BOARD.move_white_number + BOARD.move_black_number != counted)
            return ::testing::AssertionFailure() << "a legality test counted a node";
        if (safe) {
            auto r = same_view(after, recorded_view(*DYNAMIC));
            cancel_move<Us>(move);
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
            law_fen(start);
            for (int ply = 0; ply < 60 && DYNAMIC - BOARD.dynamic_initial < 200; ++ply) {
                uint16_t moves[move_list_any_size];
                const bool white = POSITION.white_to_move;
                const int count = white ? legal_move_list<White>(moves) : legal_move_list<Black>(moves);
                if (count == 0) break;
                const uint16_t move = moves[rng() % static_cast<unsigned>(count)];
                white ? make_legal<White>(move) : make_legal<Black>(move);
                fens.emplace_back(fen_text(text));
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
            ASSERT_TRUE(POSITION.white_to_move ? legality_agrees<White>() : legality_agrees<Black>());
        }
}

}  // namespace
}  // namespace velkoro
