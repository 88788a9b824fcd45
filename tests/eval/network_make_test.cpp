// The network's accumulators through make, unmake and the null move: every record's equals one from scratch.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "eval/attacks.h"
#include "eval/network_state.h"
#include "search/conventions.h"
#include "tests/eval/network_fixture.h"

namespace velkoro {
namespace {

bool matches_board() {
    network_accumulator fresh;
    accumulator_refresh(fresh, POSITION.board);
    return memcmp(&fresh, &accumulator_here(), sizeof fresh) == 0;
}

TEST(NetworkMake, EveryRecordKeepsTheAccumulatorOfItsBoard) {
    std::mt19937 rng(11);
    for (const char* fen : testing::game_starts)
        for (int game = 0; game < 4; ++game) {
            SCOPED_TRACE(fen);
            testing::place_fen(fen);  // starts the engine, the network off, on its first call
            ASSERT_TRUE(testing::use_embedded_network());
            network_active = true;
            stack_height = 0;
            mobility();
            network_refresh();
            for (int ply = 0; ply < 120; ++ply) {
                const bool white = POSITION.white_to_move;
                uint16_t moves[move_list_any_size];
                const int count = white ? testing::legal_moves<White>(moves) : testing::legal_moves<Black>(moves);
                if (count == 0) break;
                const uint16_t move = moves[rng() % static_cast<unsigned>(count)];
                white ? do_white(move) : do_black(move);
                mobility();
                ASSERT_TRUE(matches_board()) << "after " << move;
                // Now and then a move taken back and made again, or a pass and its return.
                if (rng() % 4 == 0) {
                    white ? cancel_white(move) : cancel_black(move);
                    ASSERT_TRUE(matches_board()) << "after taking back " << move;
                    white ? do_white(move) : do_black(move);
                    mobility();
                }
                if (rng() % 4 == 0 && !(white ? DYNAMIC->black_in_check : DYNAMIC->white_in_check)) {
                    make_null();
                    ASSERT_TRUE(matches_board()) << "after a pass";
                    cancel_null();
                }
            }
        }
    network_active = false;
}

}  // namespace
}  // namespace velkoro
