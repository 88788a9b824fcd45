// Float vectors as wide as the target's registers, through the compiler's vector types: sums that stay in
// registers across a loop, which g++ does not manage with plain arrays.
#pragma once

#include <cstring>

namespace velkoro::train {

#if defined(__AVX512F__)
constexpr int vector_floats = 16;
#elif defined(__AVX__)
constexpr int vector_floats = 8;
#else
constexpr int vector_floats = 4;
#endif

using float_vector = float __attribute__((vector_size(vector_floats * sizeof(float))));

inline float_vector load_vector(const float* at) {
    float_vector v;
    std::memcpy(&v, at, sizeof v);
    return v;
}
inline void store_vector(float* at, float_vector v) { std::memcpy(at, &v, sizeof v); }

}  // namespace velkoro::train
