// The modern search's checks told before the move: each against the check that making the move finds.
#include "search/modern_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "board/attacks.h"
#include "board/make.h"
#include "movegen/legal.h"
#include "search/modern_picker.h"
#include "search/search_support.h"
#include "support/fen_text.h"

namespace {

using namespace velkoro;

// Discovered checks of every kind of man, en passant that uncovers a line (through the pawn taken, through the
// pawn that takes, along the rank both stood on alone) or closes it again, checks by castling and promotion,
// and the standard positions of the move generation tests.
const char* const positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "4k3/8/8/8/4N3/8/8/4R1K1 w - - 0 1",
    "R2B3k/8/8/8/8/8/8/4K3 w - - 0 1",
    "7k/8/8/4P3/3B4/8/8/4K3 w - - 0 1",
    "7k/8/8/8/8/8/1K6/B7 w - - 0 1",
    "8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1",
    "6k1/8/8/3pP3/8/8/B7/4K3 w - d6 0 1",
    "3k4/8/8/3pP3/8/8/8/3RK3 w - d6 0 1",
    "5k2/8/8/2Pp4/8/B7/8/4K3 w - d6 0 1",
    "8/B7/8/2Pp4/8/4k3/8/4K3 w - d6 0 1",
    "r3k3/1P6/8/8/8/8/8/4K2R w K - 0 1",
    "5k2/8/8/8/8/8/8/4K2R w K - 0 1",
};

// Calls visit(board, move, checks) for every legal move of each position and of each position one move on, in
// both colours (the positions mirrored); the position's attack maps are made.
template <Color Us, typename Visit>
void each_move_here(board_state& b, Visit& visit, int plies) {
    constexpr Color Them = colour_traits<Us>::them;
    mobility(b);
    uint16_t legal[move_list_any_size];
    const int count = legal_move_list<Us>(b, legal);
    for (int i = 0; i < count; ++i) {
        const uint16_t m = legal[i];
        do_move<Us>(b, m);
        check_sets(b);
        const bool checks = (Us == White ? b.current->black_in_check : b.current->white_in_check) != 0;
        if (plies > 1) each_move_here<Them>(b, visit, plies - 1);
        cancel_move<Us>(b, m);
        visit(b, m, checks);
    }
}

template <typename Visit>
void each_move(Visit visit) {
    for (const char* fen : positions)
        for (const std::string& f : {std::string(fen), velkoro::testing::mirror_fen(fen)}) {
            testing_support::search_fen(f);
            board_state& b = engine_worker().board;
            if (b.position.white_to_move)
                each_move_here<White>(b, visit, 2);
            else
                each_move_here<Black>(b, visit, 2);
        }
}

template <typename Test>
bool by_colour(const board_state& b, uint32_t move, Test test) {
    return b.position.white_to_move ? test.template operator()<White>(b, move)
                                    : test.template operator()<Black>(b, move);
}

TEST(ModernChecks, EveryCheckMayCheck) {
    int checks = 0;
    each_move([&](const board_state& b, uint32_t move, bool gives) {
        if (!gives) return;
        ++checks;
        const auto may = []<Color Us>(const board_state& x, uint32_t m) { return modern::may_check<Us>(x, m); };
        EXPECT_TRUE(by_colour(b, move, may)) << move;
    });
    EXPECT_GT(checks, 100);
}

// Captures that do not promote, en passant among them: the test before the move is the check made.
TEST(ModernChecks, ACaptureChecksExactlyWhenItsMoveDoes) {
    int checks = 0;
    each_move([&](const board_state& b, uint32_t move, bool gives) {
        if (modern::quiet(b.position, move) || move_is_promotion(move)) return;
        checks += gives;
        const auto told = []<Color Us>(const board_state& x, uint32_t m) { return modern::capture_checks<Us>(x, m); };
        EXPECT_EQ(by_colour(b, move, told), gives) << move;
    });
    EXPECT_GT(checks, 20);
}

// Quiet moves other than castling: a direct check or an uncovered one, exactly when the move checks.
TEST(ModernChecks, AQuietMoveChecksExactlyWhenDirectOrUncovered) {
    int uncovered = 0;
    each_move([&](const board_state& b, uint32_t move, bool gives) {
        if (!modern::quiet(b.position, move) || move_special_of(move) == special_castling) return;
        const auto direct = []<Color Us>(const board_state& x, uint32_t m) {
            return modern::direct_check<Us>(x.position, m);
        };
        const auto discovered = []<Color Us>(const board_state& x, uint32_t m) {
            return modern::discovered_check<Us>(x, m);
        };
        const bool found = by_colour(b, move, discovered);
        uncovered += found;
        EXPECT_EQ(by_colour(b, move, direct) || found, gives) << move;
    });
    EXPECT_GT(uncovered, 10);
}

}  // namespace
