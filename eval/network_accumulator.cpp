// The accumulator: hidden-layer sums of both perspectives, from scratch or by the pieces a move changes.
#include <algorithm>

#include "eval/network.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace velkoro {

namespace {

constexpr Color perspectives[2] = {White, Black};

// The rows a delta adds and subtracts for one perspective.
struct rows {
    const int16_t* added[2];
    const int16_t* removed[2];
    int added_count, removed_count;
};
rows rows_of(const network_delta& delta, Color perspective) {
    rows r{};
    r.added_count = delta.added_count;
    r.removed_count = delta.removed_count;
    for (int i = 0; i < r.added_count; ++i)
        r.added[i] = NETWORK.feature_weights[network_feature(perspective, delta.added[i].piece, delta.added[i].square)];
    for (int i = 0; i < r.removed_count; ++i)
        r.removed[i] =
            NETWORK.feature_weights[network_feature(perspective, delta.removed[i].piece, delta.removed[i].square)];
    return r;
}

// The feature rows of the pieces on the board for one perspective; returns how many.
int board_rows(const uint8_t board[64], Color perspective, const int16_t* out[64]) {
    int count = 0;
    for (int square = 0; square < 64; ++square)
        if (piece_kind(board[square]) != 0)
            out[count++] = NETWORK.feature_weights[network_feature(perspective, board[square], square)];
    return count;
}

// Sums wrap as int16 would: the loader's bounds keep real boards away from it, and both paths agree anyway.
int16_t wrap(int value) { return static_cast<int16_t>(value); }

#if defined(__AVX2__)
constexpr int lanes = 16;  // int16 per register
constexpr int held = 8;    // registers summed at once: half the hidden layer
static_assert(network_hidden % (lanes * held) == 0);

__m256i load(const int16_t* at) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(at)); }
void store(int16_t* at, __m256i value) { _mm256_store_si256(reinterpret_cast<__m256i*>(at), value); }

// out = start + the added rows - the removed rows, a block of registers at a time.
void sum_rows(const int16_t* start, const int16_t* const* added, int added_count, const int16_t* const* removed,
              int removed_count, int16_t* out) {
    for (int base = 0; base < network_hidden; base += lanes * held) {
        __m256i sum[held];
        for (int r = 0; r < held; ++r) sum[r] = load(start + base + r * lanes);
        for (int i = 0; i < added_count; ++i)
            for (int r = 0; r < held; ++r) sum[r] = _mm256_add_epi16(sum[r], load(added[i] + base + r * lanes));
        for (int i = 0; i < removed_count; ++i)
            for (int r = 0; r < held; ++r) sum[r] = _mm256_sub_epi16(sum[r], load(removed[i] + base + r * lanes));
        for (int r = 0; r < held; ++r) store(out + base + r * lanes, sum[r]);
    }
}
#endif

}  // namespace

void accumulator_refresh_plain(network_accumulator& accumulator, const uint8_t board[64]) {
    for (Color p : perspectives) {
        const int16_t* features[64];
        const int count = board_rows(board, p, features);
        int16_t* out = accumulator.values[p];
        for (int i = 0; i < network_hidden; ++i) out[i] = NETWORK.feature_bias[i];
        for (int f = 0; f < count; ++f)
            for (int i = 0; i < network_hidden; ++i) out[i] = wrap(out[i] + features[f][i]);
    }
}

void accumulator_update_plain(const network_accumulator& previous, network_accumulator& next,
                              const network_delta& delta) {
    for (Color p : perspectives) {
        const rows r = rows_of(delta, p);
        int16_t* out = next.values[p];
        if (out != previous.values[p]) std::copy_n(previous.values[p], network_hidden, out);
        // One pass per row: loops the compiler vectorises for whatever the target has.
        for (int a = 0; a < r.added_count; ++a)
            for (int i = 0; i < network_hidden; ++i) out[i] = wrap(out[i] + r.added[a][i]);
        for (int s = 0; s < r.removed_count; ++s)
            for (int i = 0; i < network_hidden; ++i) out[i] = wrap(out[i] - r.removed[s][i]);
    }
}

void accumulator_refresh(network_accumulator& accumulator, const uint8_t board[64]) {
#if defined(__AVX2__)
    for (Color p : perspectives) {
        const int16_t* features[64];
        const int count = board_rows(board, p, features);
        sum_rows(NETWORK.feature_bias, features, count, nullptr, 0, accumulator.values[p]);
    }
#else
    accumulator_refresh_plain(accumulator, board);
#endif
}

void accumulator_update(const network_accumulator& previous, network_accumulator& next, const network_delta& delta) {
#if defined(__AVX2__)
    for (Color p : perspectives) {
        const rows r = rows_of(delta, p);
        sum_rows(previous.values[p], r.added, r.added_count, r.removed, r.removed_count, next.values[p]);
    }
#else
    accumulator_update_plain(previous, next, delta);
#endif
}

}  // namespace velkoro
