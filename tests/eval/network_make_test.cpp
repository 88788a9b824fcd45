// The network's accumulators through make, unmake and the null move, made only when asked for: whenever asked,
// a record's equal those from scratch.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "board/attacks.h"
#include "eval/network_state.h"
#include "protocol/engine.h"
#include "search/conventions.h"
#include "tests/eval/network_fixture.h"

namespace velkoro {
namespace {

bool matches_board(const board_state& b = game_board()) {
    network_accumulator fresh;
    accumulator_refresh(fresh, b.position.board);
    return accumulator_equal(fresh, network_sums(b));
}

// Random legal moves from the position set up, with a move taken back now and then and a pass, the sums asked
// for after about half the makes (so that some are made across several moves, or across a take-back): then
// the current record's accumulator is that of the board.
void play_and_check(std::mt19937& rng) {
    game_board().stack_height = 0;
    mobility(game_board());
    network_refresh(game_board());
    for (int ply = 0; ply < 120; ++ply) {
        const bool white = game_board().position.white_to_move;
        uint16_t moves[move_list_any_size];
        const int count = white ? testing::legal_moves<White>(moves) : testing::legal_moves<Black>(moves);
        if (count == 0) break;
        // Castling first whenever it is on offer, so that every start castles.
        uint16_t move = moves[rng() % static_cast<unsigned>(count)];
        for (int i = 0; i < count; ++i)
            if (move_special_of(moves[i]) == special_castling) move = moves[i];
        white ? do_white(game_board(), move) : do_black(game_board(), move);
        mobility(game_board());
        if (rng() % 2) {
            ASSERT_TRUE(matches_board()) << "after " << move;
        }
        if (rng() % 4 == 0) {
            white ? cancel_white(game_board(), move) : cancel_black(game_board(), move);
            ASSERT_TRUE(matches_board()) << "after taking back " << move;
            white ? do_white(game_board(), move) : do_black(game_board(), move);
            mobility(game_board());
        }
        if (rng() % 4 == 0 && !(white ? game_board().current->black_in_check : game_board().current->white_in_check)) {
            make_null(engine_worker());
            if (rng() % 2) {
                ASSERT_TRUE(matches_board()) << "after a pass";
            }
            cancel_null(engine_worker());
        }
    }
}

// The embedded network, and king-bucket networks whose every king move (or most) changes the view: a king
// bucket for each square of files a-d, mirrored; four buckets, mirrored, with eight output layers.
::testing::AssertionResult use_case(int network) {
    if (network == 0) return testing::use_embedded_network();
    const testing::network_shape shape = network == 1
                                             ? testing::network_shape{256, 1, testing::king_layout::every_square}
                                             : testing::network_shape{512, 8, testing::king_layout::four};
    return testing::use_network(*testing::random_network(70 + network, network_feature_limit, 100, shape));
}

class NetworkMake : public ::testing::TestWithParam<int> {
  protected:
    void TearDown() override {
        network_active = false;
        EXPECT_TRUE(testing::use_embedded_network());
    }
};

TEST_P(NetworkMake, EveryRecordKeepsTheAccumulatorOfItsBoard) {
    std::mt19937 rng(11);
    for (const char* fen : testing::game_starts)
        for (int game = 0; game < 4; ++game) {
            SCOPED_TRACE(fen);
            testing::place_fen(fen);  // starts the engine, the network off, on its first call
            ASSERT_TRUE(use_case(GetParam()));
            network_active = true;
            play_and_check(rng);
        }
}

// Chess960 castlings: the king or the rook may stay where it is, or take the other's square.
TEST_P(NetworkMake, Chess960CastlingsKeepTheAccumulator) {
    std::mt19937 rng(5);
    const testing::chess960_mode mode;
    ASSERT_TRUE(use_case(GetParam()));
    network_active = true;
    for (const char* fen : {"nrbkqrnb/pppppppp/8/8/8/8/PPPPPPPP/NRBKQRNB w KQkq - 0 1",
                            "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1",
                            "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9"})
        for (int game = 0; game < 4; ++game) {
            SCOPED_TRACE(fen);
            testing::read_fen(fen);
            play_and_check(rng);
        }
}

// A root taken after moves whose sums were never asked for, by another board and by record 1 of the same one
// (as a search starts): both have the sums of the position.
TEST_P(NetworkMake, RootsCarryTheSumsOfTheirPosition) {
    std::mt19937 rng(3);
    testing::place_fen(testing::game_starts[0]);
    ASSERT_TRUE(use_case(GetParam()));
    network_active = true;
    board_state& b = game_board();
    network_refresh(b);
    for (int ply = 0; ply < 12; ++ply) {
        const bool white = b.position.white_to_move;
        uint16_t moves[move_list_any_size];
        const int count = white ? testing::legal_moves<White>(moves) : testing::legal_moves<Black>(moves);
        ASSERT_GT(count, 0);
        const uint16_t move = moves[rng() % static_cast<unsigned>(count)];
        white ? do_white(b, move) : do_black(b, move);
        mobility(b);
    }
    auto helper = std::make_unique<board_state>();
    helper->start_from(b.root());
    EXPECT_TRUE(matches_board(*helper));
    b.record_copy(b.index_of(b.current), 1);
    b.current = b.dynamic_initial + 1;
    EXPECT_TRUE(matches_board());
}

INSTANTIATE_TEST_SUITE_P(EmbeddedAndKingBucketNetworks, NetworkMake, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace velkoro
