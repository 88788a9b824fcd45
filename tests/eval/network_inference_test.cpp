// Inference: a worked example, a float forward pass of the same parameters, both code paths, colour symmetry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "eval/network.h"
#include "tests/eval/network_fixture.h"

namespace velkoro {
namespace {

using testing::board_squares;

// The network's forward pass in floating point, written from the layer description: inputs by (own or
// enemy piece, kind, square as the perspective sees it) in the set of the own king's bucket, with the files
// reversed when mirrored and that king stands on files e-h; clipped hidden layer (or squared: the clipped value
// c of 0 to 255 read as c * c / 256 rounded), side to move's half first.
double float_score(const network_parameters& n, const board_squares& board, Color side_to_move) {
    constexpr int kind_order[8] = {-1, 0, 1, 5, 2, 2, 3, 4};  // pawn knight bishop rook queen king
    const int hidden = n.hidden;
    std::vector<double> sums[2];
    int pieces = 0;
    for (int perspective = 0; perspective < 2; ++perspective) {
        sums[perspective].assign(n.feature_bias.begin(), n.feature_bias.end());
        const int own_king = perspective == 0 ? white_king : black_king;
        const int king = static_cast<int>(std::find(board.begin(), board.end(), own_king) - board.begin());
        const int seen_king = perspective == 0 ? king : (7 - rank_of(king)) * 8 + file_of(king);
        const bool reversed = n.mirror && file_of(seen_king) >= 4;
        const int bucket = n.king_bucket[seen_king];
        for (int square = 0; square < 64; ++square) {
            const int piece = board[square];
            if (piece == 0) continue;
            pieces += perspective == 0;
            const bool enemy = (piece >= 8) != (perspective == 1);
            const int seen_rank = perspective == 0 ? rank_of(square) : 7 - rank_of(square);
            const int seen_file = reversed ? 7 - file_of(square) : file_of(square);
            const int input = ((enemy ? 6 : 0) + kind_order[piece & 7]) * 64 + seen_rank * 8 + seen_file;
            for (int i = 0; i < hidden; ++i) sums[perspective][i] += n.feature_row(bucket, input)[i];
        }
    }
    // Output layers by the number of pieces: 2-4 men the first, 29-32 the last of eight.
    const int bucket = std::clamp((pieces - 1) * n.output_buckets / 32, 0, n.output_buckets - 1);
    double output = n.output_bias[bucket] / double(network_qa * network_qb);
    for (int half = 0; half < 2; ++half) {
        const int perspective = half == 0 ? side_to_move : 1 - side_to_move;
        for (int i = 0; i < hidden; ++i) {
            double activation = std::clamp(sums[perspective][i] / network_qa, 0.0, 1.0);
            if (n.activation == network_activation::squared)
                activation = std::round(activation * activation * network_qa * network_qa / 256) / network_qa;
            output += activation * n.output_weights[(2 * bucket + half) * hidden + i] / network_qb;
        }
    }
    return output * n.scale;
}

int score(const board_squares& board, Color side_to_move) {
    network_accumulator a;
    accumulator_refresh(a, board.data());
    return network_evaluate(a, side_to_move, testing::piece_count(board));
}

class NetworkInference : public ::testing::Test {
  protected:
    void TearDown() override { EXPECT_TRUE(testing::use_embedded_network()); }
};

// One pawn feeds two hidden units; the units and the halves they reach are chosen so that the two sides to
// move give different scores, one clipped, and a negative one truncated toward zero.
TEST_F(NetworkInference, WorkedExample) {
    auto n = std::make_unique<network_parameters>(network_parameters::zero(256));
    n->feature_row(0, 12)[0] = 100;           // White's view: own pawn on e2
    n->feature_row(0, 6 * 64 + 52)[1] = 300;  // Black's view: enemy pawn on (e2 mirrored) e7, past the clip
    n->output_weights[0] = 64;                // side to move's unit 0, weight 1.0
    n->output_weights[256 + 0] = 128;         // other side's unit 0, weight 2.0
    n->output_weights[256 + 1] = -32;         // other side's unit 1, weight -0.5
    n->scale = 100;
    ASSERT_TRUE(testing::use_network(*n));
    board_squares board{};
    board[4] = white_king, board[60] = black_king, board[12] = white_pawn;
    // White to move: 100 * 64 + 255 * -32 = -1760, times 100 / 16320 = -10.78.
    EXPECT_EQ(score(board, White), -10);
    // Black to move: unit 1 of Black's half meets a zero weight; 100 * 128 = 12800 -> 78.43.
    EXPECT_EQ(score(board, Black), 78);
    n->output_bias[0] = -16320 * 3;  // -3.0: 300 centipawns less
    ASSERT_TRUE(testing::use_network(*n));
    EXPECT_EQ(score(board, White), -310);
    EXPECT_EQ(score(board, Black), -221);
    // Squared: 100 reads as round(100 * 100 / 256) = 39, the clipped 255 as 254.
    n->output_bias[0] = 0;
    n->activation = network_activation::squared;
    ASSERT_TRUE(testing::use_network(*n));
    EXPECT_EQ(score(board, White), -34);  // 39 * 64 + 254 * -32 = -5632 -> -34.51
    EXPECT_EQ(score(board, Black), 30);   // 39 * 128 = 4992 -> 30.59
}

// Output layers by the number of pieces: with eight, three men read the first, a full board the last, and
// five men the second.
TEST_F(NetworkInference, OutputBucketByPieceCount) {
    testing::place_fen(
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");  // before the network: it starts the engine
    const board_squares full = testing::current_board();
    auto n = std::make_unique<network_parameters>(network_parameters::zero(512, 1, 8));
    for (int b = 0; b < 8; ++b) n->output_bias[b] = 16320 * (b + 1);  // bucket b scores (b + 1) * scale
    n->scale = 10;
    ASSERT_TRUE(testing::use_network(*n));
    board_squares board{};
    board[4] = white_king, board[60] = black_king, board[12] = white_pawn;
    EXPECT_EQ(score(board, White), 10);
    board[13] = white_pawn, board[14] = white_pawn;
    EXPECT_EQ(score(board, Black), 20);
    EXPECT_EQ(score(full, White), 80);
    for (int pieces : {0, 1, 2, 4, 5, 32, 33, 64})
        EXPECT_EQ(network_output_bucket(pieces), std::clamp((pieces - 1) / 4, 0, 7)) << pieces << " pieces";
}

// Integer inference against the float pass of the same parameters: only the final truncation may differ.
TEST_F(NetworkInference, MatchesFloatForwardPass) {
    const auto positions = testing::random_positions(17);
    struct network_case {
        std::string name;
        std::unique_ptr<network_parameters> parameters;
    };
    std::vector<network_case> cases;
    cases.push_back({"embedded", nullptr});
    for (const testing::network_shape& shape : testing::network_shapes) {
        const std::string name = std::to_string(shape.hidden) + " x " + std::to_string(shape.output_buckets) +
                                 ", kings " + std::to_string(static_cast<int>(shape.kings));
        cases.push_back({name + ", small weights", testing::random_network(21, 40, 300, shape)});
        cases.push_back(
            {name + ", weights past the clip",
             testing::random_network(22, network_feature_limit, network_output_limit(shape.hidden), shape)});
    }
    for (const network_case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.parameters ? testing::use_network(*c.parameters) : testing::use_embedded_network());
        const auto n = std::make_unique<network_parameters>(NETWORK);
        for (const auto& step : positions) {
            for (Color side : {White, Black}) {
                const double expected = float_score(*n, step.board, side);
                ASSERT_LE(std::abs(score(step.board, side) - expected), 1.0 + 1e-9 * std::abs(expected));
            }
        }
    }
}

// Any accumulator content, any network within the loader's bounds, every shape: the two paths agree, the
// sums and the score.
TEST_F(NetworkInference, VectorAndPlainPathsAgree) {
    if (!network_vectorised) GTEST_SKIP() << "built without vector instructions: only the plain path exists";
    std::mt19937 rng(5);
    const auto positions = testing::random_positions(29, 1, 40);
    for (int net = 0; net < 2 * static_cast<int>(std::size(testing::network_shapes)); ++net) {
        const testing::network_shape shape = testing::network_shapes[net / 2];
        ASSERT_TRUE(testing::use_network(*testing::random_network(100 + net, network_feature_limit,
                                                                  net % 2 ? network_output_limit(shape.hidden) : 200,
                                                                  shape, network_bias_limit)));
        for (int trial = 0; trial < 200; ++trial) {
            network_accumulator a;
            const int spread = trial % 4 == 0 ? 32767 : 600;
            for (auto& half : a.values)
                for (int16_t& v : half)
                    v = static_cast<int16_t>(std::uniform_int_distribution<int>(-spread, spread)(rng));
            for (Color side : {White, Black})
                ASSERT_EQ(network_evaluate(a, side, trial % 34), network_evaluate_plain(a, side, trial % 34))
                    << "net " << net;
        }
        for (const auto& step : positions) {
            network_accumulator vector_path, plain_path;
            accumulator_refresh(vector_path, step.board.data());
            accumulator_refresh_plain(plain_path, step.board.data());
            ASSERT_TRUE(accumulator_equal(vector_path, plain_path)) << "net " << net;
        }
    }
}

// A position and its mirror (ranks reversed, colours exchanged, the other side to move) score alike, because
// each perspective of one is the other perspective of the mirror; with king buckets too.
TEST_F(NetworkInference, MirroredPositionsScoreAlike) {
    const auto positions = testing::random_positions(23, 2);
    const testing::network_shape shapes[] = {
        {256, 1}, {768, 8}, {512, 8, testing::king_layout::four}, {256, 1, testing::king_layout::halves}};
    for (int net = 0; net <= static_cast<int>(std::size(shapes)); ++net) {
        ASSERT_TRUE(net == 0 ? testing::use_embedded_network()
                             : testing::use_network(
                                   *testing::random_network(31, network_feature_limit, 3000, shapes[net - 1])));
        const size_t bytes = sizeof(int16_t) * static_cast<size_t>(NETWORK.hidden);
        for (const auto& step : positions) {
            network_accumulator original, mirror;
            accumulator_refresh(original, step.board.data());
            accumulator_refresh(mirror, testing::mirrored(step.board).data());
            ASSERT_EQ(memcmp(original.values[White], mirror.values[Black], bytes), 0);
            ASSERT_EQ(memcmp(original.values[Black], mirror.values[White], bytes), 0);
            const int pieces = testing::piece_count(step.board);
            for (Color side : {White, Black})
                ASSERT_EQ(network_evaluate(original, side, pieces),
                          network_evaluate(mirror, side == White ? Black : White, pieces));
        }
    }
}

}  // namespace
}  // namespace velkoro
