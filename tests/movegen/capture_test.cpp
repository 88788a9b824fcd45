// Capture generation: the ordering table, the list's order and keys, promotions and en passant.
#include "movegen/movegen_support.h"
#include "protocol/engine.h"

namespace velkoro {
namespace {

using namespace testing_support;

TEST(capture_value, matches_the_ordering_rules_for_both_colours) {
    start_engine();
    // Attacker rows pawn, knight, bishop, rook, queen, king; victim columns pawn .. queen, then empty.
    const int attackers[] = {white_pawn, white_knight, white_bishop_light, white_rook, white_queen, white_king};
    const int victims[] = {white_pawn, white_knight, white_bishop_light, white_rook, white_queen, empty_square};
    const uint32_t expected[6][6] = {
        {0xb0100000, 0xb8200000, 0xc0200000, 0xc8200000, 0xd0200000, 0x06008000},
        {0xaf000000, 0xb7100000, 0xbf100000, 0xc7200000, 0xcf200000, 0x05008000},
        {0xae000000, 0xb6100000, 0xbe100000, 0xc6200000, 0xce200000, 0x04008000},
        {0xad000000, 0xb5000000, 0xbd000000, 0xc5100000, 0xcd200000, 0x03008000},
        {0xac000000, 0xb4000000, 0xbc000000, 0xc4000000, 0xcc100000, 0x02008000},
        {0xab000000, 0xb3000000, 0xbb000000, 0xc3000000, 0xcb000000, 0x07000000},
    };
    for (int a = 0; a < 6; ++a) {
        for (int v = 0; v < 6; ++v) {
            for (int colour : {0, 8}) {
                const int attacker = attackers[a] + colour;
                const int victim = victims[v] == empty_square ? empty_square : victims[v] + (8 - colour);
                EXPECT_EQ(capture_value[attacker][victim], expected[a][v]) << attacker << " takes " << victim;
                // The two bishop kinds share their keys, as attackers and as victims.
                if (attackers[a] == white_bishop_light) {
                    EXPECT_EQ(capture_value[attacker + 1][victim], expected[a][v]);
                }
                if (victims[v] == white_bishop_light) {
                    EXPECT_EQ(capture_value[attacker][victim + 1], expected[a][v]);
                }
            }
        }
    }
    // Kings as victims, pieces of the attacker's own colour and the colour indices as attackers have no key.
    for (int attacker = 0; attacker < 16; ++attacker) {
        for (int victim = 1; victim < 16; ++victim) {
            const bool keyless = piece_kind(victim) == piece_kind(white_king) ||
                                 piece_colour(victim) == piece_colour(attacker) || piece_kind(attacker) == 0;
            if (keyless) {
                EXPECT_EQ(capture_value[attacker][victim], 0u) << attacker << " takes " << victim;
            }
        }
    }
}

TEST(capture_generation, nothing_to_take_leaves_only_the_terminator) {
    set_position(position_original);
    move_entry list[4] = {1, 1, 1, 1};
    EXPECT_EQ(capture_white(game_board(), list, game_board().position.bitboard[8]), list);
    EXPECT_EQ(list[0], 0u);
}

// A move of every step, in output order with full words: en passant (the a-side taker first), pawns,
// knights, bishops, king, then each seventh-rank pawn's promotions (push, a-side, h-side).
TEST(capture_generation, order_and_keys_of_a_full_list) {
    set_position("r5n1/1P3P2/4k3/2PpP3/1b4r1/1pN5/P2nB3/R3K3 w Q d6 0 1");
    const std::vector<move_entry> expected = {
        0xb0100000 | code("e5d6e"), 0xb0100000 | code("c5d6e"), 0xb0100000 | code("a2b3"),  0xaf000000 | code("c3d5"),
        0xc6200000 | code("e2g4"),  0xb3000000 | code("e1d2"),  0xd8000000 | code("b7b8q"), 0xf0200000 | code("b7a8q"),
        0xd8000000 | code("f7f8q"), 0xc2000000 | code("f7f8n"), 0xe0200000 | code("f7g8q"),
    };
    EXPECT_EQ(captures(), expected);
}

TEST(capture_generation, both_colours_give_mirrored_lists) {
    for (const char* fen : {"r5n1/1P3P2/4k3/2PpP3/1b4r1/1pN5/P2nB3/R3K3 w Q d6 0 1",
                            "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"}) {
        set_position(fen);
        const auto white = captures();
        set_position(mirror_fen(fen));
        EXPECT_EQ(sorted(captures()), sorted(mirrored(white))) << fen;
    }
}

TEST(capture_generation, knight_promotion_only_when_it_checks) {
    const struct {
        const char* fen;
        std::vector<move_entry> expected;
    } cases[] = {
        {"8/1P6/2k5/8/8/8/8/K7 w - - 0 1", {0xd8000000 | code("b7b8q"), 0xc2000000 | code("b7b8n")}},
        {"8/1P1k4/8/8/8/8/8/K7 w - - 0 1", {0xd8000000 | code("b7b8q"), 0xc2000000 | code("b7b8n")}},
        {"8/1P6/8/8/8/5k2/8/K7 w - - 0 1", {0xd8000000 | code("b7b8q")}},
        {"k7/8/8/8/8/8/1p6/7K b - - 0 1", {0xd8000000 | code("b2b1q")}},
        {"7k/8/8/8/8/2K5/1p6/8 b - - 0 1", {0xd8000000 | code("b2b1q"), 0xc2000000 | code("b2b1n")}},
        {"8/8/8/8/8/8/1p1K4/6k1 b - - 0 1", {0xd8000000 | code("b2b1q"), 0xc2000000 | code("b2b1n")}},
    };
    for (const auto& entry : cases) {
        set_position(entry.fen);
        EXPECT_EQ(captures(), entry.expected) << entry.fen;
    }
}

TEST(capture_generation, pawns_never_take_across_the_board_edge) {
    const struct {
        const char* fen;
        std::vector<move_entry> expected;
    } cases[] = {
        // a4 would reach h4 and h5 would reach a7 by a plain shift; a7 would reach h7.
        {"7k/r7/8/5N1P/P6r/8/8/K7 w - - 0 1", {0xc7200000 | code("f5h4")}},
        {"7k/P6r/8/8/8/8/8/K7 w - - 0 1", {0xd8000000 | code("a7a8q")}},
        {"k7/8/8/8/p6R/R4n1p/8/7K b - - 0 1", {0xc7200000 | code("f3h4")}},
        {"1k6/8/8/8/8/4K3/R6p/8 b - - 0 1", {0xd8000000 | code("h2h1q")}},
        // En passant on h6: the square seven below is a6, on the far edge.
        {"4k3/8/P7/6Pp/8/8/8/4K3 w - h6 0 1", {0xb0100000 | code("g5h6e")}},
    };
    for (const auto& entry : cases) {
        set_position(entry.fen);
        EXPECT_EQ(captures(), entry.expected) << entry.fen;
        set_position(mirror_fen(entry.fen));
        EXPECT_EQ(sorted(captures()), sorted(mirrored(entry.expected))) << "mirror of " << entry.fen;
    }
}

TEST(capture_generation, en_passant_needs_no_target) {
    set_position("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(words_of([](move_entry* list) { return capture_white(game_board(), list, 0); }),
              std::vector<move_entry>{0xb0100000 | code("e5d6e")});
    set_position("4k3/8/8/8/6Pp/8/8/4K3 b - g3 0 1");
    EXPECT_EQ(words_of([](move_entry* list) { return capture_black(game_board(), list, 0); }),
              std::vector<move_entry>{0xb0100000 | code("h4g3e")});
}

TEST(capture_generation, king_takes_a_defended_piece_and_bishop_kinds_share_keys) {
    set_position("4r1k1/8/8/8/8/8/4p3/4K3 w - - 0 1");
    EXPECT_EQ(captures(), std::vector<move_entry>{0xab000000 | code("e1e2")});
    // Dark g1 bishop and light c4 bishop, each taking a rook, in square order.
    set_position("7k/8/8/3r4/2B5/8/5r2/K5B1 w - - 0 1");
    EXPECT_EQ(captures(), (std::vector<move_entry>{0xc6200000 | code("g1f2"), 0xc6200000 | code("c4d5")}));
}

}  // namespace
}  // namespace velkoro
