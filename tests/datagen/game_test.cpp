// Self-play games played on from a given board: how the rules that end a game set its result.
#include "datagen/game.h"

#include <gtest/gtest.h>

#include <string>

#include "board/attacks.h"
#include "protocol/fen.h"
#include "search/threads.h"
#include "search/worker.h"
#include "support/fen_board.h"
#include "support/fen_text.h"

namespace velkoro {
namespace {

// The game played on from the position with a small search of a worker of its own.
game_record game_from(const std::string& fen) {
    testing::start_engine();
    solo_search own(1);
    board_state& b = own.worker().board;
    law_fen(b, fen.c_str());
    mobility(b);
    datagen_settings settings;
    settings.depth = 4;
    game_record game;
    play_on(own.worker(), settings, game);
    return game;
}

// Ninety-nine half-moves without a capture or a pawn move: a mate with the hundredth ends the game won, a
// quiet move there draws it.
TEST(DatagenGame, TheHundredthHalfMoveMatesOrDrawsForBothColours) {
    struct fifty_case {
        const char* fen;
        int white_result;  // 0 loss, 1 draw, 2 win
    };
    const fifty_case cases[] = {
        {"k7/8/1K6/8/8/8/8/7R w - - 99 80", 2},  // Rh8 mates
        {"k7/8/2K5/8/8/8/8/7R w - - 99 80", 1},  // no mate at once: the counter draws
    };
    for (const fifty_case& c : cases)
        for (const bool mirrored : {false, true}) {
            const std::string fen = mirrored ? testing::mirror_fen(c.fen) : c.fen;
            SCOPED_TRACE(fen);
            const game_record game = game_from(fen);
            EXPECT_EQ(game.plies.size(), 1u);
            EXPECT_EQ(static_cast<int>(game.result), mirrored ? 2 - c.white_result : c.white_result);
        }
}

}  // namespace
}  // namespace velkoro
