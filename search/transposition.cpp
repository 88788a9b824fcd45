// The transposition tables: sizing, clearing, ageing and the write procedures.
#include "search/transposition.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velkoro {

namespace {

size_t table_bytes(uint64_t entries) { return entries * sizeof(table_slot); }

// A depth or score that does not fit its field saturates instead of wrapping into a different bound.
inline uint8_t depth_byte(int32_t depth) { return static_cast<uint8_t>(depth < 0 ? 0 : depth > 255 ? 255 : depth); }
// A score of 40000 is kept as 32767; a bare cast would turn it into -25536, a win into a loss.
inline int16_t value_word(int32_t value) {
    return static_cast<int16_t>(value < -32767 ? -32767 : value > 32767 ? 32767 : value);
}
// YEARS stays within 0 to 255, so the cast loses nothing.
inline uint8_t age_now(const table_view& t) { return static_cast<uint8_t>(t.YEARS); }

inline void mark_written(const table_view& t) {
    // The flag is read first so that threads sharing the table do not all keep writing the same
    // cache line; after the first store this is only a load.
    if (!t.written->load(std::memory_order_relaxed)) t.written->store(true, std::memory_order_relaxed);
}

// The slot of a bucket (of either table) that a new position takes over.
template <typename Read>
table_slot* victim_of(const table_view& t, table_slot* bucket, Read read) {
    // The first slot goes when no score is above 0, and on a tie the earlier slot goes.
    table_slot* victim = bucket;
    int best = 0;
    for (int i = 0; i < zobrist_bucket; ++i) {
        const int score = replacement_score(t, read(bucket[i]));
        if (score > best) best = score, victim = bucket + i;
    }
    return victim;
}
table_slot* main_victim(const table_view& t, table_slot* bucket) { return victim_of(t, bucket, entry_read); }
table_slot* pv_victim(const table_view& t, table_slot* bucket) { return victim_of(t, bucket, pv_entry_read); }

// The plain kinds leave exact entries alone. lower_all and upper_cut are weaker: in place they
// replace only an empty bound or one with their own mark, never a plain one.
enum class bound_kind { lower, lower_all, upper, upper_cut };

// One write procedure: update in place the first entry with the lock that qualifies, else rewrite a victim whole.
// A lower bound without a move of its own (Moveless) leaves the move of an entry it updates in place.
template <bound_kind Kind, bool Moveless = false>
void store(const table_view& t, int here, uint64_t key, uint8_t depth, uint32_t move, int32_t value) {
    mark_written(t);
    value = value_to_table(value, here);
    table_slot* bucket = zobrist_bucket_of(t, key);
    // A slot keeps only the upper half of the key, so positions in one bucket that agree in it are
    // taken for the same one.
    const uint32_t lock = static_cast<uint32_t>(key >> 32);
    constexpr bool lower = Kind == bound_kind::lower || Kind == bound_kind::lower_all;
    for (int i = 0; i < zobrist_bucket; ++i) {
        zobrist_entry e = entry_read(bucket[i]);
        if (e.lock != lock) continue;
        bool fits;
        // Equal depth qualifies, so the newer result wins. With a plain lower bound of depth 8
        // stored, a new one of depth 6 does not fit, and the loop looks for another entry with the
        // lock.
        if constexpr (Kind == bound_kind::lower) fits = !(e.flags & flag_exact) && depth >= e.depth_lower;
        if constexpr (Kind == bound_kind::lower_all)
            fits = (e.depth_lower == 0 || (e.flags & flag_all)) && depth >= e.depth_lower;
        // Each side has a depth of its own, so one entry can hold a lower bound of depth 10 beside
        // an upper bound of depth 6.
        if constexpr (Kind == bound_kind::upper) fits = !(e.flags & flag_exact) && depth >= e.depth_upper;
        if constexpr (Kind == bound_kind::upper_cut)
            fits = (e.depth_upper == 0 || (e.flags & flag_cut)) && depth >= e.depth_upper;
        // Passing over an entry that does not fit can leave several entries with one lock in a
        // bucket; Zobrist_accurate clears away the shallower ones.
        if (!fits) continue;
        e.age = age_now(t);
        // Only the side being written changes; the other bound, its depth and its value stay in
        // the entry.
        if constexpr (lower) {
            e.depth_lower = depth;
            if (!Moveless) e.move = static_cast<uint16_t>(move);
            e.value_lower = value_word(value);
        } else {
            e.depth_upper = depth;
            e.value_upper = value_word(value);
        }
        // Clearing flag_all makes this a plain bound, which a later lower_all write no longer
        // replaces in place.
        if constexpr (Kind == bound_kind::lower) e.flags = static_cast<uint8_t>((e.flags | flag_lower) & ~flag_all);
        if constexpr (Kind == bound_kind::lower_all) e.flags |= flag_lower | flag_all;
        if constexpr (Kind == bound_kind::upper) e.flags = static_cast<uint8_t>((e.flags | flag_upper) & ~flag_cut);
        if constexpr (Kind == bound_kind::upper_cut) e.flags |= flag_upper | flag_cut;
        entry_write(bucket[i], e);
        return;
    }
    // Starting from zero leaves the other side at depth 0, which marks it as empty.
    zobrist_entry e{};
    e.lock = lock;
    e.age = age_now(t);
    if constexpr (lower) {
        e.depth_lower = depth, e.move = static_cast<uint16_t>(move), e.value_lower = value_word(value);
        e.flags = Kind == bound_kind::lower_all ? flag_lower | flag_all : flag_lower;
    } else {
        e.depth_upper = depth, e.value_upper = value_word(value);
        e.flags = Kind == bound_kind::upper_cut ? flag_upper | flag_cut : flag_upper;
    }
    entry_write(*main_victim(t, bucket), e);
}

}  // namespace

uint64_t zobrist_entries_for(int64_t megabytes) {
    // At least 1, since bit_floor of 0 is 0 and would give an empty table.
    if (megabytes < 1) megabytes = 1;
    // Rounds down to a power of two: 100 megabytes become 64.
    const uint64_t power = std::bit_floor(static_cast<uint64_t>(megabytes));
    const uint64_t entries = power * (uint64_t{1} << 20) / sizeof(table_slot);
    return entries < (uint64_t{1} << 32) ? entries : uint64_t{1} << 32;
}

transposition_table::~transposition_table() { release(); }

// Zeroed tables with a main table of `entries` entries in place of the old ones; false, the old ones kept, when
// the memory cannot be had.
bool transposition_table::take(uint64_t entries) {
    // The new table is taken while the old one is still held, which is what lets a failure keep
    // the old one; for a moment both need memory.
    auto* table = static_cast<table_slot*>(table_memory_take(work_, table_bytes(entries)));
    table_slot* pv = view_.list_zobrist_pv;
    if (!pv) pv = static_cast<table_slot*>(calloc(zobrist_pv_size, sizeof(table_slot)));
    if (!table || !pv) {
        table_memory_free(work_, table, table_bytes(entries));
        // The PV table is allocated once and reused, so on failure it is freed only if this call
        // allocated it.
        if (pv != view_.list_zobrist_pv) free(pv);
        return false;
    }
    table_memory_free(work_, view_.list_zobrist, table_bytes(owned_entries_));
    // Changed only after the old table is freed, because that call needs the old size.
    owned_entries_ = entries;
    view_.list_zobrist = table;
    view_.list_zobrist_pv = pv;
    view_.zobrist_dimension = entries;
    // The last index at which a whole bucket still fits in the table.
    view_.list_hide = entries - zobrist_bucket;
    // Copies of the view, such as the one in a helper's root_copy, reach the same flag through
    // this pointer, so clear() learns of their writes too.
    view_.written = &written_;
    // A reused PV table still holds the old entries, so it is zeroed here along with the fresh
    // main table.
    memset(view_.list_zobrist_pv, 0, zobrist_pv_size * sizeof(table_slot));
    written_.store(false, std::memory_order_relaxed);
    view_.YEARS = 0;
    return true;
}

void transposition_table::initialization(int64_t megabytes) {
    // At start-up a smaller table beats no engine: halve the size until the memory is there.
    for (uint64_t entries = zobrist_entries_for(megabytes); !take(entries); entries /= 2) {
        // Reached only after a failed attempt: once a table of 4096 entries or fewer cannot be had
        // either, there is nothing smaller to try.
        if (entries <= 4096) {
            printf("info string hash table allocation failed\n");
            fflush(stdout);
            abort();
        }
    }
}

// One attempt at the size asked for, without halving. On success the old contents are gone; on
// false the old table stays in use with its entries.
bool transposition_table::resize(int64_t megabytes) { return take(zobrist_entries_for(megabytes)); }

void transposition_table::release() {
    table_memory_free(work_, view_.list_zobrist, table_bytes(owned_entries_));
    free(view_.list_zobrist_pv);
    // The view is reset so that a later release or the destructor does not free the same memory
    // again.
    view_ = table_view{};
    owned_entries_ = 0;
}

void transposition_table::ready() { table_memory_ready(work_); }

void transposition_table::clear() {
    // Zeroing a large table is slow, so it is skipped when nothing was stored since the last time.
    // No search may be storing meanwhile, or its entries could remain behind a flag that says the
    // table is empty.
    if (written_.load(std::memory_order_relaxed)) {
        if (view_.list_zobrist) table_memory_zero(work_, view_.list_zobrist, table_bytes(view_.zobrist_dimension));
        if (view_.list_zobrist_pv) memset(view_.list_zobrist_pv, 0, zobrist_pv_size * sizeof(table_slot));
        written_.store(false, std::memory_order_relaxed);
    }
    view_.YEARS = 0;
}

// Wraps from 255 to 0 to fit the age byte, so an entry left untouched for 256 steps looks current
// again.
void transposition_table::year_increase() { view_.YEARS = (view_.YEARS + 1) & 255; }

int hash_full(const table_view& t) {
    // Per mille over the first 1000 slots, counting only entries of the current year: 250 of 1000
    // gives 250. A smaller table is scaled up, 128 of 512 also giving 250, and an empty one gives
    // 0.
    const uint64_t sample = t.zobrist_dimension < 1000 ? t.zobrist_dimension : 1000;
    int written = 0;
    for (uint64_t i = 0; i < sample; ++i) {
        const zobrist_entry e = entry_read(t.list_zobrist[i]);
        written += e.flags != 0 && e.age == static_cast<uint8_t>(t.YEARS);
    }
    return sample ? static_cast<int>(written * 1000 / sample) : 0;
}

// Quiescence writes carry depth 1: in place only over a bound no deeper than that.
void store_lower_fine(const table_view& t, int here, uint64_t key, uint32_t move, int32_t value) {
    store<bound_kind::lower>(t, here, key, 1, move, value);
}
void store_upper_fine(const table_view& t, int here, uint64_t key, int32_t value) {
    store<bound_kind::upper>(t, here, key, 1, 0, value);
}

void store_lower(const table_view& t, int here, uint64_t key, int32_t depth, uint32_t move, int32_t value) {
    store<bound_kind::lower>(t, here, key, depth_byte(depth), move, value);
}
void store_lower_moveless(const table_view& t, int here, uint64_t key, int32_t depth, int32_t value) {
    store<bound_kind::lower, true>(t, here, key, depth_byte(depth), 0, value);
}
void store_lower_all(const table_view& t, int here, uint64_t key, int32_t depth, uint32_t move, int32_t value) {
    store<bound_kind::lower_all>(t, here, key, depth_byte(depth), move, value);
}
void store_upper(const table_view& t, int here, uint64_t key, int32_t depth, int32_t value) {
    store<bound_kind::upper>(t, here, key, depth_byte(depth), 0, value);
}
void store_upper_cut(const table_view& t, int here, uint64_t key, int32_t depth, int32_t value) {
    // The flag_cut this sets keeps the normal all-node search from ending on the bound, though the
    // exclusion search may.
    store<bound_kind::upper_cut>(t, here, key, depth_byte(depth), 0, value);
}

// Writes an exact score to both tables: first to the PV table, then to the main one, where it
// replaces what it covers of the same position.
void Zobrist_accurate(const table_view& t, int here, uint64_t key, uint32_t move, int32_t depth, int32_t value) {
    move &= 0x7fff;
    mark_written(t);
    value = value_to_table(value, here);
    const uint8_t d = depth_byte(depth);

    table_slot* pv = pv_bucket_of(t, key);
    table_slot* target = nullptr;
    // The PV table holds the whole key, so a match here does not rest on half of it as in the main
    // table.
    for (int i = 0; i < zobrist_bucket && !target; ++i)
        if (pv_entry_read(pv[i]).key == key) target = pv + i;
    if (!target) target = pv_victim(t, pv);
    pv_entry_write(*target, {key, value, static_cast<uint16_t>(move), d, age_now(t)});

    table_slot* bucket = zobrist_bucket_of(t, key);
    const uint32_t lock = static_cast<uint32_t>(key >> 32);
    // Covered means the same lock and neither bound deeper than the new result. With bounds of
    // depth 9 and 4, a result of depth 8 leaves the entry alone, while one of depth 9 replaces it.
    auto covered = [&](const table_slot& slot) {
        const zobrist_entry e = entry_read(slot);
        return e.lock == lock && (e.depth_lower > e.depth_upper ? e.depth_lower : e.depth_upper) <= d;
    };
    // Both bounds get the same value and depth. With flag_exact set, plain lower and upper writes
    // pass this entry by, even deeper ones.
    const zobrist_entry exact{
        lock, flag_exact, age_now(t), d, d, static_cast<uint16_t>(move), value_word(value), value_word(value)};
    for (int i = 0; i < zobrist_bucket; ++i) {
        if (!covered(bucket[i])) continue;
        entry_write(bucket[i], exact);
        // Shallower duplicates later in the bucket go, marked as old so that they are replaced first.
        for (int j = i + 1; j < zobrist_bucket; ++j) {
            if (!covered(bucket[j])) continue;
            zobrist_entry old{};
            // Flipping the top bit puts the age 128 steps away, the farthest possible on a ring of
            // 256: year 5 gives 133, year 200 gives 72. The other fields stay zero, so hash_full
            // does not count the slot.
            old.age = static_cast<uint8_t>(t.YEARS ^ 128);
            entry_write(bucket[j], old);
        }
        return;
    }
    // With nothing covered, a deeper entry of the same position may be in the bucket; the exact
    // score then takes whichever slot the replacement scores choose.
    entry_write(*main_victim(t, bucket), exact);
}

}  // namespace velkoro
