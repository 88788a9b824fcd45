// Inference: the clipped hidden layer of both perspectives, side to move first, through the output weights.
#include "eval/network.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace velkoro {

namespace {

// The output sum in units of network_qa * network_qb, scaled to centipawns (truncated toward zero).
int centipawns(int32_t output) { return static_cast<int>(int64_t{output} * NETWORK.scale / (network_qa * network_qb)); }

}  // namespace

int network_evaluate_plain(const network_accumulator& accumulator, Color side_to_move) {
    const int16_t* halves[2] = {accumulator.values[side_to_move], accumulator.values[side_to_move ^ 1]};
    int32_t sum = NETWORK.output_bias;
    for (int half = 0; half < 2; ++half) {
        const int16_t* weights = NETWORK.output_weights + half * network_hidden;
        for (int i = 0; i < network_hidden; ++i) {
            const int activation = halves[half][i] < 0            ? 0
                                   : halves[half][i] > network_qa ? network_qa
                                                                  : halves[half][i];
            sum += activation * weights[i];
        }
    }
    return centipawns(sum);
}

int network_evaluate(const network_accumulator& accumulator, Color side_to_move) {
#if defined(__AVX2__)
    const int16_t* halves[2] = {accumulator.values[side_to_move], accumulator.values[side_to_move ^ 1]};
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ceiling = _mm256_set1_epi16(network_qa);
    // Four sums side by side, so that the additions do not wait on one another.
    __m256i sums[4] = {zero, zero, zero, zero};
    for (int half = 0; half < 2; ++half) {
        const int16_t* weights = NETWORK.output_weights + half * network_hidden;
        for (int i = 0; i < network_hidden; i += 64) {
            for (int k = 0; k < 4; ++k) {
                const int at = i + 16 * k;
                __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(halves[half] + at));
                a = _mm256_min_epi16(_mm256_max_epi16(a, zero), ceiling);
                const __m256i w = _mm256_load_si256(reinterpret_cast<const __m256i*>(weights + at));
                // Pairs of at most 255 * 16000 each: exact in int32, as is the whole sum within the loader's bounds.
                sums[k] = _mm256_add_epi32(sums[k], _mm256_madd_epi16(a, w));
            }
        }
    }
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(sums[0], sums[1]), _mm256_add_epi32(sums[2], sums[3]));
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return centipawns(_mm_cvtsi128_si32(s) + NETWORK.output_bias);
#else
    return network_evaluate_plain(accumulator, side_to_move);
#endif
}

}  // namespace velkoro
