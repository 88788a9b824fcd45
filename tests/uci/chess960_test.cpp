// Chess960 end to end: the option, a mate by castling answered as the king taking its rook (or not at all with
// the option off), and castling in searchmoves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fen_text.h"
#include "uci/engine_process.h"
#include "uci/uci_session.h"

namespace {

using velkoro::testing::mirror_fen;
using namespace velkoro::testing::uci_session;

// The h1 rook jumps over the king on g1 to f1 and mates; no other move checks.
const std::string mate_by_castling = "4rkr1/4p1p1/8/8/8/8/7P/6KR w H - 0 1";

TEST(Chess960, MateByCastlingIsTheKingTakingItsRookAndStandardChessRefusesTheRight) {
    started_engine engine;
    engine.send("setoption name UCI_Chess960 value true");
    for (bool mirrored : {false, true}) {
        engine.send("position fen " + (mirrored ? mirror_fen(mate_by_castling) : mate_by_castling));
        engine.send("go depth 3");
        const std::vector<std::string> lines = until_best_move(engine);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(best_of(lines), mirrored ? "g8h8" : "g1h1");
        EXPECT_EQ(last_score(lines), "mate 1");
    }
    // searchmoves reads castling the same way.
    engine.send("position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1");
    engine.send("go searchmoves e1h1 depth 2");
    EXPECT_EQ(best_of(until_best_move(engine)), "e1h1");
    engine.send("setoption name UCI_Chess960 value false");
    engine.send("position fen " + mate_by_castling);
    engine.send("go depth 3");
    const std::vector<std::string> lines = until_best_move(engine);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "error positional: castle illegale");
    EXPECT_NE(best_of(lines), "g1h1");
    EXPECT_NE(last_score(lines), "mate 1");
}

}  // namespace
