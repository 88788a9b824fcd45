// Quiet checks: the listed cases on both colours, and over random positions every listed move gives check.
#include "movegen/check_quiet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "order_fixture.h"
#include "protocol/engine.h"

namespace {

using namespace order_fixture;

uint32_t parse_move(const char* text) {
    return make_move(make_square(text[0] - 'a', text[1] - '1'), make_square(text[2] - 'a', text[3] - '1'));
}

// The quiet checks of the loaded position for the side to move, against targets given as their pieces minus
// the kinds in `spared` (White codes; the colour is added).
std::vector<uint32_t> quiet_checks(std::initializer_list<int> spared = {}) {
    const bool white = game_board().position.white_to_move;
    bitboard targets = game_board().position.bitboard[white ? 8 : 0];
    for (int kind : spared) targets &= ~game_board().position.bitboard[(white ? 8 : 0) + kind];
    move_entry list[1300];
    move_entry* end =
        white ? check_quiet_white(game_board(), list, targets) : check_quiet_black(game_board(), list, targets);
    EXPECT_EQ(*end, 0u);
    std::vector<uint32_t> moves;
    for (move_entry* w = list; w != end; ++w) moves.push_back(*w);
    return moves;
}

size_t count_of(const std::vector<uint32_t>& moves, uint32_t move) {
    return std::count(moves.begin(), moves.end(), move);
}

struct check_case {
    const char* fen;
    std::initializer_list<int> spared;  // kinds left out of the targets
    const char* move;
    size_t times;  // how often the move is listed
};

// White to move; each case also runs mirrored for Black.
const check_case check_cases[] = {
    // A capture of a pawn outside the targets that checks; with every piece a target it is no quiet move.
    {"4k3/8/3p4/1N6/8/8/8/4K3 w - -", {white_pawn}, "b5d6", 1},
    {"4k3/8/3p4/1N6/8/8/8/4K3 w - -", {}, "b5d6", 0},
    // A rook in front of a bishop: every rook move uncovers, even onto a square a knight guards; the two that
    // also check directly come twice.
    {"7k/1n6/8/8/8/2R5/8/B3K3 w - -", {}, "c3c5", 1},
    {"7k/1n6/8/8/8/2R5/8/B3K3 w - -", {}, "c3c8", 2},
    {"7k/1n6/8/8/8/2R5/8/B3K3 w - -", {}, "c3h3", 2},
    // A pawn on the file between its rook and the king uncovers nothing by stepping.
    {"4k3/8/8/8/8/4P3/8/4RK2 w - -", {}, "e3e4", 0},
    // Pawn steps next to the king need a defender: a pawn, or a rook behind on the file.
    {"8/8/4k3/8/3P4/8/8/4K3 w - -", {}, "d4d5", 0},
    {"8/8/4k3/8/2PP4/8/8/4K3 w - -", {}, "d4d5", 1},
    {"8/8/4k3/8/3P4/8/8/3RK3 w - -", {}, "d4d5", 1},
    {"8/8/8/4k3/8/8/3P4/3QK3 w - -", {}, "d2d4", 1},
    // A queen check onto a square that a knight guards is never offered, even though the exchange there pays.
    {"4k3/8/8/6n1/1Q2q3/8/8/4R1K1 w - -", {white_queen}, "b4e4", 0},
    {"4k3/8/8/8/1Q2q3/8/8/4R1K1 w - -", {white_queen}, "b4e4", 1},
    // A bishop check onto a square a pawn guards is dropped; a knight guard does not stop a bishop.
    {"4k3/7p/8/8/8/8/8/1B2K3 w - -", {}, "b1g6", 0},
    {"4k3/8/8/8/5n2/8/8/1B2K1R1 w - -", {}, "b1g6", 1},
};

TEST(QuietChecks, KnownCasesForBothColours) {
    for (const check_case& c : check_cases) {
        const fen_state white = parse_fen(c.fen);
        load(white);
        EXPECT_EQ(count_of(quiet_checks(c.spared), parse_move(c.move)), c.times) << c.fen << " " << c.move;
        load(mirror(white));
        EXPECT_EQ(count_of(quiet_checks(c.spared), mirror_move(parse_move(c.move))), c.times)
            << "mirrored " << c.fen << " " << c.move;
    }
}

TEST(QuietChecks, ListsAreMirrorImages) {
    for (const fen_state& s : random_positions(400, 11)) {
        load(s);
        if (in_check()) continue;
        std::vector<uint32_t> direct = quiet_checks();
        load(mirror(s));
        std::vector<uint32_t> mirrored = quiet_checks();
        for (uint32_t& m : mirrored) m = mirror_move(m);
        std::sort(direct.begin(), direct.end());
        std::sort(mirrored.begin(), mirrored.end());
        ASSERT_EQ(direct, mirrored);
    }
}

// Every listed move gives check once made, and none carries a key, a flag or a special code; with every piece
// of theirs a target no listed move captures, and with only some a target it captures none of those.
TEST(QuietChecks, EveryListedMoveChecksOnRandomPositions) {
    int listed = 0;
    for (const fen_state& s : random_positions(10000, 5)) {
        load(s);
        if (in_check()) continue;
        for (const bool all_targets : {true, false}) {
            load(s);
            const bitboard theirs = game_board().position.bitboard[s.white_to_move ? 8 : 0];
            const bitboard spared = all_targets ? 0 : game_board().position.bitboard[s.white_to_move ? 9 : 1];
            const std::vector<uint32_t> moves =
                quiet_checks(all_targets ? std::initializer_list<int>{} : std::initializer_list<int>{white_pawn});
            for (uint32_t m : moves) {
                ASSERT_EQ(m & ~0xfffu, 0u);
                const int to = move_to(m);
                if (s.board[to]) {
                    ASSERT_FALSE(all_targets);
                    ASSERT_TRUE((spared >> to) & 1);
                }
                ASSERT_TRUE(((theirs >> to) & 1) || s.board[to] == 0);
                load(play(s, m));
                ASSERT_TRUE(in_check()) << "move " << move_from(m) << "-" << to;
                ++listed;
            }
        }
    }
    EXPECT_GT(listed, 200);
}

// Boards a position command accepts though no game reaches them: pawns on the last and first ranks, one of them
// standing between a rook and the king. Nothing is read off the board and no pawn move is invented.
TEST(QuietChecks, PawnsOnTheEdgeRanksStayOnTheBoard) {
    for (const char* fen : {"R1P1k3/8/8/8/8/8/8/p3K3 w - -", "4k3/8/8/8/8/8/8/r1p1K3 b - -"}) {
        for (const bool mirrored : {false, true}) {
            const fen_state s = parse_fen(fen);
            load(mirrored ? mirror(s) : s);
            for (uint32_t m : quiet_checks()) {
                const int pawn = game_board().position.white_to_move ? white_pawn : black_pawn;
                EXPECT_NE(game_board().position.board[move_from(m)], pawn) << fen;
            }
        }
    }
}

}  // namespace
