// The exchange balance: plain captures, defended men, x-rays, the king's recapture, en passant, for both colours.
#include "movegen/exchange.h"

#include <gtest/gtest.h>

#include <string>

#include "order_fixture.h"
#include "protocol/engine.h"

namespace {

using namespace order_fixture;

struct exchange_case {
    const char* fen;
    uint32_t move;
    int value;
};
const exchange_case cases[] = {
    {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", make_move(28, 35), 100},                      // a free pawn
    {"4k3/8/2p5/3p4/8/8/8/3RK3 w - - 0 1", make_move(3, 35), -400},                     // a rook for a pawn
    {"4k3/8/2p5/3p4/8/8/3R4/3RK3 w - - 0 1", make_move(11, 35), -300},                  // the second rook behind
    {"4k3/8/8/8/3p4/8/4N3/4K3 w - - 0 1", make_move(12, 18), -325},                     // a knight into a pawn's reach
    {"4k3/3p4/8/8/8/8/8/3RK3 w - - 0 1", make_move(3, 51), -400},                       // the king takes back
    {"4k3/3p4/8/8/8/8/3R4/3RK3 w - - 0 1", make_move(11, 51), 100},                     // not a defended rook
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", make_move(36, 43, special_en_passant), 100},  // en passant
    {"4kb2/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", make_move(36, 43, special_en_passant), 100},  // the rook behind it
    {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", make_move(4, 6, special_castling), 0},
};

TEST(ExchangeValue, BalancesForBothColours) {
    for (const exchange_case& c : cases)
        for (const bool mirrored : {false, true}) {
            const fen_state white = parse_fen(c.fen);
            load(mirrored ? mirror(white) : white);
            const uint32_t move = mirrored ? mirror_move(c.move) : c.move;
            SCOPED_TRACE(std::string(c.fen) + (mirrored ? " mirrored" : ""));
            EXPECT_EQ(mirrored ? exchange_value<Black>(game_board().position, move)
                               : exchange_value<White>(game_board().position, move),
                      c.value);
        }
}

}  // namespace
