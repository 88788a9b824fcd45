// Shared node procedures: the null move, the undo test, history and killer updates, the quiet-move rule.
#include "search/conventions.h"

#include <gtest/gtest.h>

#include "board/make.h"
#include "movegen/movegen_support.h"
#include "protocol/engine.h"
#include "search/state.h"
#include "search_support.h"

namespace velkoro {
namespace {

using testing_support::code;
using testing_support::search_fen;
using testing_support::search_root;

// Checks the node helpers against the one shared engine worker and its global board. Each test
// loads a position through the search support or sets a table entry, calls a helper, then reads
// the board record, stack, history or killers back. Since that state outlives a case, every case
// sets up what it depends on first, and a null move is taken back before the next check. The key
// helper also replaces the board, so its result has to be kept before the position under test is
// loaded.
uint64_t key_of_fen(const std::string& fen) {
    search_fen(fen);
    return game_board().current->key;
}

TEST(null_move, passes_the_turn_and_comes_back_unchanged) {
    struct case_t {
        const char* fen;
        const char* passed;  // the same placement with the other side to move and no en passant
    };
    // In the first case the pawn on d4 could really take on e3, so the pass must drop the en
    // passant right from the key too. The second keeps all castling rights and starts from a
    // nonzero reversible count.
    const case_t cases[] = {
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3",
         "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 7 20", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 7 20"},
    };
    for (const case_t& c : cases) {
        // Must come before the load of c.fen: both use the same board, and the other order would
        // leave the passed position on it.
        const uint64_t passed_key = key_of_fen(c.passed);
        search_fen(c.fen);
        const dynamic_record before = *game_board().current;
        const int height = game_board().stack_height, side = game_board().position.white_to_move;
        const uint64_t nulls = engine_worker().move_null_number;
        make_null(engine_worker());
        EXPECT_EQ(game_board().current, game_board().dynamic_initial + 2);
        EXPECT_EQ(game_board().current->key, passed_key) << c.fen;
        EXPECT_EQ(game_board().stack[game_board().stack_height], passed_key);
        EXPECT_EQ(game_board().stack_height, height + 1);
        EXPECT_EQ(game_board().position.white_to_move, side ^ 1);
        EXPECT_EQ(game_board().current->en_passant, 0);
        EXPECT_EQ(game_board().current->reversible, before.reversible + 1);
        // The score changes sides and loses five more: 20 before the pass becomes -25 after it.
        EXPECT_EQ(game_board().current->valuation_score, -before.valuation_score - 5);
        EXPECT_EQ(game_board().current->material_flags & 3, 0);  // no second null move in a row
        EXPECT_EQ(game_board().current->move, 0);
        EXPECT_EQ(engine_worker().move_null_number, nulls + 1);
        cancel_null(engine_worker());
        EXPECT_EQ(game_board().current, game_board().dynamic_initial + 1);
        EXPECT_EQ(game_board().stack_height, height);
        EXPECT_EQ(game_board().position.white_to_move, side);
        // The pass cleared the two low bits, so taking it back must restore them, or later null
        // moves would stay barred.
        EXPECT_EQ(game_board().current->material_flags, before.material_flags);
        EXPECT_EQ(game_board().current->key, before.key);
    }
}

// White has a rook, Black just king and pawns. After a pass White is refused as well, although the
// rook still stands, until the pass is taken back.
TEST(null_move, needs_pieces_of_the_side_to_move) {
    search_fen("4k3/pppp4/8/8/8/8/4P3/4K2R w - - 0 1");
    EXPECT_TRUE(null_allowed<White>(engine_worker()));
    EXPECT_FALSE(null_allowed<Black>(engine_worker()));
    make_null(engine_worker());
    EXPECT_FALSE(null_allowed<White>(engine_worker()));
    cancel_null(engine_worker());
    EXPECT_TRUE(null_allowed<White>(engine_worker()));
}

TEST(null_move, reply_depth_shrinks_with_the_margin_over_beta) {
    search_fen("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    const int32_t v = game_board().current->valuation_score;
    struct case_t {
        int32_t margin, depth;
    };
    // From depth 20 the reply starts at 12 and loses one ply per full 32 of margin, at most three:
    // 95 / 32 = 2 gives 10, 96 / 32 = 3 gives 9, and 5000 still gives 9.
    const case_t cases[] = {{0, 12}, {31, 12}, {32, 11}, {95, 10}, {96, 9}, {5000, 9}};
    parameters_select(parameter_set::design);
    for (const case_t& c : cases) EXPECT_EQ(null_depth(engine_worker(), 20, v - c.margin), c.depth) << c.margin;
    // The tuned set may also reduce by the depth itself.
    parameters_select(parameter_set::tuned);
    // A divisor of zero turns this reduction off and must not be divided by. A divisor of 10 would
    // take 2 plies off at depth 20, so margin 32 would give 9 instead of 11.
    const int by_depth = PARAMETERS.null_depth_divisor ? 20 / PARAMETERS.null_depth_divisor : 0;
    for (const case_t& c : cases)
        EXPECT_EQ(null_depth(engine_worker(), 20, v - c.margin), c.depth - by_depth) << c.margin;
}

TEST(undo_test, catches_only_a_quiet_return_of_the_own_last_move) {
    struct case_t {
        std::vector<const char*> line;
        const char* move;
        int32_t beta;
        bool undo;
    };
    const case_t cases[] = {
        {{"g1f3", "g8f6"}, "f3g1", 1, true},
        {{"g1f3", "g8f6"}, "f3g1", 0, false},  // only when the bound is positive
        {{"g1f3", "g8f6"}, "f3e5", 1, false},
        {{"g1f3", "e7e5"}, "f3g1", 1, false},  // the pawn move reset the reversible count
        {{"g1f3", "g8f6", "b1c3", "f6e4"}, "c3b1", 1, true},
    };
    for (const case_t& c : cases) {
        search_root("startpos");
        // Even indices are White's moves. Each line has an even length, so White is to move again
        // and its own last move lies two plies back.
        for (size_t i = 0; i < c.line.size(); ++i)
            (i % 2 ? do_black : do_white)(game_board(), static_cast<uint16_t>(code(c.line[i])));
        EXPECT_EQ(undo_test(engine_worker(), code(c.move), c.beta), c.undo) << c.move;
    }
}

TEST(history, updates_move_toward_the_limits_by_depth) {
    struct case_t {
        uint16_t before;
        int32_t depth;
        uint16_t good, bad;
    };
    // Good moves close depth/256 of the gap to 0xFF00, bad ones lose depth/256 of the value. At
    // depth 8, 2048 gains 63232 / 32 = 1976 to reach 4024 (0x0FB8), or loses 64 to reach 1984
    // (0x07C0).
    const case_t cases[] = {
        {0x0800, 8, 0x0FB8, 0x07C0},
        {0x0800, 256, 0xFF00, 0x0000},
        {0x0800, 400, 0xFF00, 0x0000},  // past 256 the counter stays in range
        {0xFF00, 20, 0xFF00, 0xEB14},
    };
    for (const case_t& c : cases) {
        engine_worker().moves.history_value[white_knight][21] = c.before;
        history_good(engine_worker().moves, white_knight, 21, c.depth);
        EXPECT_EQ(engine_worker().moves.history_value[white_knight][21], c.good) << c.depth;
        // The good update changed the counter in place, so the bad one needs the starting value
        // again.
        engine_worker().moves.history_value[white_knight][21] = c.before;
        history_bad(engine_worker().moves, white_knight, 21, c.depth);
        EXPECT_EQ(engine_worker().moves.history_value[white_knight][21], c.bad) << c.depth;
    }
    engine_worker().moves.clear();
}

TEST(killers, a_new_cut_move_shifts_the_first_killer) {
    search_root("startpos");
    killer_update(engine_worker(), code("g1f3"));
    killer_update(engine_worker(), code("b1c3"));
    EXPECT_EQ(ply_here(engine_worker())->killer_1, code("b1c3"));
    EXPECT_EQ(ply_here(engine_worker())->killer_2, code("g1f3"));
    // Repeating the first killer must not shift it, or both slots would hold b1c3 and g1f3 would
    // be lost.
    killer_update(engine_worker(), code("b1c3"));
    EXPECT_EQ(ply_here(engine_worker())->killer_1, code("b1c3"));
    EXPECT_EQ(ply_here(engine_worker())->killer_2, code("g1f3"));
}

// The second argument is the man on the target square. En passant and these promotions land on an
// empty one, so the move code itself has to tell them from quiet moves.
TEST(quiet_move, castling_is_quiet_captures_en_passant_and_promotions_are_not) {
    EXPECT_TRUE(quiet_move(code("g1f3"), empty_square));
    EXPECT_TRUE(quiet_move(code("e1g1c"), empty_square));
    EXPECT_FALSE(quiet_move(code("e4d5"), black_pawn));
    EXPECT_FALSE(quiet_move(code("e5d6e"), empty_square));
    EXPECT_FALSE(quiet_move(code("a7a8q"), empty_square));
    EXPECT_FALSE(quiet_move(code("a7a8n"), empty_square));
}

}  // namespace
}  // namespace velkoro
