// The learned evaluation: network parameters and file loading, the per-perspective accumulator, inference.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "board/types.h"
#include "eval/accumulator.h"

namespace velkoro {

constexpr int network_qa = 255;  // a hidden activation of 1.0, and the clip of the hidden layer
constexpr int network_qb = 64;   // an output weight of 1.0

// Bounds the loader enforces. Any board (at most 64 pieces) keeps the bias and feature sums within int16,
// and the output sum of 2 * hidden clipped activations times weights plus the bias within int32: the output
// weights' bound shrinks as the layer widens (16000 at 256, 4000 at 1024).
constexpr int network_feature_limit = 504;       // |feature weight|, |feature bias|
constexpr int32_t network_bias_limit = 1 << 25;  // |output bias|
constexpr int network_scale_limit = 10000;       // centipawns per unit of output, 1 and up
constexpr int network_output_limit(int hidden) { return 16000 * 256 / hidden; }  // |output weight|
constexpr int network_king_buckets_max = 64;
constexpr int network_output_buckets_max = 16;
static_assert(65 * network_feature_limit <= INT16_MAX);
constexpr bool network_output_exact(int hidden) {
    return int64_t{2} * hidden * network_qa * network_output_limit(hidden) + network_bias_limit <= INT32_MAX;
}
static_assert(network_output_exact(256) && network_output_exact(512) && network_output_exact(768) &&
              network_output_exact(1024));

// What the output layer reads of a hidden sum x (units of 1 / network_qa): the clipped value c = clamp(x, 0,
// network_qa), or its square. Exact products c * c * w would be in units of 1 / (255 * 255 * 64), and 2048 of
// them stay within int32 only for |w| <= 16 (0.25 as a float); so the square is rounded back to the step of c,
// network_square(c) = round(c * c / 256), at most 254, and the output layer keeps the clipped one's units and
// bounds (above). It stands for (c / 255)^2 * 255 * 255 / 256: the trainer writes a squared network's output
// weights 256 / 255 times larger, network_output_unit of them to 1.0.
enum class network_activation : uint8_t { clipped = 0, squared = 1 };
constexpr int network_square(int clipped) { return (clipped * clipped + 128) >> 8; }
static_assert(network_square(network_qa) <= network_qa && network_square(16) == 1 && network_square(11) == 0);
constexpr double network_output_unit(network_activation activation) {
    return activation == network_activation::squared ? network_qb * 256.0 / 255.0 : network_qb;
}

struct network_parameters {
    int hidden = 0;          // one of network_hidden_sizes once loaded
    int king_buckets = 1;    // input sets by the own king's square
    bool mirror = false;     // a side whose king is on files e-h sees the board with its files reversed
    int output_buckets = 1;  // output layers by the number of pieces
    int32_t scale = 0;       // centipawns for an output of network_qa * network_qb
    // What the output layer reads of a hidden unit: its clipped value or the square.
    network_activation activation = network_activation::clipped;
    // The king bucket of each own king square as the side sees it (ranks reversed for Black).
    uint8_t king_bucket[64]{};
    network_array<int16_t> feature_weights;  // [king_buckets][network_inputs][hidden]
    network_array<int16_t> feature_bias;     // [hidden]
    network_array<int16_t> output_weights;   // [output_buckets][2 * hidden]: side to move's half, then the other's
    std::vector<int32_t> output_bias;        // [output_buckets]

    // The parameters of an architecture, all zero.
    static network_parameters zero(int hidden, int king_buckets = 1, int output_buckets = 1);
    int16_t* feature_row(int bucket, int feature) {
        return feature_weights.data() + (size_t{static_cast<unsigned>(bucket)} * network_inputs + feature) * hidden;
    }
    const int16_t* feature_row(int bucket, int feature) const {
        return feature_weights.data() + (size_t{static_cast<unsigned>(bucket)} * network_inputs + feature) * hidden;
    }
    // The king's square decides which inputs a side sees.
    bool king_views() const { return king_buckets > 1 || mirror; }
    bool operator==(const network_parameters&) const = default;
};

// The network in use, read by every search thread, so loaded only while no search runs. Hidden size 0 (every
// score 0, nothing read) until a load succeeds. The generation counts the loads: what a thread derived from
// one network (its accumulator cache) knows when it is stale.
extern network_parameters NETWORK;
extern uint64_t network_generation;

// The files. Version 1: a 24-byte header (magic "VKNW", version, hidden size 256, scale, FNV-1a 64 of the
// parameter bytes), then feature weights, feature biases, output weights and the output bias. Version 2: magic,
// version, FNV-1a 64 of every byte after it, then the architecture (hidden size, scale, king buckets, mirror,
// output buckets, the 64 king buckets by square) and the parameters in the order of network_parameters.
// Version 3: version 2 with the activation (uint32, 0 clipped, 1 squared) after the king buckets; versions 1
// and 2 are clipped. All little-endian, nothing after the parameters.
constexpr uint32_t network_magic = 0x574E4B56;  // "VKNW" as bytes
constexpr uint32_t network_version_max = 3;
constexpr size_t network_header_size_v1 = 24;
constexpr size_t network_header_size_v2 = 100;
constexpr size_t network_header_size = 104;  // version 3
constexpr size_t network_file_size(int hidden, int king_buckets = 1, int output_buckets = 1, uint32_t version = 3) {
    return (version == 2 ? network_header_size_v2 : network_header_size) +
           2 * (size_t{static_cast<unsigned>(king_buckets)} * network_inputs + 1) * hidden +
           size_t{static_cast<unsigned>(output_buckets)} * (4 * hidden + 4);
}
constexpr size_t network_file_size_v1 = network_header_size_v1 + 2 * (size_t{network_inputs} * 256 + 3 * 256) + 4;
constexpr size_t network_file_size_max =
    network_file_size(network_hidden_max, network_king_buckets_max, network_output_buckets_max);

// Validates the bytes as a network file and makes it the network in use. On any fault, false with `error`
// saying what is wrong, and NETWORK as it was. Any size and content is safe, data may be null when size is 0.
bool network_load(const uint8_t* data, size_t size, std::string& error);
bool network_load_file(const std::string& path, std::string& error);
// The network built into the binary; false only when the build embedded a bad file.
bool network_load_embedded(std::string& error);
// The parameters as a network file, whatever they hold: the loader's bounds are its business. Version 0 is the
// oldest that holds them: 2, or 3 for the squared activation (which a lower version asked for is raised to).
// Version 1 only for its one architecture (256 hidden, no buckets).
std::vector<uint8_t> network_image(const network_parameters& parameters, uint32_t version = 0);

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

// The inputs a side sees with its king on a square: those of the king's bucket, and with the files reversed
// when the network mirrors and the king (as the side sees the board) is on files e-h.
struct network_view {
    int bucket;
    int flip;  // 7 to reverse the files of a square, else 0
    bool operator==(const network_view&) const = default;
};
inline network_view network_view_of(Color perspective, int king_square) {
    const int seen = perspective == White ? king_square : king_square ^ 56;
    return {NETWORK.king_bucket[seen], NETWORK.mirror && (seen & 7) >= 4 ? 7 : 0};
}

// The output layer of a position with this many pieces: (pieces - 1) * buckets / 32, so with 8 buckets
// (pieces - 1) / 4, from 0 for bare kings to buckets - 1 for a full board.
inline int network_output_bucket(int pieces) {
    const int bucket = (pieces - 1) * NETWORK.output_buckets / 32;
    return bucket < 0 ? 0 : bucket >= NETWORK.output_buckets ? NETWORK.output_buckets - 1 : bucket;
}

// From scratch: a board of piece codes by square (0 and 8 are empty); a missing king counts as on a1.
void accumulator_refresh(network_accumulator& accumulator, const uint8_t board[64]);
// next = previous with the delta applied, both perspectives; next may be previous itself. `board` is the board
// after the move: a side whose king moved into another bucket (or across the mirror line) has its sums made
// again, by the difference from the last board the cache saw in that bucket.
void accumulator_update(const network_accumulator& previous, network_accumulator& next, const network_delta& delta,
                        const uint8_t board[64], accumulator_cache& cache);
// Brings records[here] up to date, each perspective from its nearest record with sums through the pieces each
// move changed (computing the records between), or from `board` through the cache when that side's king changed
// its view on the way. `board` is records[here]'s.
void accumulator_catch_up(network_accumulator* records, int here, const uint8_t board[64], accumulator_cache& cache);
// Sizes the cache for the network in use, when a load made it stale.
void accumulator_cache_fit(accumulator_cache& cache);
// Score in centipawns from the side to move's view, through the output layer of the number of pieces.
int network_evaluate(const network_accumulator& accumulator, Color side_to_move, int pieces);

// The same in plain C++; the functions above use the widest vectors the build targets (AVX-512, AVX2 or
// WebAssembly SIMD) and give the same results.
constexpr int network_vector_bits =
#if defined(__AVX512F__) && defined(__AVX512BW__)
    512;
#elif defined(__AVX2__)
    256;
#elif defined(__wasm_simd128__)
    128;
#else
    0;
#endif
constexpr bool network_vectorised = network_vector_bits != 0;
void accumulator_refresh_plain(network_accumulator& accumulator, const uint8_t board[64]);
void accumulator_update_plain(const network_accumulator& previous, network_accumulator& next,
                              const network_delta& delta, const uint8_t board[64], accumulator_cache& cache);
int network_evaluate_plain(const network_accumulator& accumulator, Color side_to_move, int pieces);

// The sums in use of two accumulators are equal, and with king buckets their kings (the rest of the storage is
// never read, and without king buckets the kings are not kept up to date).
bool accumulator_equal(const network_accumulator& a, const network_accumulator& b);
// to = from, the part in use only.
inline void accumulator_copy(const network_accumulator& from, network_accumulator& to) {
    const size_t count = static_cast<size_t>(NETWORK.hidden);
    std::copy_n(from.values[0], count, to.values[0]);
    std::copy_n(from.values[1], count, to.values[1]);
    to.king[0] = from.king[0], to.king[1] = from.king[1];
}

}  // namespace velkoro
