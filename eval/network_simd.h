// The vector operations the network kernels use, on the widest registers the target has: AVX-512, AVX2 or
// WebAssembly SIMD; none on other targets, where the kernels are plain C++.
#pragma once

#include <cstdint>

#if defined(__AVX512F__) && defined(__AVX512BW__)
#include <immintrin.h>
#define VELKORO_NETWORK_SIMD 512
#elif defined(__AVX2__)
#include <immintrin.h>
#define VELKORO_NETWORK_SIMD 256
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define VELKORO_NETWORK_SIMD 128
#endif

namespace velkoro::simd {

#if VELKORO_NETWORK_SIMD == 512
using vec = __m512i;
inline vec load(const int16_t* at) { return _mm512_load_si512(at); }
inline void store(int16_t* at, vec v) { _mm512_store_si512(at, v); }
inline vec add16(vec a, vec b) { return _mm512_add_epi16(a, b); }
inline vec sub16(vec a, vec b) { return _mm512_sub_epi16(a, b); }
inline vec clip16(vec a, vec low, vec high) { return _mm512_min_epi16(_mm512_max_epi16(a, low), high); }
// (a * a + 128) >> 8 for a in [0, 255]: (a * 128 * a + 2^14) >> 15, the rounded high half of the product.
inline vec square16(vec a) { return _mm512_mulhrs_epi16(_mm512_slli_epi16(a, 7), a); }
inline vec splat16(int16_t v) { return _mm512_set1_epi16(v); }
inline vec zero() { return _mm512_setzero_si512(); }
// Adjacent int16 products summed into int32, added to the sums.
inline vec madd16(vec sums, vec a, vec b) { return _mm512_add_epi32(sums, _mm512_madd_epi16(a, b)); }
inline vec add32(vec a, vec b) { return _mm512_add_epi32(a, b); }
inline int32_t sum32(vec v) {
    // Through memory: GCC 12 warns of an undefined register in every extraction and cast intrinsic.
    alignas(64) int32_t part[16];
    _mm512_store_si512(part, v);
    int32_t sum = 0;
    for (int32_t x : part) sum += x;
    return sum;
}
#elif VELKORO_NETWORK_SIMD == 256
using vec = __m256i;
inline vec load(const int16_t* at) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(at)); }
inline void store(int16_t* at, vec v) { _mm256_store_si256(reinterpret_cast<__m256i*>(at), v); }
inline vec add16(vec a, vec b) { return _mm256_add_epi16(a, b); }
inline vec sub16(vec a, vec b) { return _mm256_sub_epi16(a, b); }
inline vec clip16(vec a, vec low, vec high) { return _mm256_min_epi16(_mm256_max_epi16(a, low), high); }
inline vec square16(vec a) { return _mm256_mulhrs_epi16(_mm256_slli_epi16(a, 7), a); }
inline vec splat16(int16_t v) { return _mm256_set1_epi16(v); }
inline vec zero() { return _mm256_setzero_si256(); }
inline vec madd16(vec sums, vec a, vec b) { return _mm256_add_epi32(sums, _mm256_madd_epi16(a, b)); }
inline vec add32(vec a, vec b) { return _mm256_add_epi32(a, b); }
inline int32_t sum32(vec v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
}
#elif VELKORO_NETWORK_SIMD == 128
using vec = v128_t;
inline vec load(const int16_t* at) { return wasm_v128_load(at); }
inline void store(int16_t* at, vec v) { wasm_v128_store(at, v); }
inline vec add16(vec a, vec b) { return wasm_i16x8_add(a, b); }
inline vec sub16(vec a, vec b) { return wasm_i16x8_sub(a, b); }
inline vec clip16(vec a, vec low, vec high) { return wasm_i16x8_min(wasm_i16x8_max(a, low), high); }
// Saturates only for -32768 * -32768, which a in [0, 255] never gives.
inline vec square16(vec a) { return wasm_i16x8_q15mulr_sat(wasm_i16x8_shl(a, 7), a); }
inline vec splat16(int16_t v) { return wasm_i16x8_splat(v); }
inline vec zero() { return wasm_i64x2_const(0, 0); }
inline vec madd16(vec sums, vec a, vec b) { return wasm_i32x4_add(sums, wasm_i32x4_dot_i16x8(a, b)); }
inline vec add32(vec a, vec b) { return wasm_i32x4_add(a, b); }
inline int32_t sum32(vec v) {
    return wasm_i32x4_extract_lane(v, 0) + wasm_i32x4_extract_lane(v, 1) + wasm_i32x4_extract_lane(v, 2) +
           wasm_i32x4_extract_lane(v, 3);
}
#endif

#if defined(VELKORO_NETWORK_SIMD)
constexpr int lanes = VELKORO_NETWORK_SIMD / 16;  // int16 per register
#endif

}  // namespace velkoro::simd
