// Zobrist keys: the fixed first draw, the castling-rights algebra, determinism and no repeated keys.
#include "board/zobrist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board/fen_fixture.h"

namespace velkoro {
namespace {

// The tests work on the global tables themselves and call zobrist_init again in place, which must
// restore the same values. Here a generator seeded with 1 yields the side-to-move key as its first
// draw, and the later zobrist_init must set the seed itself, since RAND64 has just been called.
TEST(Zobrist, FirstDrawFromTheSeed) {
    testing::ensure_tables();
    EXPECT_EQ(zobrist_move_white, 0x1220ab8c8d92bd3dULL);
    rand0 = 1;
    EXPECT_EQ(RAND64(), 0x1220ab8c8d92bd3dULL);
    zobrist_init();
    EXPECT_EQ(zobrist_move_white, 0x1220ab8c8d92bd3dULL);
}

TEST(Zobrist, RightsKeysAreXorsOfSingleRights) {
    testing::ensure_tables();
    EXPECT_EQ(zobrist_oo[0], 0u);
    for (int rights = 0; rights < 16; ++rights) {
        uint64_t expected = 0;
        // For example, rights 5 must equal zobrist_oo[1] ^ zobrist_oo[4].
        for (int right : {1, 2, 4, 8})
            if (rights & right) expected ^= zobrist_oo[right];
        EXPECT_EQ(zobrist_oo[rights], expected) << rights;
    }
}

TEST(Zobrist, ReinitialisingGivesTheSameTablesAndNoKeyRepeats) {
    testing::ensure_tables();
    std::vector<uint64_t> keys(&ZOBRIST[0][0], &ZOBRIST[0][0] + 16 * 64);
    keys.insert(keys.end(), zobrist_ep, zobrist_ep + 8);
    // Only single rights are collected, because entry 0 is zero and would fail the non-zero check
    // below.
    for (int right : {1, 2, 4, 8}) keys.push_back(zobrist_oo[right]);
    keys.push_back(zobrist_move_white);

    zobrist_init();
    std::vector<uint64_t> again(&ZOBRIST[0][0], &ZOBRIST[0][0] + 16 * 64);
    again.insert(again.end(), zobrist_ep, zobrist_ep + 8);
    for (int right : {1, 2, 4, 8}) again.push_back(zobrist_oo[right]);
    again.push_back(zobrist_move_white);
    EXPECT_EQ(keys, again);

    // Sorting puts equal keys side by side and a zero key first; it must follow the comparison
    // with again, which depends on order.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    EXPECT_NE(keys.front(), 0u);
}

}  // namespace
}  // namespace velkoro
