// Test helpers for the network: random networks loaded through the file, and boards along random legal games.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/make.h"
#include "board/position.h"
#include "eval/network.h"
#include "movegen/generators.h"
#include "movegen/legal.h"
#include "protocol/engine.h"
#include "support/fen_board.h"

namespace velkoro::testing {

// Weights drawn uniformly up to the given magnitudes: small ones keep most sums inside the clip, large ones
// push them far past both of its ends. The output magnitude is capped at the bound of the hidden size.
// King bucket layouts by the own king's square as the side sees it: none; one bucket, mirrored; four
// mirrored (a-b and c-d on the first rank, the second rank, the rest); every square of files a-d its own,
// mirrored; the two halves of the board by rank, not mirrored.
enum class king_layout { none, mirror, four, every_square, halves };
inline void lay_out_kings(network_parameters& p, king_layout layout) {
    p.mirror = layout == king_layout::mirror || layout == king_layout::four || layout == king_layout::every_square;
    for (int s = 0; s < 64; ++s) {
        const int rank = s / 8, file = s % 8 < 4 ? s % 8 : 7 - s % 8;
        int bucket = 0;
        if (layout == king_layout::four) bucket = rank == 0 ? file / 2 : rank == 1 ? 2 : 3;
        if (layout == king_layout::every_square) bucket = rank * 4 + file;
        if (layout == king_layout::halves) bucket = rank / 4;
        p.king_bucket[s] = static_cast<uint8_t>(bucket);
    }
}
constexpr int king_layout_buckets(king_layout layout) {
    return layout == king_layout::four           ? 4
           : layout == king_layout::every_square ? 32
           : layout == king_layout::halves       ? 2
                                                 : 1;
}

inline std::unique_ptr<network_parameters> random_network(uint32_t seed, int feature_magnitude, int output_magnitude,
                                                          int32_t bias_magnitude = 50000, int hidden = 256,
                                                          int output_buckets = 1,
                                                          king_layout kings = king_layout::none) {
    std::mt19937 rng(seed);
    auto draw = [&](int magnitude) { return std::uniform_int_distribution<int>(-magnitude, magnitude)(rng); };
    auto p = std::make_unique<network_parameters>(
        network_parameters::zero(hidden, king_layout_buckets(kings), output_buckets));
    lay_out_kings(*p, kings);
    output_magnitude = std::min(output_magnitude, network_output_limit(hidden));
    for (int16_t& w : p->feature_weights) w = static_cast<int16_t>(draw(feature_magnitude));
    for (int16_t& b : p->feature_bias) b = static_cast<int16_t>(draw(feature_magnitude));
    for (int16_t& w : p->output_weights) w = static_cast<int16_t>(draw(output_magnitude));
    for (int32_t& b : p->output_bias) b = draw(bias_magnitude);
    p->scale = std::uniform_int_distribution<int>(50, 400)(rng);
    return p;
}

// The architectures the engine runs: every hidden size, with one output layer and with eight, king buckets, and
// the squared activation.
struct network_shape {
    int hidden;
    int output_buckets;
    king_layout kings = king_layout::none;
    network_activation activation = network_activation::clipped;
};
constexpr network_activation squared = network_activation::squared;
inline const network_shape network_shapes[] = {
    {256, 1},
    {512, 1},
    {768, 1},
    {1024, 1},
    {256, 8},
    {1024, 8},
    {256, 1, king_layout::mirror},
    {512, 8, king_layout::four},
    {256, 1, king_layout::every_square},
    {768, 1, king_layout::halves},
    {256, 1, king_layout::none, squared},
    {1024, 8, king_layout::none, squared},
    {512, 8, king_layout::four, squared},
};
inline std::unique_ptr<network_parameters> random_network(uint32_t seed, int feature_magnitude, int output_magnitude,
                                                          const network_shape& shape, int32_t bias_magnitude = 50000) {
    auto p = random_network(seed, feature_magnitude, output_magnitude, bias_magnitude, shape.hidden,
                            shape.output_buckets, shape.kings);
    p->activation = shape.activation;
    return p;
}

// Makes the parameters the network in use, through the file and its checks. The engine is started first: its
// start-up loads the embedded network, which must not replace this one at a test's first set-up.
inline ::testing::AssertionResult use_network(const network_parameters& p) {
    start_engine();
    const std::vector<uint8_t> image = network_image(p);
    std::string error;
    if (network_load(image.data(), image.size(), error)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error;
}

inline ::testing::AssertionResult use_embedded_network() {
    std::string error;
    if (network_load_embedded(error)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error;
}

using board_squares = std::array<uint8_t, 64>;

inline board_squares current_board() {
    board_squares b;
    std::copy(game_board().position.board, game_board().position.board + 64, b.begin());
    return b;
}

inline int piece_count(const board_squares& b) {
    return static_cast<int>(std::count_if(b.begin(), b.end(), [](uint8_t code) { return piece_kind(code) != 0; }));
}

// Ranks reversed and colours exchanged (a bishop's code follows the colour of its new square).
inline board_squares mirrored(const board_squares& b) {
    board_squares m{};
    for (int s = 0; s < 64; ++s) m[s ^ 56] = static_cast<uint8_t>(mirror_code(b[s]));
    return m;
}

// One position of a random game: the board, the side to move, and the move that led here (0 at the start).
struct game_step {
    board_squares board;
    Color side_to_move;
    uint16_t move;
    uint8_t captured;
};

template <Color Us>
int legal_moves(uint16_t* out) {
    return legal_move_list<Us>(game_board(), out);
}

// Random legal games from the FEN (taken as written, without the set-up's checks), up to `plies` each; castling, en
// passant and promotions are preferred when they are on offer, so that every kind of move turns up.
inline std::vector<game_step> random_game(const std::string& fen, int plies, std::mt19937& rng) {
    place_fen(fen);
    game_board().stack_height = 0;
    mobility(game_board());  // the generators read the attack maps
    std::vector<game_step> steps{{current_board(), game_board().position.white_to_move ? White : Black, 0, 0}};
    for (int ply = 0; ply < plies && game_board().current - game_board().dynamic_initial < dynamic_capacity - 2;
         ++ply) {
        const bool white = game_board().position.white_to_move;
        uint16_t moves[move_list_any_size];
        const int count = white ? legal_moves<White>(moves) : legal_moves<Black>(moves);
        if (count == 0) break;
        std::shuffle(moves, moves + count, rng);
        const uint16_t* special = std::find_if(moves, moves + count, [](uint16_t m) { return move_special_of(m); });
        const uint16_t move = special != moves + count && rng() % 2 ? *special : moves[0];
        const uint8_t captured = game_board().position.board[move_to(move)];
        white ? do_white(game_board(), move) : do_black(game_board(), move);
        mobility(game_board());
        steps.push_back({current_board(), white ? Black : White, move, captured});
    }
    return steps;
}

// Start positions rich in castling rights, en passant chances and pawns near promotion.
inline const char* const game_starts[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "1n2k1r1/P6P/8/8/8/8/6pp/4K3 w - - 0 1",
    "4k3/8/8/2pPp3/8/8/8/4K3 w - c6 0 1",
};

// Boards of a few random games from every start, for tests that need many different positions.
inline std::vector<game_step> random_positions(uint32_t seed, int games_per_start = 3, int plies = 80) {
    std::mt19937 rng(seed);
    std::vector<game_step> all;
    for (const char* fen : game_starts)
        for (int g = 0; g < games_per_start; ++g) {
            const std::vector<game_step> game = random_game(fen, plies, rng);
            all.insert(all.end(), game.begin(), game.end());
        }
    return all;
}

}  // namespace velkoro::testing
