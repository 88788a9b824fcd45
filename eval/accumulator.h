// The network's hidden-layer sums of one position, kept by make and unmake in each per-ply record.
#pragma once

#include <cstdint>

namespace velkoro {

// 768 inputs per perspective and king bucket: (colour relative to the perspective, kind, square seen from the
// perspective). Both perspectives share one hidden layer; the output reads [side to move's half, other side's].
constexpr int network_inputs = 2 * 6 * 64;
// The hidden sizes the kernels run: every one a whole number of vector blocks.
constexpr int network_hidden_sizes[] = {256, 512, 768, 1024};
constexpr int network_hidden_max = 1024;

// Hidden-layer sums before the clip, per perspective: values[White] and values[Black], the first `hidden` of
// each in use (the network's hidden size); sized for the largest so that a record never reallocates. With
// king buckets each perspective's sums depend on its own king's square, noted beside them.
struct alignas(64) network_accumulator {
    int16_t values[2][network_hidden_max];
    uint8_t king[2];  // the square of White's king and of Black's king the sums were made with
};

}  // namespace velkoro
