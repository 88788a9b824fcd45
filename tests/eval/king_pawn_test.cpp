// King-and-pawn evaluation: worked scores, races, rook-pawn draws, the one-pawn results and the attack fields.
#include "eval/king_pawn.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/geometry.h"
#include "board/position.h"
#include "board/setup.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/psqt.h"
#include "protocol/engine.h"
#include "protocol/startup.h"
#include "support/fen_text.h"

using namespace velkoro;

namespace {

// Board and side to move from a FEN (no castling, no en passant), then the real set-up.
void put(const std::string& fen) {
    memset(game_board().position.board, 0, sizeof game_board().position.board);
    memset(game_board().dynamic_initial, 0, 2 * sizeof(dynamic_record));
    game_board().current = game_board().dynamic_initial + 1;
    size_t i = 0;
    for (int rank = 7, file = 0; fen[i] != ' '; ++i) {
        const char c = fen[i];
        if (c == '/')
            rank--, file = 0;
        else if (isdigit(c))
            file += c - '0';
        else {
            const int s = make_square(file++, rank), own = isupper(c) ? 0 : 8;
            const char k = static_cast<char>(tolower(c));
            game_board().position.board[s] = static_cast<uint8_t>(own + (k == 'p'   ? white_pawn
                                                                         : k == 'k' ? white_king
                                                                                    : 0));
        }
    }
    game_board().position.white_to_move = fen[i + 1] == 'w';
    bitboard_initialization(game_board());
}

class KingPawn : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { engine_initialization(); }

    // Sets up the position and runs the king-and-pawn evaluation on a fresh pawn entry.
    static int score(const std::string& fen) {
        put(fen);
        const material_entry& m = MATERIAL[material_signature(game_board().current->material)];
        game_board().current->material_flags = m.flags;
        pawn_zobrist_entry entry{};
        if (game_board().position.white_to_move)
            king_pawn_white(game_board(), m.value, m.sengo, &entry);
        else
            king_pawn_black(game_board(), m.value, m.sengo, &entry);
        return game_board().current->valuation_score;
    }
    static int endgame_static() { return packed_endgame(game_board().current->static_score); }
};

// Each case holds for the position and for its colour mirror with the other side to move.
TEST_F(KingPawn, WorkedScores) {
    struct {
        const char* fen;
        int expected;
    } cases[] = {
        {"8/5k2/8/P7/8/8/5p2/1K6 w - - 0 1", -600},  // Black's pawn two ranks further wins the race
        {"8/5k2/8/P7/8/8/5p2/1K6 b - - 0 1", 600},   // and with Black to move as well
        {"8/8/8/8/4k3/8/4P3/4K3 w - - 0 1", 0},      // drawn single pawn
        {"8/8/8/8/8/2k5/4P3/4K3 w - - 0 1", 272},    // won single pawn: 250 + 75 - 53
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(score(c.fen), c.expected);
        EXPECT_EQ(score(velkoro::testing::mirror_fen(c.fen)), c.expected);
    }
}

TEST_F(KingPawn, SinglePawnResults) {
    struct {
        const char* fen;
        int won_rank;  // rank index of the pawn when won, -1 for a draw
    } cases[] = {
        {"8/2K5/1P6/8/8/8/8/k7 w - - 0 1", 5},  {"8/2K5/1P6/8/8/8/8/k7 b - - 0 1", 5},
        {"3k4/3P4/3K4/8/8/8/8/8 w - - 0 1", 6}, {"3k4/3P4/3K4/8/8/8/8/8 b - - 0 1", -1},  // stalemate
        {"k7/8/8/8/8/8/P7/K7 w - - 0 1", -1},   {"k7/8/8/8/8/8/P7/K7 b - - 0 1", -1},
    };
    for (const auto& c : cases) {
        for (const std::string& fen : {std::string(c.fen), velkoro::testing::mirror_fen(c.fen)}) {
            SCOPED_TRACE(fen);
            const int got = score(fen);
            // The stored score is the piece-square endgame half plus the win bonus, from the pawn's side.
            const bool pawn_white = game_board().position.bitboard[white_pawn] != 0;
            const bool mover_has_pawn = pawn_white == (game_board().position.white_to_move != 0);
            const int white_view =
                c.won_rank < 0 ? 0 : endgame_static() + (pawn_white ? 1 : -1) * (250 + 75 * c.won_rank);
            EXPECT_EQ(got, game_board().position.white_to_move ? white_view : -white_view);
            if (c.won_rank >= 0) {
                EXPECT_EQ(got > 0, mover_has_pawn);
            }
        }
    }
}

// A lone pawn left on the last rank by a faulty set-up has no stored result: the ordinary score stands.
TEST_F(KingPawn, PawnOnTheLastRankSkipsTheStoredResult) {
    const int with_code = score("4P3/8/8/8/8/2k5/8/4K3 w - - 0 1");
    ASSERT_EQ(game_board().current->material_flags & flag_ending_mask, ending_king_pawn);
    game_board().current->material_flags = 0;
    const material_entry& m = MATERIAL[material_signature(game_board().current->material)];
    pawn_zobrist_entry entry{};
    king_pawn_white(game_board(), m.value, m.sengo, &entry);
    EXPECT_EQ(with_code, game_board().current->valuation_score);
}

TEST_F(KingPawn, RookPawnsAgainstTheCornerDraw) {
    for (const char* fen :
         {"6k1/8/8/8/7P/7P/8/K7 w - - 0 1", "6k1/8/8/8/7P/7P/8/K7 b - - 0 1", "7k/8/8/p7/p7/8/1K6/8 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        EXPECT_EQ(score(fen), 0);
        EXPECT_EQ(score(velkoro::testing::mirror_fen(fen)), 0);
    }
    // The same pawns with the defending king away from the corner keep their value.
    EXPECT_GT(score("4k3/8/8/8/7P/7P/8/K7 w - - 0 1"), 100);
    EXPECT_LT(score("4k3/8/8/8/7P/7P/8/K7 b - - 0 1"), -100);
}

TEST_F(KingPawn, UntouchedSearchFields) {
    // The attack maps are the producer's (valuation fills them before it hands over); the ending sets the score
    // and the pawn entry only.
    put("8/8/8/4kp2/3PK3/8/8/8 w - - 0 1");
    const material_entry& m = MATERIAL[material_signature(game_board().current->material)];
    game_board().current->material_flags = m.flags;
    game_board().current->white_xray = game_board().current->black_xray = ~bitboard{0};
    game_board().current->positional_score = 1234;
    game_board().current->lazy_count = 7;
    pawn_zobrist_entry entry{};
    king_pawn_white(game_board(), m.value, m.sengo, &entry);
    EXPECT_EQ(game_board().current->white_xray, ~bitboard{0});
    EXPECT_EQ(game_board().current->positional_score, 1234);
    EXPECT_EQ(game_board().current->lazy_count, 7);
    EXPECT_EQ(entry.key, game_board().current->pawn_key);
}

// Random kings-and-pawns positions score the same as their colour mirrors, for either side to move.
TEST_F(KingPawn, MirrorSymmetryOnRandomPositions) {
    uint64_t seed = 0x9E3779B97F4A7C15ULL;
    auto next = [&](int n) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return static_cast<int>(seed % n);
    };
    int tested = 0;
    while (tested < 2000) {
        char board[64] = {};
        const int wk = next(64), bk = next(64);
        if (wk == bk || (std::abs(wk % 8 - bk % 8) <= 1 && std::abs(wk / 8 - bk / 8) <= 1)) continue;
        board[wk] = 'K', board[bk] = 'k';
        const int pawns = 1 + next(6);
        for (int k = 0; k < pawns; ++k) {
            const int s = 8 + next(48);
            if (!board[s]) board[s] = next(2) ? 'P' : 'p';
        }
        std::string fen;
        for (int rank = 7; rank >= 0; --rank) {
            int gap = 0;
            for (int file = 0; file < 8; ++file) {
                const char c = board[rank * 8 + file];
                if (!c) {
                    ++gap;
                    continue;
                }
                if (gap) fen += static_cast<char>('0' + gap), gap = 0;
                fen += c;
            }
            if (gap) fen += static_cast<char>('0' + gap);
            if (rank) fen += '/';
        }
        fen += next(2) ? " w - - 0 1" : " b - - 0 1";
        SCOPED_TRACE(fen);
        const int direct = score(fen);
        ASSERT_EQ(score(velkoro::testing::mirror_fen(fen)), direct);
        ++tested;
    }
}

}  // namespace
