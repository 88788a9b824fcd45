// The accumulator: hidden-layer sums of both perspectives, from scratch or by the pieces a move changes.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "eval/network.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace velkoro {

namespace {

constexpr Color perspectives[2] = {White, Black};

const int16_t* row_of(Color perspective, const network_change& change) {
    return NETWORK.feature_row(0, network_feature(perspective, change.piece, change.square));
}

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
    for (int i = 0; i < r.added_count; ++i) r.added[i] = row_of(perspective, delta.added[i]);
    for (int i = 0; i < r.removed_count; ++i) r.removed[i] = row_of(perspective, delta.removed[i]);
    return r;
}

// The feature rows of the pieces on the board for one perspective; returns how many.
int board_rows(const uint8_t board[64], Color perspective, const int16_t* out[64]) {
    int count = 0;
    for (int square = 0; square < 64; ++square)
        if (piece_kind(board[square]) != 0)
            out[count++] = NETWORK.feature_row(0, network_feature(perspective, board[square], square));
    return count;
}

// Sums wrap as int16 would: the loader's bounds keep real boards away from it, and both paths agree anyway.
int16_t wrap(int value) { return static_cast<int16_t>(value); }

// out = start + the added rows - the removed rows, in plain C++: one pass per row, loops the compiler
// vectorises for whatever the target has.
void sum_rows_plain(const int16_t* start, const int16_t* const* added, int added_count, const int16_t* const* removed,
                    int removed_count, int16_t* out) {
    const int hidden = NETWORK.hidden;
    if (out != start) std::copy_n(start, hidden, out);
    for (int a = 0; a < added_count; ++a)
        for (int i = 0; i < hidden; ++i) out[i] = wrap(out[i] + added[a][i]);
    for (int s = 0; s < removed_count; ++s)
        for (int i = 0; i < hidden; ++i) out[i] = wrap(out[i] - removed[s][i]);
}

#if defined(__AVX2__)
constexpr int lanes = 16;  // int16 per register
constexpr int held = 8;    // registers summed at once
static_assert(std::all_of(std::begin(network_hidden_sizes), std::end(network_hidden_sizes),
                          [](int h) { return h % (lanes * held) == 0; }));

__m256i load(const int16_t* at) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(at)); }
void store(int16_t* at, __m256i value) { _mm256_store_si256(reinterpret_cast<__m256i*>(at), value); }

// The same with the hidden size known to the compiler, a block of registers at a time.
template <int Hidden>
void sum_rows_vector(const int16_t* start, const int16_t* const* added, int added_count, const int16_t* const* removed,
                     int removed_count, int16_t* out) {
    for (int base = 0; base < Hidden; base += lanes * held) {
        __m256i sum[held];
        for (int r = 0; r < held; ++r) sum[r] = load(start + base + r * lanes);
        for (int i = 0; i < added_count; ++i)
            for (int r = 0; r < held; ++r) sum[r] = _mm256_add_epi16(sum[r], load(added[i] + base + r * lanes));
        for (int i = 0; i < removed_count; ++i)
            for (int r = 0; r < held; ++r) sum[r] = _mm256_sub_epi16(sum[r], load(removed[i] + base + r * lanes));
        for (int r = 0; r < held; ++r) store(out + base + r * lanes, sum[r]);
    }
}

void sum_rows(const int16_t* start, const int16_t* const* added, int added_count, const int16_t* const* removed,
              int removed_count, int16_t* out) {
    switch (NETWORK.hidden) {
        case 256:
            return sum_rows_vector<256>(start, added, added_count, removed, removed_count, out);
        case 512:
            return sum_rows_vector<512>(start, added, added_count, removed, removed_count, out);
        case 768:
            return sum_rows_vector<768>(start, added, added_count, removed, removed_count, out);
        case 1024:
            return sum_rows_vector<1024>(start, added, added_count, removed, removed_count, out);
    }
}
#else
void sum_rows(const int16_t* start, const int16_t* const* added, int added_count, const int16_t* const* removed,
              int removed_count, int16_t* out) {
    sum_rows_plain(start, added, added_count, removed, removed_count, out);
}
#endif

}  // namespace

void accumulator_refresh_plain(network_accumulator& accumulator, const uint8_t board[64]) {
    for (Color p : perspectives) {
        const int16_t* features[64];
        const int count = board_rows(board, p, features);
        sum_rows_plain(NETWORK.feature_bias.data(), features, count, nullptr, 0, accumulator.values[p]);
    }
}

void accumulator_update_plain(const network_accumulator& previous, network_accumulator& next,
                              const network_delta& delta) {
    for (Color p : perspectives) {
        const rows r = rows_of(delta, p);
        sum_rows_plain(previous.values[p], r.added, r.added_count, r.removed, r.removed_count, next.values[p]);
    }
}

void accumulator_refresh(network_accumulator& accumulator, const uint8_t board[64]) {
    for (Color p : perspectives) {
        const int16_t* features[64];
        const int count = board_rows(board, p, features);
        sum_rows(NETWORK.feature_bias.data(), features, count, nullptr, 0, accumulator.values[p]);
    }
}

void accumulator_update(const network_accumulator& previous, network_accumulator& next, const network_delta& delta) {
    for (Color p : perspectives) {
        const rows r = rows_of(delta, p);
        sum_rows(previous.values[p], r.added, r.added_count, r.removed, r.removed_count, next.values[p]);
    }
}

bool accumulator_equal(const network_accumulator& a, const network_accumulator& b) {
    const size_t bytes = sizeof(int16_t) * static_cast<size_t>(NETWORK.hidden);
    return memcmp(a.values[0], b.values[0], bytes) == 0 && memcmp(a.values[1], b.values[1], bytes) == 0;
}

}  // namespace velkoro
