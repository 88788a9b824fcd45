// Transposition tables: the main bound table, the exact-score PV table, their probe scan and write procedures.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/conventions.h"

namespace velkoro {

// 16 bytes: both bounds of a position side by side, each with its own depth (0 = bound absent).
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
static_assert(sizeof(zobrist_entry) == 16);

struct zobrist_pv_entry {
    uint64_t key;
    int32_t value;
    uint16_t move;
    uint8_t depth;
    uint8_t age;
};
static_assert(sizeof(zobrist_pv_entry) == 16);

constexpr uint8_t flag_lower = 1;
constexpr uint8_t flag_upper = 2;
constexpr uint8_t flag_cut = 4;     // upper bound from a cut node's fail-low
constexpr uint8_t flag_all = 8;     // lower bound from an all node's fail-high
constexpr uint8_t flag_exact = 16;  // exact score of a principal-variation node

constexpr int zobrist_bucket = 4;
constexpr int zobrist_pv_size = 65536;  // 1 MiB
constexpr uint64_t zobrist_pv_hide = zobrist_pv_size - zobrist_bucket;

extern zobrist_entry* list_zobrist;
extern uint64_t zobrist_dimension;  // entries, a power of two
extern uint64_t list_hide;          // zobrist_dimension - 4: key to first entry of its bucket
extern uint8_t zobrist_initialization_flag;
extern zobrist_pv_entry list_zobrist_pv[zobrist_pv_size];
extern int64_t YEARS;  // 0..255, advanced once per search

// Entries of the main table for a Hash value in megabytes (rounded down to a power of two, at most 2^32).
uint64_t zobrist_entries_for(int64_t megabytes);

// Allocates and clears the main table at start-up (a smaller one when the memory is short), clears the PV
// table, YEARS = 0.
void initialization_zobrist(int64_t megabytes);
// The same for a new size between searches; false when the memory cannot be had: the old table stays.
bool table_resize(int64_t megabytes);
// Per mille of the first thousand entries written in the current search.
int hash_full();
// New game: clears both tables without reallocating, YEARS = 0.
void list_zobrist_clear();
void year_increase();

// Replacement score of an entry of either table: older searches first, then the shallowest.
inline int replacement_score(uint8_t age, int depth) { return static_cast<uint8_t>(age - YEARS) * 256 + 256 - depth; }
inline int replacement_score(const zobrist_entry& e) {
    return replacement_score(e.age, e.depth_lower > e.depth_upper ? e.depth_lower : e.depth_upper);
}
inline int replacement_score(const zobrist_pv_entry& e) { return replacement_score(e.age, e.depth); }

inline zobrist_entry* zobrist_bucket_of(uint64_t key) { return list_zobrist + (key & list_hide); }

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

// Probe scan of the bucket of `key`. For each entry with the key's lock, the entry's move becomes `hash_move`
// when its lower bound is the deepest seen so far; then `decide(view)` returns the score that ends the node or
// probe_miss. The view is the entry with its scores seen from the current ply; an age the decision gives it
// goes back to the entry. Refresh marks a deciding entry with the current age (main-search nodes do,
// quiescence not).
template <bool Refresh, typename Decide>
inline int32_t zobrist_probe(uint64_t key, uint32_t& hash_move, Decide decide) {
    zobrist_entry* bucket = zobrist_bucket_of(key);
    const uint32_t lock = static_cast<uint32_t>(key >> 32);
    const int here = ply();
    int deepest = 0;
    for (int i = 0; i < zobrist_bucket; ++i) {
        zobrist_entry& e = bucket[i];
        if (e.lock != lock) continue;
        if (e.move && e.depth_lower > deepest) {
            deepest = e.depth_lower;
            hash_move = e.move;
        }
        zobrist_entry view = e;
        view.value_lower = value_from_table(e.value_lower, here);
        view.value_upper = value_from_table(e.value_upper, here);
        const int32_t value = decide(view);
        if (view.age != e.age) e.age = view.age;
        if (value != probe_miss) {
            if constexpr (Refresh) e.age = static_cast<uint8_t>(YEARS);
            return value;
        }
    }
    return probe_miss;
}

// Bound writes under an explicit key (the exclusion search has its own) or the current position's key.
// Depths are half-plies; values are scores from the side to move's view.
void store_lower_fine(uint32_t move, int32_t value);
void store_upper_fine(int32_t value);
void store_lower(uint64_t key, int32_t depth, uint32_t move, int32_t value);
void store_lower_all(uint64_t key, int32_t depth, uint32_t move, int32_t value);
void store_upper(uint64_t key, int32_t depth, int32_t value);
void store_upper_cut(uint64_t key, int32_t depth, int32_t value);
inline void store_lower(int32_t depth, uint32_t move, int32_t value) { store_lower(DYNAMIC->key, depth, move, value); }
inline void store_lower_all(int32_t depth, uint32_t move, int32_t value) {
    store_lower_all(DYNAMIC->key, depth, move, value);
}
inline void store_upper(int32_t depth, int32_t value) { store_upper(DYNAMIC->key, depth, value); }
inline void store_upper_cut(int32_t depth, int32_t value) { store_upper_cut(DYNAMIC->key, depth, value); }

// Exact score of a principal-variation node with its best move, into both tables.
void Zobrist_accurate(uint32_t move, int32_t depth, int32_t value);

}  // namespace velkoro
