// The transposition tables: sizing, the probe's hash move, in-place writes and victims, exact scores, ageing.
#include "search/transposition.h"

#include <gtest/gtest.h>

#include "protocol/engine.h"
#include "search_support.h"

namespace velkoro {
namespace {

using testing_support::start_search_tables;

// Keys of one bucket that differ only in their lock.
constexpr uint64_t key_of(uint32_t lock, uint64_t bucket = 40) { return uint64_t{lock} << 32 | bucket * 4; }

// The entry of a key as it stands whenever it is looked at.
struct entry_now {
    uint64_t key;
    mutable zobrist_entry seen{};
    const zobrist_entry* operator->() const {
        seen = *testing_support::entry_of(key);
        return &seen;
    }
};
// Slot i of a bucket as it stands.
zobrist_entry at(const table_slot* bucket, int i) { return entry_read(bucket[i]); }

struct table_test : ::testing::Test {
    void SetUp() override {
        start_search_tables();
        game_board().current = game_board().dynamic_initial + 1;
    }
    static table_slot* bucket(uint64_t key = key_of(1)) { return zobrist_bucket_of(engine_worker().table, key); }
    static uint32_t probe_move(uint64_t key) {
        uint32_t move = 0;
        zobrist_probe<false>(engine_worker().table, ply(engine_worker()), key, move,
                             [](const zobrist_entry&) { return probe_miss; });
        return move;
    }
};

TEST(table_size, rounds_down_to_a_power_of_two_without_overflow) {
    struct case_t {
        int64_t megabytes;
        uint64_t entries;
    };
    const case_t cases[] = {{4, 1 << 18},
                            {100, 4194304},
                            {256, 1 << 24},
                            {2048, uint64_t{1} << 27},
                            {3000, uint64_t{1} << 27},
                            {16384, uint64_t{1} << 30}};
    for (const case_t& c : cases) EXPECT_EQ(zobrist_entries_for(c.megabytes), c.entries) << c.megabytes;
}

TEST(table_size, allocation_sets_the_mask_and_clears) {
    start_search_tables();
    table_resize_to(100);
    EXPECT_EQ(engine_worker().table.zobrist_dimension, 4194304u);
    EXPECT_EQ(engine_worker().table.list_hide, 4194300u);
    EXPECT_EQ(engine_worker().table.YEARS, 0);
    store_upper(engine_worker().table, ply(engine_worker()), key_of(9), 6, 12);
    table_resize_to(4);
    EXPECT_EQ(engine_worker().table.zobrist_dimension, 262144u);
    EXPECT_EQ(engine_worker().table.list_hide, 262140u);
    EXPECT_EQ(testing_support::entries_with_lock(key_of(9)), 0);
}

TEST_F(table_test, hash_move_is_the_deepest_lower_bound_earliest_on_a_tie) {
    store_lower(engine_worker().table, ply(engine_worker()), key_of(7), 6, 0x111, 50);
    EXPECT_EQ(probe_move(key_of(7)), 0x111u);
    // An all-node lower bound does not overwrite a plain one in place: a second entry with the lock appears.
    store_lower_all(engine_worker().table, ply(engine_worker()), key_of(7), 6, 0x222, 60);
    EXPECT_EQ(testing_support::entries_with_lock(key_of(7)), 2);
    EXPECT_EQ(probe_move(key_of(7)), 0x111u);
    store_lower_all(engine_worker().table, ply(engine_worker()), key_of(7), 10, 0x222, 60);
    EXPECT_EQ(probe_move(key_of(7)), 0x222u);
}

TEST_F(table_test, a_moveless_lower_bound_gives_no_hash_move) {
    store_lower(engine_worker().table, ply(engine_worker()), key_of(3), 12, 0, 80);
    EXPECT_EQ(probe_move(key_of(3)), 0u);
    uint32_t move = 0;
    const int32_t v =
        zobrist_probe<true>(engine_worker().table, ply(engine_worker()), key_of(3), move, [](const zobrist_entry& e) {
            return e.depth_lower >= 12 && e.value_lower >= 70 ? int32_t{e.value_lower} : probe_miss;
        });
    EXPECT_EQ(v, 80);
    EXPECT_EQ(move, 0u);
}

TEST_F(table_test, only_a_deciding_entry_of_a_main_search_probe_takes_the_current_age) {
    table_ages_to(3);
    store_upper(engine_worker().table, ply(engine_worker()), key_of(11), 8, -40);
    table_year_increase();
    const entry_now e{key_of(11)};
    uint32_t move = 0;
    auto upper_below = [](int32_t beta) {
        return [beta](const zobrist_entry& x) {
            return x.depth_upper && x.value_upper < beta ? int32_t{x.value_upper} : probe_miss;
        };
    };
    EXPECT_EQ(zobrist_probe<true>(engine_worker().table, ply(engine_worker()), key_of(11), move, upper_below(-50)),
              probe_miss);
    EXPECT_EQ(e->age, 3);
    EXPECT_EQ(zobrist_probe<false>(engine_worker().table, ply(engine_worker()), key_of(11), move, upper_below(0)), -40);
    EXPECT_EQ(e->age, 3);
    EXPECT_EQ(zobrist_probe<true>(engine_worker().table, ply(engine_worker()), key_of(11), move, upper_below(0)), -40);
    EXPECT_EQ(e->age, 4);
    table_ages_to(0);
}

TEST_F(table_test, bounds_of_one_position_share_an_entry) {
    store_lower(engine_worker().table, ply(engine_worker()), key_of(5), 8, 0x123, 40);
    store_upper(engine_worker().table, ply(engine_worker()), key_of(5), 6, 90);
    ASSERT_EQ(testing_support::entries_with_lock(key_of(5)), 1);
    const entry_now e{key_of(5)};
    EXPECT_EQ(e->depth_lower, 8);
    EXPECT_EQ(e->value_lower, 40);
    EXPECT_EQ(e->move, 0x123);
    EXPECT_EQ(e->depth_upper, 6);
    EXPECT_EQ(e->value_upper, 90);
    EXPECT_EQ(e->flags, flag_lower | flag_upper);
    // A shallower bound of the same kind does not replace a deeper one in place.
    store_upper(engine_worker().table, ply(engine_worker()), key_of(5), 4, 10);
    EXPECT_EQ(testing_support::entries_with_lock(key_of(5)), 2);
    EXPECT_EQ(e->value_upper, 90);
}

TEST_F(table_test, cut_and_all_marks_follow_their_writers) {
    store_upper_cut(engine_worker().table, ply(engine_worker()), key_of(4), 8, -5);
    const entry_now e{key_of(4)};
    EXPECT_EQ(e->flags, flag_upper | flag_cut);
    store_upper(engine_worker().table, ply(engine_worker()), key_of(4), 8,
                -7);  // in place, and no longer from a cut node
    EXPECT_EQ(e->flags, flag_upper);
    EXPECT_EQ(e->value_upper, -7);
    store_upper_cut(engine_worker().table, ply(engine_worker()), key_of(4), 10,
                    -9);  // a plain upper bound is not overwritten by a cut node's
    EXPECT_EQ(testing_support::entries_with_lock(key_of(4)), 2);
    store_lower_all(engine_worker().table, ply(engine_worker()), key_of(4), 8, 0x77, 30);  // lower slot empty: in place
    EXPECT_EQ(e->flags, flag_upper | flag_lower | flag_all);
    store_lower(engine_worker().table, ply(engine_worker()), key_of(4), 8, 0x78, 31);
    EXPECT_EQ(e->flags, flag_upper | flag_lower);
    EXPECT_EQ(e->move, 0x78);
}

TEST_F(table_test, an_exact_entry_survives_an_upper_bound_write) {
    game_board().current->key = key_of(6);
    Zobrist_accurate(engine_worker().table, ply(engine_worker()), game_board().current->key, 0x8345, 10,
                     25);  // the move is masked to 15 bits
    const entry_now exact{key_of(6)};
    EXPECT_EQ(exact->flags, flag_exact);
    EXPECT_EQ(exact->move, 0x345);
    store_upper(engine_worker().table, ply(engine_worker()), key_of(6), 4, -100);
    store_upper_fine(engine_worker().table, ply(engine_worker()), game_board().current->key, -100);
    EXPECT_EQ(exact->flags, flag_exact);
    EXPECT_EQ(exact->value_upper, 25);
    EXPECT_EQ(exact->depth_upper, 10);
    // Neither write fits in place (the quiescence one is shallower than the depth-4 bound): three entries.
    EXPECT_EQ(testing_support::entries_with_lock(key_of(6)), 3);

    const zobrist_pv_entry pv = pv_entry_read(*pv_bucket_of(engine_worker().table, key_of(6)));
    EXPECT_EQ(pv.key, key_of(6));
    EXPECT_EQ(pv.value, 25);
    EXPECT_EQ(pv.move, 0x345);
    EXPECT_EQ(pv.depth, 10);
}

TEST_F(table_test, an_exact_score_clears_shallower_duplicates_behind_it) {
    table_ages_to(17);
    game_board().current->key = key_of(8);
    store_lower(engine_worker().table, ply(engine_worker()), key_of(8), 4, 0x10, 5);  // entry 0
    store_upper_cut(engine_worker().table, ply(engine_worker()), key_of(8), 3, -20);  // entry 0 too (upper slot empty)
    store_lower_all(engine_worker().table, ply(engine_worker()), key_of(8), 5, 0x20,
                    15);  // not in place over a plain lower bound: entry 1
    store_upper(engine_worker().table, ply(engine_worker()), key_of(8), 9,
                50);  // entry 0's upper is a cut one of depth 3: in place there
    table_slot* b = bucket(key_of(8));
    ASSERT_EQ(at(b, 1).lock, 8u);
    Zobrist_accurate(engine_worker().table, ply(engine_worker()), game_board().current->key, 0x30, 9, 33);
    EXPECT_EQ(at(b, 0).flags, flag_exact);
    EXPECT_EQ(at(b, 0).depth_lower, 9);
    EXPECT_EQ(at(b, 0).depth_upper, 9);
    EXPECT_EQ(at(b, 0).value_lower, 33);
    EXPECT_EQ(at(b, 1).lock, 0u);
    EXPECT_EQ(at(b, 1).depth_lower, 0);
    EXPECT_EQ(at(b, 1).age, 17 ^ 128);
    table_ages_to(0);
}

TEST_F(table_test, victims_are_old_then_shallow) {
    table_slot* b = bucket(key_of(20));
    table_ages_to(255);
    store_upper(engine_worker().table, ply(engine_worker()), key_of(20), 30, 1);
    store_upper(engine_worker().table, ply(engine_worker()), key_of(21), 8, 1);
    store_upper(engine_worker().table, ply(engine_worker()), key_of(22), 20, 1);
    store_upper(engine_worker().table, ply(engine_worker()), key_of(23), 12, 1);
    table_year_increase();
    EXPECT_EQ(engine_worker().table.YEARS, 0);
    store_upper(engine_worker().table, ply(engine_worker()), key_of(24), 40,
                1);  // all four are one search old: the shallowest goes
    EXPECT_EQ(at(b, 1).lock, 24u);
    store_upper(engine_worker().table, ply(engine_worker()), key_of(25), 40, 1);  // now the current entry is spared
    EXPECT_EQ(at(b, 3).lock, 25u);
    // Age 255 seen from age 0 is the oldest possible: it goes before a deeper but older-looking one.
    EXPECT_EQ(replacement_score(engine_worker().table, at(b, 0)), 255 * 256 + 256 - 30);
}

TEST_F(table_test, depths_saturate_instead_of_wrapping) {
    store_lower(engine_worker().table, ply(engine_worker()), key_of(30), 300, 0x44, 10);
    EXPECT_EQ(testing_support::entry_of(key_of(30))->depth_lower, 255);
    store_upper(engine_worker().table, ply(engine_worker()), key_of(31), -3, 10);
    EXPECT_EQ(testing_support::entry_of(key_of(31))->depth_upper, 0);
}

TEST_F(table_test, a_new_game_clears_both_tables) {
    table_ages_to(9);
    game_board().current->key = key_of(40);
    Zobrist_accurate(engine_worker().table, ply(engine_worker()), game_board().current->key, 0x55, 4, 7);
    table_clear();
    EXPECT_EQ(engine_worker().table.YEARS, 0);
    EXPECT_EQ(testing_support::entries_with_lock(key_of(40)), 0);
    EXPECT_EQ(pv_entry_read(*pv_bucket_of(engine_worker().table, key_of(40))).key, 0u);
}

}  // namespace
}  // namespace velkoro
