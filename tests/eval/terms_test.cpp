// Piece terms on small positions worked out by hand, term by term.
#include "eval/terms.h"

#include <gtest/gtest.h>

#include "protocol/engine.h"
#include "tests/eval/eval_fixture.h"

namespace velkoro {
namespace {

packed_score terms_of(const char* fen) {
    testing::put_fen(fen);
    game_board().current->material_flags = MATERIAL[material_signature(game_board().current->material)].flags;
    pawn_zobrist_entry e{};
    valuation_pawn(game_board(), &e);
    return piece_terms(game_board(), &e);
}

TEST(PieceTerms, HandWorkedPositions) {
    struct {
        const char* fen;
        int opening, endgame;
    } const cases[] = {
        // Rook h1 shut in by the g1 king behind h2: zone 3/1, one mobility square 2/3, trap -50/0, and the
        // bare Black king's shelter 144 scaled by White's one piece: 144 * 1 / 8 = 18.
        {"4k3/8/8/8/8/8/7P/6KR w - -", 3 + 2 - 50 + 18, 1 + 3},
        // With the pawn on h3 the trap costs 40 and the rook has two squares.
        {"4k3/8/8/8/8/7P/8/6KR w - -", 3 + 4 - 40 + 18, 1 + 6},
        // Two rooks on the seventh against a king on the eighth: 20/50 each besides mobility (8 and 14
        // squares) and open files; b7 attacks the king zone, (25 / 8 + 144) * 2 / 8 = 36.
        {"4k3/RR6/8/8/8/8/8/4K3 w - -", 16 + 23 + 20 + 28 + 23 + 20 + 36, 24 + 16 + 50 + 42 + 16 + 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const packed_score score = terms_of(c.fen);
        EXPECT_EQ(packed_opening(score), c.opening);
        EXPECT_EQ(packed_endgame(score), c.endgame);
        EXPECT_EQ(terms_of(testing::mirror_fen(c.fen).c_str()), -score);
    }
}

}  // namespace
}  // namespace velkoro
