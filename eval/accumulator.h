// The network's hidden-layer sums of one position, kept by make and unmake in each per-ply record.
#pragma once

#include <cstdint>

namespace velkoro {

// 768 inputs per perspective: (colour relative to the perspective, kind, square seen from the perspective).
// Both perspectives share one hidden layer; the output reads [side to move's half, other side's half].
constexpr int network_inputs = 2 * 6 * 64;
constexpr int network_hidden = 256;

// Hidden-layer sums before the clip, per perspective: values[White] and values[Black].
struct alignas(64) network_accumulator {
    int16_t values[2][network_hidden];
};

}  // namespace velkoro
