// Transposition tables: the main bound table, the exact-score PV table, their probe scan and write procedures.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "search/table_memory.h"
#include "search/units.h"

namespace velkoro {

// Both bounds of a position side by side, each with its own depth (0 = bound absent): the view of one slot.
struct zobrist_entry {
    uint32_t lock;  // upper 32 bits of the key; the low bits chose the bucket
    uint8_t flags;
    uint8_t age;
    uint8_t depth_upper;
    uint8_t depth_lower;
    uint16_t move;  // belongs to the lower bound
    int16_t value_lower;
    int16_t value_upper;
};

struct zobrist_pv_entry {
    uint64_t key;
    int32_t value;
    uint16_t move;
    uint8_t depth;
    uint8_t age;
};

// The tables are shared by the threads of a search and read and written without a lock. An entry is two 64-bit
// words, each read and written whole; the first holds the lock (or key) exclusive-ored with the second, so that
// a read that meets halves of two different writes sees a lock that matches nothing. Moves read from the table
// are validated before they are made, as every stored move is.
struct table_slot {
    uint64_t word[2];
};
static_assert(sizeof(table_slot) == 16);

#if defined(__cpp_lib_atomic_ref)
inline uint64_t slot_word(const table_slot& slot, int i) {
    return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(slot.word[i])).load(std::memory_order_relaxed);
}
inline void slot_word_set(table_slot& slot, int i, uint64_t value) {
    std::atomic_ref<uint64_t>(slot.word[i]).store(value, std::memory_order_relaxed);
}
#else
// Standard libraries without atomic_ref (the web build's): the compiler's atomics do the same.
inline uint64_t slot_word(const table_slot& slot, int i) { return __atomic_load_n(&slot.word[i], __ATOMIC_RELAXED); }
inline void slot_word_set(table_slot& slot, int i, uint64_t value) {
    __atomic_store_n(&slot.word[i], value, __ATOMIC_RELAXED);
}
#endif

// The data word folded onto the lock's 32 bits.
constexpr uint64_t data_fold(uint64_t data) { return (data ^ (data >> 32)) & 0xffffffffu; }

inline zobrist_entry entry_read(const table_slot& slot) {
    const uint64_t data = slot_word(slot, 1);
    const uint64_t head = slot_word(slot, 0) ^ data_fold(data);
    return {static_cast<uint32_t>(head),      static_cast<uint8_t>(head >> 32), static_cast<uint8_t>(head >> 40),
            static_cast<uint8_t>(head >> 48), static_cast<uint8_t>(head >> 56), static_cast<uint16_t>(data),
            static_cast<int16_t>(data >> 16), static_cast<int16_t>(data >> 32)};
}
inline uint64_t entry_data(const zobrist_entry& e) {
    return uint64_t{e.move} | uint64_t{static_cast<uint16_t>(e.value_lower)} << 16 |
           uint64_t{static_cast<uint16_t>(e.value_upper)} << 32;
}
inline uint64_t entry_head(const zobrist_entry& e) {
    return uint64_t{e.lock} | uint64_t{e.flags} << 32 | uint64_t{e.age} << 40 | uint64_t{e.depth_upper} << 48 |
           uint64_t{e.depth_lower} << 56;
}
inline void entry_write(table_slot& slot, const zobrist_entry& e) {
    const uint64_t data = entry_data(e);
    slot_word_set(slot, 0, entry_head(e) ^ data_fold(data));
    slot_word_set(slot, 1, data);
}
// A new age for the entry as it was read; lost harmlessly when another write came in between.
inline void entry_age_set(table_slot& slot, zobrist_entry e, uint8_t age) {
    e.age = age;
    slot_word_set(slot, 0, entry_head(e) ^ data_fold(entry_data(e)));
}

inline zobrist_pv_entry pv_entry_read(const table_slot& slot) {
    const uint64_t data = slot_word(slot, 1);
    return {slot_word(slot, 0) ^ data, static_cast<int32_t>(data), static_cast<uint16_t>(data >> 32),
            static_cast<uint8_t>(data >> 48), static_cast<uint8_t>(data >> 56)};
}
inline void pv_entry_write(table_slot& slot, const zobrist_pv_entry& e) {
    const uint64_t data = uint64_t{static_cast<uint32_t>(e.value)} | uint64_t{e.move} << 32 | uint64_t{e.depth} << 48 |
                          uint64_t{e.age} << 56;
    slot_word_set(slot, 0, e.key ^ data);
    slot_word_set(slot, 1, data);
}

constexpr uint8_t flag_lower = 1;
constexpr uint8_t flag_upper = 2;
constexpr uint8_t flag_cut = 4;     // upper bound from a cut node's fail-low
constexpr uint8_t flag_all = 8;     // lower bound from an all node's fail-high
constexpr uint8_t flag_exact = 16;  // exact score of a principal-variation node

constexpr int zobrist_bucket = 4;
constexpr int zobrist_pv_size = 65536;  // 1 MiB
constexpr uint64_t zobrist_pv_hide = zobrist_pv_size - zobrist_bucket;

// What a search thread reads and writes the tables through: the tables of its search, their sizes and the age of
// the running search. Each worker holds a copy, taken as its search starts.
struct table_view {
    table_slot* list_zobrist = nullptr;
    uint64_t zobrist_dimension = 0;         // entries, a power of two
    uint64_t list_hide = 0;                 // zobrist_dimension - 4: key to first entry of its bucket
    table_slot* list_zobrist_pv = nullptr;  // zobrist_pv_size entries
    int64_t YEARS = 0;                      // 0..255, advanced once per search
    // Set by every write: clearing a table nothing was written to since it was zeroed is skipped, so a fresh
    // engine does not touch every page of a large table on its first new game.
    std::atomic<bool>* written = nullptr;
};

// Entries of the main table for a Hash value in megabytes (rounded down to a power of two, at most 2^32).
uint64_t zobrist_entries_for(int64_t megabytes);

// The tables of one search and their memory: the main bound table and the exact-score PV table, shared by the
// search's threads. A large main table is made ready in the background, on all cores: see ready().
class transposition_table {
  public:
    transposition_table() = default;
    ~transposition_table();
    transposition_table(const transposition_table&) = delete;
    transposition_table& operator=(const transposition_table&) = delete;

    // Zeroed tables for `megabytes` at start-up: a smaller main table when the memory is short, none never.
    void initialization(int64_t megabytes);
    // The same for a new size between searches; false when the memory cannot be had: the old tables stay.
    bool resize(int64_t megabytes);
    // Waits until the main table, new or cleared, is ready: a search waits before it starts, the protocol before
    // it says it is ready; anything else that reads or writes the table outside a search after a clear must
    // wait first.
    void ready();
    // New game: both tables cleared without reallocating, YEARS = 0; a large main table in the background.
    void clear();
    // The next search is one year younger than every entry written so far.
    void year_increase();
    // Frees the tables.
    void release();
    // What a search thread searches with.
    const table_view& view() const { return view_; }

  private:
    bool take(uint64_t entries);

    table_view view_;
    uint64_t owned_entries_ = 0;
    std::atomic<bool> written_{false};
    table_memory_work work_;
};

// Per mille of the first thousand entries written in the current search.
int hash_full(const table_view& t);

// Replacement score of an entry of either table: older searches first, then the shallowest.
inline int replacement_score(const table_view& t, uint8_t age, int depth) {
    return static_cast<uint8_t>(age - t.YEARS) * 256 + 256 - depth;
}
inline int replacement_score(const table_view& t, const zobrist_entry& e) {
    return replacement_score(t, e.age, e.depth_lower > e.depth_upper ? e.depth_lower : e.depth_upper);
}
inline int replacement_score(const table_view& t, const zobrist_pv_entry& e) {
    return replacement_score(t, e.age, e.depth);
}

inline table_slot* zobrist_bucket_of(const table_view& t, uint64_t key) { return t.list_zobrist + (key & t.list_hide); }
// Asks for the bucket of `key` ahead of its probe, so that the line comes while other work runs. Inlined always:
// GCC finds a function that only prefetches free of effects, and drops its calls.
[[gnu::always_inline]] inline void zobrist_prefetch(const table_view& t, uint64_t key) {
    __builtin_prefetch(zobrist_bucket_of(t, key));
}
inline table_slot* pv_bucket_of(const table_view& t, uint64_t key) {
    return t.list_zobrist_pv + (key & zobrist_pv_hide);
}

// Returned by a probe that found nothing decisive.
constexpr int32_t probe_miss = INT32_MIN;

// A mate score counts plies from the root; the tables keep it counted from the node that writes it, so that the
// same position met at another ply reads its own distance to the mate.
inline int32_t value_to_table(int32_t value, int ply) {
    return value > score_mate_zone ? value + ply : value < -score_mate_zone ? value - ply : value;
}
inline int16_t value_from_table(int16_t value, int ply) {
    return static_cast<int16_t>(value > score_mate_zone ? value - ply : value < -score_mate_zone ? value + ply : value);
}

// Probe scan of the bucket of `key` for a node at ply `here`. For each entry with the key's lock, the entry's
// move becomes `hash_move` when its lower bound is the deepest seen so far; then `decide(view)` returns the
// score that ends the node or probe_miss. The view is the entry with its scores seen from the node's ply; an age
// the decision gives it goes back to the entry. Refresh marks a deciding entry with the current age
// (main-search nodes do, quiescence not).
template <bool Refresh, typename Decide>
inline int32_t zobrist_probe(const table_view& t, int here, uint64_t key, uint32_t& hash_move, Decide decide) {
    table_slot* bucket = zobrist_bucket_of(t, key);
    const uint32_t lock = static_cast<uint32_t>(key >> 32);
    int deepest = 0;
    for (int i = 0; i < zobrist_bucket; ++i) {
        const zobrist_entry e = entry_read(bucket[i]);
        if (e.lock != lock) continue;
        if (e.move && e.depth_lower > deepest) {
            deepest = e.depth_lower;
            hash_move = e.move;
        }
        zobrist_entry view = e;
        view.value_lower = value_from_table(e.value_lower, here);
        view.value_upper = value_from_table(e.value_upper, here);
        const int32_t value = decide(view);
        uint8_t age = view.age;
        if (value != probe_miss && Refresh) age = static_cast<uint8_t>(t.YEARS);
        if (age != e.age) entry_age_set(bucket[i], e, age);
        if (value != probe_miss) return value;
    }
    return probe_miss;
}

// Bound writes of a node at ply `here` under its key (the exclusion search has a key of its own). Depths are
// half-plies; values are scores from the side to move's view.
void store_lower_fine(const table_view& t, int here, uint64_t key, uint32_t move, int32_t value);
void store_upper_fine(const table_view& t, int here, uint64_t key, int32_t value);
void store_lower(const table_view& t, int here, uint64_t key, int32_t depth, uint32_t move, int32_t value);
// A lower bound that names no move (an endgame table's verdict): the entry it updates in place keeps its move.
void store_lower_moveless(const table_view& t, int here, uint64_t key, int32_t depth, int32_t value);
void store_lower_all(const table_view& t, int here, uint64_t key, int32_t depth, uint32_t move, int32_t value);
void store_upper(const table_view& t, int here, uint64_t key, int32_t depth, int32_t value);
void store_upper_cut(const table_view& t, int here, uint64_t key, int32_t depth, int32_t value);

// Exact score of a principal-variation node with its best move, into both tables.
void Zobrist_accurate(const table_view& t, int here, uint64_t key, uint32_t move, int32_t depth, int32_t value);

}  // namespace velkoro
