// Quiet move generation: order, history keys, check flags, castling and the under-promotions.
#include "movegen/movegen_support.h"

namespace velkoro {
namespace {

using namespace testing_support;

// Keeps the order of the words, so comparing the result with an expected list checks the sequence
// as well as the set of moves.
std::vector<std::string> texts(const std::vector<move_entry>& words) {
    std::vector<std::string> result;
    for (move_entry word : words) result.push_back(text_of(word));
    return result;
}

// Compares only the bits under move_code_mask, so a word matches whatever its key or check flag.
// The move passed in must carry no bits outside that mask, or it can never match.
bool contains(const std::vector<move_entry>& words, uint32_t move) {
    for (move_entry word : words)
        if ((word & move_code_mask) == move) return true;
    return false;
}

TEST(ordinary_generation, start_position_lists_pawn_steps_then_knights) {
    set_position(position_original);
    const auto words = quiets();
    const std::vector<std::string> expected = {
        "a2a4", "a2a3", "b2b4", "b2b3", "c2c4", "c2c3", "d2d4", "d2d3", "e2e4", "e2e3",
        "f2f4", "f2f3", "g2g4", "g2g3", "h2h4", "h2h3", "b1a3", "b1c3", "g1f3", "g1h3",
    };
    EXPECT_EQ(texts(words), expected);
    // Shifting by 15 instead of 16 keeps bit 15 as the lowest bit, so one comparison covers key
    // and flag: key 0x0800 gives 0x1000, and a set bit 15 would give 0x1001.
    for (move_entry word : words) EXPECT_EQ(word >> 15, 0x0800u << 1) << text_of(word);  // key 0x0800, no flag
}

// Castling (short before long), pawn steps, queens, rooks, bishops, king, knights, under-promotions.
TEST(ordinary_generation, order_of_the_kinds) {
    // Each piece's destinations run upward from a1 along the ranks, hence h2g2, h2g3, h2h3, h2f4,
    // while a pawn's double step precedes its single one. The knight promotion stays in this list
    // because a knight on g8 does not attack d7; the queen promotion is not in it.
    set_position("2n5/3k2P1/8/8/8/8/5P1Q/R3K1NB w Q - 0 1");
    const std::vector<std::string> expected = {
        "e1c1", "f2f4", "f2f3", "h2g2", "h2g3", "h2h3", "h2f4", "h2h4",  "h2e5",  "h2h5",  "h2d6",
        "h2h6", "h2c7", "h2h7", "h2b8", "h2h8", "a1b1", "a1c1", "a1d1",  "a1a2",  "a1a3",  "a1a4",
        "a1a5", "a1a6", "a1a7", "a1a8", "h1g2", "h1f3", "h1e4", "h1d5",  "h1c6",  "h1b7",  "h1a8",
        "e1d1", "e1f1", "e1d2", "e1e2", "g1e2", "g1f3", "g1h3", "g7g8n", "g7g8r", "g7g8b",
    };
    EXPECT_EQ(texts(quiets()), expected);
}

// The king crosses d1 and lands on c1, so those squares must not be attacked on the long side;
// only the rook passes b1, which merely has to be empty.
TEST(ordinary_generation, castling_needs_empty_unattacked_squares_but_b1_may_be_attacked) {
    const struct {
        const char* fen;
        bool short_castle, long_castle;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true},
        {"r3k2r/8/8/8/8/8/6r1/R3K2R w KQkq - 0 1", false, true},   // g1 attacked
        {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", true, true},    // only b1 attacked
        {"r3k2r/8/8/8/8/8/3r4/R3K2R w KQkq - 0 1", true, false},   // d1 attacked
        {"r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq - 0 1", false, false},  // b1 and g1 occupied
        {"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", false, false},      // no rights
    };
    for (const auto& entry : cases) {
        for (bool mirror : {false, true}) {
            // The position is shared state that quiets() reads, so it has to be set before each
            // call.
            set_position(mirror ? mirror_fen(entry.fen) : entry.fen);
            const auto words = quiets();
            const uint32_t short_code = mirror ? code("e8g8c") : code("e1g1c");
            const uint32_t long_code = mirror ? code("e8c8c") : code("e1c1c");
            EXPECT_EQ(contains(words, short_code), entry.short_castle) << entry.fen << " mirrored " << mirror;
            EXPECT_EQ(contains(words, long_code), entry.long_castle) << entry.fen << " mirrored " << mirror;
        }
    }
}

TEST(ordinary_generation, blocked_pawns) {
    // On e4 the knight stops only the double step; on e3 it stops both steps, leaving just king
    // moves.
    set_position("4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1");
    EXPECT_EQ(texts(quiets()), (std::vector<std::string>{"e2e3", "e1d1", "e1f1"}));  // the knight covers d2, f2
    set_position("4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1");
    EXPECT_EQ(texts(quiets()), (std::vector<std::string>{"e1d2", "e1f2"}));  // and here d1, f1
}

TEST(ordinary_generation, under_promotions_leave_the_checking_knight_to_the_captures) {
    // A knight on g8 would attack the king on e7, so that promotion belongs to the captures and
    // must not appear in both lists.
    set_position("8/4k1P1/8/8/8/8/8/K7 w - - 0 1");
    auto words = quiets();
    EXPECT_TRUE(contains(words, code("g7g8r")) && contains(words, code("g7g8b")));
    EXPECT_FALSE(contains(words, code("g7g8n")));
    EXPECT_TRUE(contains(captures(), code("g7g8n")));
    // With the king on a8 the knight promotion gives no check and moves back to the quiet list.
    set_position("k7/6P1/8/8/8/8/8/K7 w - - 0 1");
    words = quiets();
    // Relies on under-promotions being generated last.
    const std::vector<move_entry> promotions(words.end() - 3, words.end());
    EXPECT_EQ(texts(promotions), (std::vector<std::string>{"g7g8n", "g7g8r", "g7g8b"}));
    EXPECT_FALSE(contains(captures(), code("g7g8n")));
    // Captures that under-promote come after the push, toward the a-side first.
    set_position("k4r1r/6P1/8/8/8/8/8/K7 w - - 0 1");
    words = quiets();
    // Nine words: three destinations, g8, f8 and h8, with three pieces each.
    const std::vector<move_entry> all(words.end() - 9, words.end());
    EXPECT_EQ(texts(all), (std::vector<std::string>{"g7g8n", "g7g8r", "g7g8b", "g7f8n", "g7f8r", "g7f8b", "g7h8n",
                                                    "g7h8r", "g7h8b"}));
}

TEST(ordinary_generation, direct_checks_are_flagged_discovered_ones_are_not) {
    for (bool mirror : {false, true}) {
        const std::string fen = "4k3/8/2N2P2/1B6/4N3/8/3P4/R3K3 w Q - 0 1";
        set_position(mirror ? mirror_fen(fen) : fen);
        const auto words = quiets();
        auto flagged = [&](const char* move) {
            // Moves are written for White and translated for the mirrored run, so one set of
            // expectations serves both colours.
            const uint32_t wanted = mirror ? mirror_word(code(move)) : code(move);
            for (move_entry word : words)
                if ((word & move_code_mask) == wanted) return (word & move_flag) != 0;
            // Without this failure, a move missing from the list would satisfy EXPECT_FALSE
            // unnoticed.
            ADD_FAILURE() << move << " not generated";
            return false;
        };
        EXPECT_TRUE(flagged("e4d6"));
        EXPECT_FALSE(flagged("e4c5"));
        EXPECT_TRUE(flagged("f6f7"));
        // The eighth rank is empty between a8 and e8, so the rook checks from there but not from
        // a7.
        EXPECT_TRUE(flagged("a1a8"));
        EXPECT_FALSE(flagged("a1a7"));
        EXPECT_FALSE(flagged("b5a4"));   // the c6 knight still stands in the way
        EXPECT_FALSE(flagged("c6a5"));   // uncovers the bishop's check: not flagged
        EXPECT_FALSE(flagged("e1c1c"));  // castling is never flagged
        EXPECT_FALSE(flagged("d2d3"));
    }
}

}  // namespace
}  // namespace velkoro
