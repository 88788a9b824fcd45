// The accumulator: updates by the pieces each move changes agree with a refresh from scratch along random games.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include "eval/network.h"
#include "tests/eval/network_fixture.h"

namespace velkoro {
namespace {

using testing::board_squares;

// The pieces taken off and put on between two boards: the delta a move's make hands to the accumulator.
network_delta difference(const board_squares& before, const board_squares& after) {
    network_delta delta;
    for (int s = 0; s < 64; ++s) {
        if (before[s] == after[s]) continue;
        if (before[s]) delta.remove(before[s], s);
        if (after[s]) delta.add(after[s], s);
    }
    return delta;
}

const char* kind_of(uint16_t move, uint8_t captured) {
    switch (move_special_of(move)) {
        case special_castling:
            return "castling";
        case special_en_passant:
            return "en passant";
        case special_ordinary:
            return captured ? "capture" : "quiet";
    }
    return captured ? "capturing promotion" : "promotion";
}

bool same(const network_accumulator& a, const network_accumulator& b) { return accumulator_equal(a, b); }

class NetworkAccumulator : public ::testing::TestWithParam<int> {
  protected:
    void TearDown() override { EXPECT_TRUE(testing::use_embedded_network()); }
};

int king_on(const testing::board_squares& board, Color colour) {
    return static_cast<int>(std::find(board.begin(), board.end(), colour == White ? white_king : black_king) -
                            board.begin());
}

// Each step updates the previous accumulator (both paths, and in place now and then) and compares it with a
// refresh of the new board; every kind of move must have turned up, and with king buckets, kings moving into
// other buckets and across the mirror line (sums remade through the cache). The embedded network, then
// random ones of every shape.
TEST_P(NetworkAccumulator, UpdatesMatchRefreshAlongRandomGames) {
    testing::network_shape shape{256, 1};
    if (GetParam() == 0) {
        ASSERT_TRUE(testing::use_embedded_network());
    } else {
        shape = testing::network_shapes[GetParam() - 1];
        ASSERT_TRUE(testing::use_network(*testing::random_network(GetParam(), network_feature_limit, 100, shape)));
    }
    std::mt19937 rng(40 + GetParam());
    std::map<std::string, int> seen;
    for (const char* fen : testing::game_starts) {
        for (int game = 0; game < 4; ++game) {
            const auto steps = testing::random_game(fen, 120, rng);
            network_accumulator vector_path, plain_path, fresh;
            accumulator_cache vector_cache, plain_cache;
            accumulator_refresh(vector_path, steps[0].board.data());
            accumulator_refresh_plain(plain_path, steps[0].board.data());
            ASSERT_TRUE(same(vector_path, plain_path)) << fen;
            for (size_t i = 1; i < steps.size(); ++i) {
                const network_delta delta = difference(steps[i - 1].board, steps[i].board);
                const char* kind = kind_of(steps[i].move, steps[i].captured);
                ++seen[kind];
                for (Color c : {White, Black}) {
                    const int from = king_on(steps[i - 1].board, c), to = king_on(steps[i].board, c);
                    if (!(network_view_of(c, from) == network_view_of(c, to))) ++seen["king into another view"];
                    if (NETWORK.mirror && (from & 4) != (to & 4)) ++seen["king across the mirror line"];
                }
                const uint8_t* board = steps[i].board.data();
                if (i % 3 == 0) {
                    accumulator_update(vector_path, vector_path, delta, board, vector_cache);
                    accumulator_update_plain(plain_path, plain_path, delta, board, plain_cache);
                } else {
                    network_accumulator next;
                    accumulator_update(vector_path, next, delta, board, vector_cache);
                    vector_path = next;
                    accumulator_update_plain(plain_path, next, delta, board, plain_cache);
                    plain_path = next;
                }
                accumulator_refresh_plain(fresh, steps[i].board.data());
                ASSERT_TRUE(same(vector_path, fresh)) << fen << ", ply " << i << ": " << kind;
                ASSERT_TRUE(same(plain_path, fresh)) << fen << ", ply " << i << ": " << kind;
                accumulator_refresh(fresh, steps[i].board.data());
                ASSERT_TRUE(same(vector_path, fresh)) << fen << ", ply " << i << ": " << kind;
            }
        }
    }
    for (const char* kind : {"quiet", "capture", "castling", "en passant", "promotion", "capturing promotion"})
        EXPECT_GT(seen[kind], 0) << "no " << kind << " among the random moves";
    if (shape.kings != testing::king_layout::none) {
        EXPECT_GT(seen["king into another view"], 10);
    }
    if (NETWORK.mirror) {
        EXPECT_GT(seen["king across the mirror line"], 10);
    }
}

INSTANTIATE_TEST_SUITE_P(EmbeddedAndRandomNetworks, NetworkAccumulator,
                         ::testing::Range(0, 1 + static_cast<int>(std::size(testing::network_shapes))));

// The two bishop codes are one kind, on any square; an empty board is the bias alone.
TEST(NetworkFeatures, BishopCodesAreOneKindAndEmptyIsBias) {
    ASSERT_TRUE(testing::use_network(*testing::random_network(9, 300, 100)));
    uint8_t board[64] = {};
    network_accumulator empty, light, dark;
    accumulator_refresh(empty, board);
    for (int p : {0, 1})
        EXPECT_TRUE(std::equal(NETWORK.feature_bias.begin(), NETWORK.feature_bias.end(), empty.values[p]));
    for (int square : {0, 9, 36, 63}) {
        for (int own : {0, 8}) {
            board[square] = static_cast<uint8_t>(own + white_bishop_light);
            accumulator_refresh(light, board);
            board[square] = static_cast<uint8_t>(own + white_bishop_dark);
            accumulator_refresh(dark, board);
            board[square] = 0;
            EXPECT_TRUE(same(light, dark)) << "square " << square;
            EXPECT_FALSE(same(light, empty));
        }
    }
    EXPECT_TRUE(testing::use_embedded_network());
}

}  // namespace
}  // namespace velkoro
