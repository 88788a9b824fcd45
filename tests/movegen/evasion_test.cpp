// Check evasions: king squares against line and pawn checkers, double check, blocks, captures, en passant.
#include "movegen/movegen_support.h"

namespace velkoro {
namespace {

using namespace testing_support;

constexpr uint32_t king_step = 0x07000000;

struct evasion_case {
    const char* fen;
    std::vector<move_entry> expected;
};

TEST(evasion_generation, lists_in_order_with_keys) {
    const evasion_case cases[] = {
        // The square behind the king on the rook's file (e3) is not offered.
        {"4r3/8/8/8/4K3/8/8/k7 w - - 0 1",
         {king_step | code("e4d3"), king_step | code("e4f3"), king_step | code("e4d4"), king_step | code("e4f4"),
          king_step | code("e4d5"), king_step | code("e4f5")}},
        // A pawn checker leaves f3, behind the king on its diagonal, open; the king takes it; en passant too.
        {"4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1",
         {king_step | code("e4d3"), king_step | code("e4e3"), king_step | code("e4f3"), king_step | code("e4d4"),
          king_step | code("e4f4"), 0xab000000 | code("e4d5"), king_step | code("e4f5"), 0xb0100000 | code("e5d6e")}},
        // Double check: king steps allowed by both checkers only, though the bishop could take the knight.
        {"4r3/8/8/8/4K3/8/3n4/k1B5 w - - 0 1",
         {king_step | code("e4d3"), king_step | code("e4d4"), king_step | code("e4f4"), king_step | code("e4d5"),
          king_step | code("e4f5")}},
        // A block on the last rank promotes, queen first with the pawn's key and flag.
        {"r6K/4P3/8/8/8/8/8/7k w - - 0 1",
         {king_step | code("h8g7"), king_step | code("h8h7"), 0x06008000 | code("e7e8q"), code("e7e8n"), code("e7e8r"),
          code("e7e8b")}},
        // A pawn takes the checker, then pawn, knight and queen blocks; the rook has none.
        {"3Q4/k7/8/8/1b6/P7/2P5/RN2K3 w - - 0 1",
         {king_step | code("e1d1"), king_step | code("e1f1"), king_step | code("e1e2"), king_step | code("e1f2"),
          0xc0200000 | code("a3b4"), 0x06008000 | code("c2c3"), 0x05008000 | code("b1d2"), 0x05008000 | code("b1c3"),
          0x02008000 | code("d8d2")}},
        // The checking pawn taken en passant from g5; a6 lies on the far edge and takes nothing.
        {"4k3/8/P7/6Pp/6K1/8/8/8 w - h6 0 1",
         {king_step | code("g4f3"), king_step | code("g4g3"), king_step | code("g4h3"), king_step | code("g4f4"),
          king_step | code("g4h4"), king_step | code("g4f5"), 0xab000000 | code("g4h5"), 0xb0100000 | code("g5h6e")}},
        // A double step blocks a rank check.
        {"7k/8/8/8/K6r/8/2P5/8 w - - 0 1",
         {king_step | code("a4a3"), king_step | code("a4b3"), king_step | code("a4a5"), king_step | code("a4b5"),
          0x06008000 | code("c2c4")}},
    };
    for (const auto& entry : cases) {
        set_position(entry.fen);
        EXPECT_EQ(evasions(), entry.expected) << entry.fen;
        set_position(mirror_fen(entry.fen));
        EXPECT_EQ(sorted(evasions()), sorted(mirrored(entry.expected))) << "mirror of " << entry.fen;
    }
}

TEST(evasion_generation, adjacent_checker_is_taken_with_the_kings_key) {
    set_position("8/8/8/8/4K3/4q3/8/k7 w - - 0 1");
    const auto words = evasions();
    EXPECT_NE(std::find(words.begin(), words.end(), 0xcb000000 | code("e4e3")), words.end());
}

TEST(evasion_generation, no_targets_no_moves) {
    set_position("4r3/8/8/8/4K3/8/3N4/k7 w - - 0 1");
    EXPECT_TRUE(evasions(0).empty());
}

}  // namespace
}  // namespace velkoro
