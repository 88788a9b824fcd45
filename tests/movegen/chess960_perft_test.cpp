// Chess960 perft: castling with the king or the rook already on its target, a rook between the king and the
// corner, attacked squares, start positions and positions after random moves, as written and mirrored.
#include "movegen/movegen_support.h"
#include "movegen/perft.h"
#include "protocol/engine.h"

namespace velkoro {
namespace {

using namespace testing_support;

struct chess960_case {
    const char* fen;
    int depth;
    uint64_t nodes;
};
constexpr chess960_case chess960_cases[] = {
    {"4k3/8/8/8/8/8/8/6KR w H - 0 1", 5, 102638},    // the king already on g1: only the rook moves
    {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", 5, 105989},   // king and rook swap squares
    {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", 5, 102165},    // the king moves toward the centre to c1
    {"4k3/8/8/8/8/8/8/R1K5 w A - 0 1", 5, 125686},   // the rook jumps over the king on c1
    {"4k3/8/8/8/8/8/8/2RK4 w C - 0 1", 5, 115433},   // the rook starts on the king's target
    {"4k3/8/8/8/8/8/8/4K1RR w G - 0 1", 5, 356266},  // the inner rook castles
    {"4k3/8/8/8/8/8/8/4K1RR w H - 0 1", 5, 346351},  // the outer rook is blocked by the inner one
    {"4k3/8/8/8/8/8/5r2/1K5R w H - 0 1", 4, 50941},  // a long path with an attacked square
    {"4k3/8/8/8/8/8/8/qR1K4 w B - 0 1", 5, 468742},  // the rook leaves the king's target open to the queen
    {"3k4/8/8/8/8/8/8/1R4K1 w B - 0 1", 5, 143955},  // castling that gives check with the rook
    {"r1k1r2q/p1ppp1pp/8/8/8/8/P1PPP1PP/R1K1R2Q w KQkq - 0 1", 4, 285754},  // X-FEN letters, kings on c1 and c8
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 4, 326672},
    {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", 4, 667366},
    {"b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", 4, 273318},
    {"qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9", 4, 382958},
    {"1nbbnrkr/p1p1ppp1/3p4/1p3P1p/3Pq2P/8/PPP1P1P1/QNBBNRKR w HFhf - 0 9", 4, 1171749},
    {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", 4, 201143},
    {"rkrnbqnb/pppppppp/8/8/8/8/PPPPPPPP/RKRNBQNB w KQkq - 0 1", 4, 198985},
    {"nrbbqknr/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKNR w KQkq - 0 1", 4, 168483},
    {"bqnrkbr1/1pp1pn1p/3p1pp1/p7/1P5P/2P5/PB1PPPP1/Q1NRKBNR b HDd - 3 8", 4, 363189},
    {"n1qr1krb/1pp1p1pp/n2p1p2/p7/1P4P1/P1P1PB2/3P1P1P/NNQbBKR1 w Ggd - 1 7", 4, 826453},
    {"2k1r1bq/rppp1ppp/1nn1p3/p2P4/2P5/b1N2P2/1PN1P1PP/1RK1RBBQ w EBe - 1 8", 4, 1013914},
    {"nnrkrb1q/1pp1p1p1/p2p4/1P5p/4Pp1P/1N6/2PPNPPQ/1bRKRBB1 b ECec - 1 10", 4, 281160},
    {"1rkbrn1n/q7/3Qpppp/ppp4P/8/P3PN2/1PPP1PP1/1RKBR1BN b EBeb - 1 11", 4, 946465},
    {"rkqnr1b1/pppppp1p/4n1p1/1P6/3b4/3P1P1P/P1P1P1P1/1KQNRNBB b Eea - 0 5", 4, 868631},
};

class chess960_perft : public ::testing::TestWithParam<int> {};

TEST_P(chess960_perft, matches_the_reference_count_for_both_colours) {
    const velkoro::testing::chess960_mode mode;
    const chess960_case& entry = chess960_cases[GetParam()];
    for (const std::string& fen : {std::string(entry.fen), mirror_fen(entry.fen)}) {
        set_position(fen);
        EXPECT_EQ(perft(game_board(), entry.depth), entry.nodes) << fen;
    }
}

INSTANTIATE_TEST_SUITE_P(positions, chess960_perft, ::testing::Range(0, static_cast<int>(std::size(chess960_cases))));

}  // namespace
}  // namespace velkoro
