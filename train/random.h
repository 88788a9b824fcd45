// The trainer's random numbers: a small generator started from the seed and what it is drawn for, so that each
// draw (the initial weights, an epoch's order) is the same however the run was interrupted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace velkoro::train {

// What a stream of draws is for; with the seed and an index (the epoch) they decide its start.
enum class draw : uint64_t { weights = 1, scale_sample, game_order, window_order };

struct random_stream {
    uint64_t state;
    random_stream(uint64_t seed, draw purpose, uint64_t index = 0) : state(seed) {
        state = next() ^ static_cast<uint64_t>(purpose) * 0x9E3779B97F4A7C15ULL;
        state = next() ^ index * 0xD1B54A32D192ED03ULL;
    }
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    uint64_t below(uint64_t n) { return next() % n; }
    float uniform(float low, float high) {
        return low + (high - low) * static_cast<float>(next() >> 40) * (1.0f / 16777216.0f);
    }
};

template <class T>
void shuffle(T* items, size_t count, random_stream& random) {
    for (size_t i = count; i > 1; --i) std::swap(items[i - 1], items[random.below(i)]);
}

}  // namespace velkoro::train
