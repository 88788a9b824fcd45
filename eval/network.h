// The learned evaluation: network parameters and file loading, the per-perspective accumulator, inference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/types.h"
#include "eval/accumulator.h"

namespace velkoro {

constexpr int network_qa = 255;  // a hidden activation of 1.0, and the clip of the hidden layer
constexpr int network_qb = 64;   // an output weight of 1.0

// Bounds the loader enforces. Any board (at most 64 pieces) keeps the bias and feature sums within int16,
// and the output sum of 512 clipped activations times weights plus the bias within int32.
constexpr int network_feature_limit = 504;       // |feature weight|, |feature bias|
constexpr int network_output_limit = 16000;      // |output weight|
constexpr int32_t network_bias_limit = 1 << 25;  // |output bias|
constexpr int network_scale_limit = 10000;       // centipawns per unit of output, 1 and up
static_assert(65 * network_feature_limit <= INT16_MAX);
static_assert(int64_t{2} * network_hidden * network_qa * network_output_limit + network_bias_limit <= INT32_MAX);

struct alignas(64) network_parameters {
    int16_t feature_weights[network_inputs][network_hidden];
    int16_t feature_bias[network_hidden];
    int16_t output_weights[2 * network_hidden];
    int32_t output_bias;
    int32_t scale;  // centipawns for an output of network_qa * network_qb
};

// The network in use, read by every search thread, so loaded only while no search runs. All zero (every
// score 0) until a load succeeds.
extern constinit network_parameters NETWORK;

// The file: a 24-byte header (magic "VKNW", version, hidden size, scale, FNV-1a 64 of the parameter bytes),
// then the parameters in the order of network_parameters, all little-endian, nothing after them.
constexpr uint32_t network_magic = 0x574E4B56;  // "VKNW" as bytes
constexpr uint32_t network_version = 1;
constexpr size_t network_header_size = 24;
constexpr size_t network_file_size =
    network_header_size + 2 * (size_t{network_inputs} * network_hidden + 3 * network_hidden) + 4;

// Validates the bytes as a network file and makes it the network in use. On any fault, false with `error`
// saying what is wrong, and NETWORK as it was. Any size and content is safe, data may be null when size is 0.
bool network_load(const uint8_t* data, size_t size, std::string& error);
bool network_load_file(const std::string& path, std::string& error);
// The network built into the binary; false only when the build embedded a bad file.
bool network_load_embedded(std::string& error);
// The parameters as a network file, whatever they hold: the loader's bounds are its business.
std::vector<uint8_t> network_image(const network_parameters& parameters);

// Feature index of a piece code (not 0 or 8) on a square for a perspective (White or Black): Black sees the
// board with its ranks reversed and the colours exchanged; the two bishop codes are one kind.
namespace network_detail {
inline constexpr int kind_index[8] = {0, 0, 1, 5, 2, 2, 3, 4};  // pawn, knight, bishop, rook, queen, king
}
constexpr int network_feature(Color perspective, int piece, int square) {
    const int relative_colour = piece_colour(piece) ^ perspective;
    const int relative_square = perspective == White ? square : square ^ 56;
    return (relative_colour * 6 + network_detail::kind_index[piece_kind(piece)]) * 64 + relative_square;
}
static_assert(network_feature(White, white_pawn, 8) == 8 && network_feature(Black, black_pawn, 48) == 8);
static_assert(network_feature(White, white_bishop_light, 2) == network_feature(White, white_bishop_dark, 2));
static_assert(network_feature(Black, white_king, 4) == network_inputs - 4);

// The pieces a move takes off and puts on: at most two of each (castling takes king and rook off and puts
// them back; a capture, en passant or a capturing promotion takes two off and puts one on).
struct network_change {
    uint8_t piece;
    uint8_t square;
};
struct network_delta {
    network_change removed[2]{};
    network_change added[2]{};
    uint8_t removed_count = 0;
    uint8_t added_count = 0;
    void remove(int piece, int square) {
        removed[removed_count++] = {static_cast<uint8_t>(piece), static_cast<uint8_t>(square)};
    }
    void add(int piece, int square) {
        added[added_count++] = {static_cast<uint8_t>(piece), static_cast<uint8_t>(square)};
    }
};

// From scratch: a board of piece codes by square (0 and 8 are empty).
void accumulator_refresh(network_accumulator& accumulator, const uint8_t board[64]);
// next = previous with the delta applied, both perspectives; next may be previous itself.
void accumulator_update(const network_accumulator& previous, network_accumulator& next, const network_delta& delta);
// Score in centipawns from the side to move's view.
int network_evaluate(const network_accumulator& accumulator, Color side_to_move);

// The same in plain C++; the functions above use AVX2 when the build targets it and give the same results.
constexpr bool network_vectorised =
#if defined(__AVX2__)
    true;
#else
    false;
#endif
void accumulator_refresh_plain(network_accumulator& accumulator, const uint8_t board[64]);
void accumulator_update_plain(const network_accumulator& previous, network_accumulator& next,
                              const network_delta& delta);
int network_evaluate_plain(const network_accumulator& accumulator, Color side_to_move);

}  // namespace velkoro
