// The network's hidden-layer sums of one position, with what the last move changed, for each per-ply record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace velkoro {

// 768 inputs per perspective and king bucket: (colour relative to the perspective, kind, square seen from the
// perspective). Both perspectives share one hidden layer; the output reads [side to move's half, other side's].
constexpr int network_inputs = 2 * 6 * 64;
// The hidden sizes the kernels run: every one a whole number of vector blocks.
constexpr int network_hidden_sizes[] = {256, 512, 768, 1024};
constexpr int network_hidden_max = 1024;

// The pieces a move takes off and puts on: at most two of each (castling takes king and rook off and puts
// them back; a capture, en passant or a capturing promotion takes two off and puts one on).
struct network_change {
    uint8_t piece;
    uint8_t square;
};
struct network_delta {
    network_change removed[2]{};
    network_change added[2]{};
    uint8_t removed_count = 0;
    uint8_t added_count = 0;
    void remove(int piece, int square) {
        removed[removed_count++] = {static_cast<uint8_t>(piece), static_cast<uint8_t>(square)};
    }
    void add(int piece, int square) {
        added[added_count++] = {static_cast<uint8_t>(piece), static_cast<uint8_t>(square)};
    }
};

// Hidden-layer sums before the clip, per perspective: values[White] and values[Black], the first `hidden` of
// each in use (the network's hidden size); sized for the largest so that a record never reallocates. With
// king buckets each perspective's sums depend on its own king's square, noted beside them.
struct alignas(64) network_accumulator {
    int16_t values[2][network_hidden_max];
    uint8_t king[2];  // the square of White's king and of Black's king the sums were made with
    // Sums are made when an evaluation asks for them: until then a record holds what its move changed, and
    // which perspectives' sums are up to date (the storage pads the sums to 64 bytes anyway).
    uint8_t computed[2];
    network_delta delta;
};

// Storage the vector kernels may read with aligned loads.
template <class T>
struct network_allocator {
    using value_type = T;
    network_allocator() = default;
    template <class U>
    constexpr network_allocator(const network_allocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{64})); }
    void deallocate(T* p, size_t) { ::operator delete (p, std::align_val_t{64}); }
    friend bool operator==(network_allocator, network_allocator) { return true; }
};
template <class T>
using network_array = std::vector<T, network_allocator<T>>;

// A board's last sums of each perspective and view, with the board they were made from: a king's move into a
// view seen before changes those sums by the pieces that differ since, usually a handful. Sized for the network
// in use by accumulator_cache_fit, before a search (which allocates nothing) and whenever a load made it stale.
struct accumulator_cache {
    uint64_t generation = 0;      // of the network the entries belong to; 0 before the first use
    int views = 0;                // per perspective: two for each king bucket (files as they are, and reversed)
    network_array<int16_t> sums;  // [perspective][view][hidden]
    std::vector<std::array<uint8_t, 64>> seen;  // [perspective][view]: the board, empty squares 0
    std::vector<uint8_t> valid;                 // [perspective][view]
};

}  // namespace velkoro
