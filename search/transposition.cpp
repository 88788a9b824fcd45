// The transposition tables: sizing, clearing, ageing and the write procedures.
#include "search/transposition.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "search/table_memory.h"

namespace velkoro {

thread_local constinit table_slot* list_zobrist = nullptr;
thread_local constinit uint64_t zobrist_dimension = 0;
thread_local constinit uint64_t list_hide = 0;
thread_local constinit table_slot* list_zobrist_pv = nullptr;
thread_local constinit int64_t YEARS = 0;

namespace {

// The tables this thread allocated, freed when it takes new ones.
thread_local constinit table_slot* owned_main = nullptr;
thread_local constinit uint64_t owned_entries = 0;
thread_local constinit table_slot* owned_pv = nullptr;

size_t table_bytes(uint64_t entries) { return entries * sizeof(table_slot); }
table_slot* main_table_take(uint64_t entries) {
    return static_cast<table_slot*>(table_memory_take(table_bytes(entries)));
}
void main_table_free(table_slot* table, uint64_t entries) { table_memory_free(table, table_bytes(entries)); }

// Set by every write: clearing a table nothing was written to since it was zeroed is skipped, so a fresh
// engine does not touch every page of a large table on its first new game.
std::atomic<bool> zobrist_written{false};

// A depth or score that does not fit its field saturates instead of wrapping into a different bound.
inline uint8_t depth_byte(int32_t depth) { return static_cast<uint8_t>(depth < 0 ? 0 : depth > 255 ? 255 : depth); }
inline int16_t value_word(int32_t value) {
    return static_cast<int16_t>(value < -32767 ? -32767 : value > 32767 ? 32767 : value);
}
inline uint8_t age_now() { return static_cast<uint8_t>(YEARS); }

inline void mark_written() {
    if (!zobrist_written.load(std::memory_order_relaxed)) zobrist_written.store(true, std::memory_order_relaxed);
}

// The slot of a bucket (of either table) that a new position takes over.
template <typename Read>
table_slot* victim_of(table_slot* bucket, Read read) {
    table_slot* victim = bucket;
    int best = 0;
    for (int i = 0; i < zobrist_bucket; ++i) {
        const int score = replacement_score(read(bucket[i]));
        if (score > best) best = score, victim = bucket + i;
    }
    return victim;
}
table_slot* main_victim(table_slot* bucket) { return victim_of(bucket, entry_read); }
table_slot* pv_victim(table_slot* bucket) { return victim_of(bucket, pv_entry_read); }

enum class bound_kind { lower, lower_all, upper, upper_cut };

// One write procedure: update in place the first entry with the lock that qualifies, else rewrite a victim whole.
template <bound_kind Kind>
void store(uint64_t key, uint8_t depth, uint32_t move, int32_t value) {
    mark_written();
    value = value_to_table(value, ply());
    table_slot* bucket = zobrist_bucket_of(key);
    const uint32_t lock = static_cast<uint32_t>(key >> 32);
    constexpr bool lower = Kind == bound_kind::lower || Kind == bound_kind::lower_all;
    for (int i = 0; i < zobrist_bucket; ++i) {
        zobrist_entry e = entry_read(bucket[i]);
        if (e.lock != lock) continue;
        bool fits;
        if constexpr (Kind == bound_kind::lower) fits = !(e.flags & flag_exact) && depth >= e.depth_lower;
        if constexpr (Kind == bound_kind::lower_all)
            fits = (e.depth_lower == 0 || (e.flags & flag_all)) && depth >= e.depth_lower;
        if constexpr (Kind == bound_kind::upper) fits = !(e.flags & flag_exact) && depth >= e.depth_upper;
        if constexpr (Kind == bound_kind::upper_cut)
            fits = (e.depth_upper == 0 || (e.flags & flag_cut)) && depth >= e.depth_upper;
        if (!fits) continue;
        e.age = age_now();
        if constexpr (lower) {
            e.depth_lower = depth;
            e.move = static_cast<uint16_t>(move);
            e.value_lower = value_word(value);
        } else {
            e.depth_upper = depth;
            e.value_upper = value_word(value);
        }
        if constexpr (Kind == bound_kind::lower) e.flags = static_cast<uint8_t>((e.flags | flag_lower) & ~flag_all);
        if constexpr (Kind == bound_kind::lower_all) e.flags |= flag_lower | flag_all;
        if constexpr (Kind == bound_kind::upper) e.flags = static_cast<uint8_t>((e.flags | flag_upper) & ~flag_cut);
        if constexpr (Kind == bound_kind::upper_cut) e.flags |= flag_upper | flag_cut;
        entry_write(bucket[i], e);
        return;
    }
    zobrist_entry e{};
    e.lock = lock;
    e.age = age_now();
    if constexpr (lower) {
        e.depth_lower = depth, e.move = static_cast<uint16_t>(move), e.value_lower = value_word(value);
        e.flags = Kind == bound_kind::lower_all ? flag_lower | flag_all : flag_lower;
    } else {
        e.depth_upper = depth, e.value_upper = value_word(value);
        e.flags = Kind == bound_kind::upper_cut ? flag_upper | flag_cut : flag_upper;
    }
    entry_write(*main_victim(bucket), e);
}

// Zeroed tables with a main table of `entries` entries in place of this thread's old ones; false, the old ones
// kept, when the memory cannot be had.
bool table_take(uint64_t entries) {
    table_slot* table = main_table_take(entries);
    auto* pv = owned_pv ? owned_pv : static_cast<table_slot*>(calloc(zobrist_pv_size, sizeof(table_slot)));
    if (!table || !pv) {
        main_table_free(table, entries);
        return false;
    }
    main_table_free(owned_main, owned_entries);
    owned_entries = entries;
    owned_main = list_zobrist = table;
    owned_pv = list_zobrist_pv = pv;
    zobrist_dimension = entries;
    list_hide = entries - zobrist_bucket;
    memset(list_zobrist_pv, 0, zobrist_pv_size * sizeof(table_slot));
    zobrist_written.store(false, std::memory_order_relaxed);
    YEARS = 0;
    return true;
}

}  // namespace

table_view table_current() { return {list_zobrist, zobrist_dimension, list_zobrist_pv, YEARS}; }

void table_use(const table_view& view) {
    list_zobrist = view.main;
    zobrist_dimension = view.dimension;
    list_hide = view.dimension - zobrist_bucket;
    list_zobrist_pv = view.pv;
    YEARS = view.years;
}

uint64_t zobrist_entries_for(int64_t megabytes) {
    if (megabytes < 1) megabytes = 1;
    const uint64_t power = std::bit_floor(static_cast<uint64_t>(megabytes));
    const uint64_t entries = power * (uint64_t{1} << 20) / sizeof(table_slot);
    return entries < (uint64_t{1} << 32) ? entries : uint64_t{1} << 32;
}

void initialization_zobrist(int64_t megabytes) {
    // At start-up a smaller table beats no engine: halve the size until the memory is there.
    for (uint64_t entries = zobrist_entries_for(megabytes); !table_take(entries); entries /= 2) {
        if (entries <= 4096) {
            printf("info string hash table allocation failed\n");
            fflush(stdout);
            abort();
        }
    }
}

bool table_resize(int64_t megabytes) { return table_take(zobrist_entries_for(megabytes)); }

void table_release() {
    main_table_free(owned_main, owned_entries);
    free(owned_pv);
    owned_main = owned_pv = list_zobrist = list_zobrist_pv = nullptr;
    owned_entries = zobrist_dimension = list_hide = 0;
}

int hash_full() {
    const uint64_t sample = zobrist_dimension < 1000 ? zobrist_dimension : 1000;
    int written = 0;
    for (uint64_t i = 0; i < sample; ++i) {
        const zobrist_entry e = entry_read(list_zobrist[i]);
        written += e.flags != 0 && e.age == static_cast<uint8_t>(YEARS);
    }
    return sample ? static_cast<int>(written * 1000 / sample) : 0;
}

void list_zobrist_clear() {
    if (zobrist_written.load(std::memory_order_relaxed)) {
        if (list_zobrist) table_memory_zero(list_zobrist, table_bytes(zobrist_dimension));
        if (list_zobrist_pv) memset(list_zobrist_pv, 0, zobrist_pv_size * sizeof(table_slot));
        zobrist_written.store(false, std::memory_order_relaxed);
    }
    YEARS = 0;
}

void table_ready() { table_memory_ready(); }

void year_increase() { YEARS = (YEARS + 1) & 255; }

// Quiescence writes carry depth 1: in place only over a bound no deeper than that.
void store_lower_fine(uint32_t move, int32_t value) { store<bound_kind::lower>(DYNAMIC->key, 1, move, value); }
void store_upper_fine(int32_t value) { store<bound_kind::upper>(DYNAMIC->key, 1, 0, value); }

void store_lower(uint64_t key, int32_t depth, uint32_t move, int32_t value) {
    store<bound_kind::lower>(key, depth_byte(depth), move, value);
}
void store_lower_all(uint64_t key, int32_t depth, uint32_t move, int32_t value) {
    store<bound_kind::lower_all>(key, depth_byte(depth), move, value);
}
void store_upper(uint64_t key, int32_t depth, int32_t value) {
    store<bound_kind::upper>(key, depth_byte(depth), 0, value);
}
void store_upper_cut(uint64_t key, int32_t depth, int32_t value) {
    store<bound_kind::upper_cut>(key, depth_byte(depth), 0, value);
}

void Zobrist_accurate(uint32_t move, int32_t depth, int32_t value) {
    move &= 0x7fff;
    mark_written();
    value = value_to_table(value, ply());
    const uint64_t key = DYNAMIC->key;
    const uint8_t d = depth_byte(depth);

    table_slot* pv = pv_bucket_of(key);
    table_slot* target = nullptr;
    for (int i = 0; i < zobrist_bucket && !target; ++i)
        if (pv_entry_read(pv[i]).key == key) target = pv + i;
    if (!target) target = pv_victim(pv);
    pv_entry_write(*target, {key, value, static_cast<uint16_t>(move), d, age_now()});

    table_slot* bucket = zobrist_bucket_of(key);
    const uint32_t lock = static_cast<uint32_t>(key >> 32);
    auto covered = [&](const table_slot& slot) {
        const zobrist_entry e = entry_read(slot);
        return e.lock == lock && (e.depth_lower > e.depth_upper ? e.depth_lower : e.depth_upper) <= d;
    };
    const zobrist_entry exact{
        lock, flag_exact, age_now(), d, d, static_cast<uint16_t>(move), value_word(value), value_word(value)};
    for (int i = 0; i < zobrist_bucket; ++i) {
        if (!covered(bucket[i])) continue;
        entry_write(bucket[i], exact);
        // Shallower duplicates later in the bucket go, marked as old so that they are replaced first.
        for (int j = i + 1; j < zobrist_bucket; ++j) {
            if (!covered(bucket[j])) continue;
            zobrist_entry old{};
            old.age = static_cast<uint8_t>(YEARS ^ 128);
            entry_write(bucket[j], old);
        }
        return;
    }
    entry_write(*main_victim(bucket), exact);
}

}  // namespace velkoro
