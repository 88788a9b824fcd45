// Inference: the clipped (or squared) hidden layer of both perspectives, side to move first, through the output
// weights.
#include "eval/network.h"
#include "eval/network_simd.h"

namespace velkoro {

namespace {

// The output sum in units of network_qa * network_qb, scaled to centipawns (truncated toward zero).
int centipawns(int32_t output) { return static_cast<int>(int64_t{output} * NETWORK.scale / (network_qa * network_qb)); }

#if defined(VELKORO_NETWORK_SIMD)
// The hidden size known to the compiler; four sums side by side, so that the additions do not wait on one another.
template <int Hidden, bool Squared>
int32_t output_sum(const int16_t* const halves[2], const int16_t* weights) {
    using namespace simd;
    constexpr int step = 4 * lanes;
    static_assert(Hidden % step == 0);
    const vec floor = zero();
    const vec ceiling = splat16(network_qa);
    vec sums[4] = {zero(), zero(), zero(), zero()};
    for (int half = 0; half < 2; ++half) {
        const int16_t* w = weights + half * Hidden;
        for (int i = 0; i < Hidden; i += step)
            for (int k = 0; k < 4; ++k) {
                const int at = i + lanes * k;
                vec active = clip16(load(halves[half] + at), floor, ceiling);
                if constexpr (Squared) active = square16(active);
                // Pairs of at most 255 * 16000 each: exact in int32, as is the whole sum within the loader's bounds.
                sums[k] = madd16(sums[k], active, load(w + at));
            }
    }
    return sum32(add32(add32(sums[0], sums[1]), add32(sums[2], sums[3])));
}

template <int Hidden>
int32_t output_sum(const int16_t* const halves[2], const int16_t* weights) {
    return NETWORK.activation == network_activation::squared ? output_sum<Hidden, true>(halves, weights)
                                                             : output_sum<Hidden, false>(halves, weights);
}
#endif

}  // namespace

int network_evaluate_plain(const network_accumulator& accumulator, Color side_to_move, int pieces) {
    const int hidden = NETWORK.hidden;
    if (hidden == 0) return 0;
    const int bucket = network_output_bucket(pieces);
    const int16_t* halves[2] = {accumulator.values[side_to_move], accumulator.values[side_to_move ^ 1]};
    const bool squared = NETWORK.activation == network_activation::squared;
    int32_t sum = NETWORK.output_bias[bucket];
    for (int half = 0; half < 2; ++half) {
        const int16_t* weights = NETWORK.output_weights.data() + (2 * bucket + half) * hidden;
        for (int i = 0; i < hidden; ++i) {
            const int clipped = halves[half][i] < 0 ? 0 : halves[half][i] > network_qa ? network_qa : halves[half][i];
            sum += (squared ? network_square(clipped) : clipped) * weights[i];
        }
    }
    return centipawns(sum);
}

int network_evaluate(const network_accumulator& accumulator, Color side_to_move, int pieces) {
#if defined(VELKORO_NETWORK_SIMD)
    const int bucket = network_output_bucket(pieces);
    const int16_t* const halves[2] = {accumulator.values[side_to_move], accumulator.values[side_to_move ^ 1]};
    const int hidden = NETWORK.hidden;
    const int16_t* weights = NETWORK.output_weights.data() + 2 * bucket * hidden;
    int32_t sum;
    switch (hidden) {
        case 256:
            sum = output_sum<256>(halves, weights);
            break;
        case 512:
            sum = output_sum<512>(halves, weights);
            break;
        case 768:
            sum = output_sum<768>(halves, weights);
            break;
        case 1024:
            sum = output_sum<1024>(halves, weights);
            break;
        default:
            return 0;  // no network loaded
    }
    return centipawns(sum + NETWORK.output_bias[bucket]);
#else
    return network_evaluate_plain(accumulator, side_to_move, pieces);
#endif
}

}  // namespace velkoro
