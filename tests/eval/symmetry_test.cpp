// Colour symmetry: a position and its mirror image get the same evaluation and mirrored attack fields.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "board/make.h"
#include "movegen/generators.h"
#include "protocol/engine.h"
#include "protocol/fen.h"
#include "tests/eval/evaluation_fixture.h"

namespace velkoro {
namespace {

using testing::evaluate_fen;
using testing::mirror_fen;

// Moves each rank's byte to the opposite rank and keeps the order of files: bit 12 (e2) lands on
// bit 52 (e7). Applying it twice gives back the input.
bitboard flip(bitboard b) {
    bitboard result = 0;
    for (int rank = 0; rank < 8; ++rank) result |= ((b >> (8 * rank)) & 0xFF) << (8 * (7 - rank));
    return result;
}

// A random placement: both kings apart, pawns off the back ranks, material from bare kings to a full army
// (now and then a second queen, outside the material table). Legality beyond that does not matter here.
std::string random_fen(std::mt19937& rng) {
    // Indexed by square number with a1 as 0; a space marks an empty square, which free_square and
    // the FEN writer both test for.
    char board[64];
    std::fill(board, board + 64, ' ');
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    // Draws again until it hits an empty square, so it ends only if the range still has one.
    auto free_square = [&](int low, int high) {
        for (;;) {
            const int s = pick(low, high);
            if (board[s] == ' ') return s;
        }
    };
    const int white_king = pick(0, 63);
    board[white_king] = 'K';
    int black_king;
    // The black king is written to the board only after the loop, so rejected squares leave no
    // trace. Two kings are adjacent when file and rank both differ by at most one.
    do black_king = free_square(0, 63);
    while (std::abs(file_of(black_king) - file_of(white_king)) <= 1 &&
           std::abs(rank_of(black_king) - rank_of(white_king)) <= 1);
    board[black_king] = 'k';

    const int density = pick(0, 4);  // 0: kings and pawns only ... 4: a middlegame army
    for (const char* side : {"PNBRQ", "pnbrq"}) {
        const int pawns = pick(0, 8), minors = density ? pick(0, density) : 0;
        // Squares 8 to 55 are ranks two to seven. At most 34 men are ever placed, fewer than these
        // 48 squares, so a free one can be found.
        for (int i = 0; i < pawns; ++i) board[free_square(8, 55)] = side[0];
        for (int i = 0; i < minors; ++i) board[free_square(0, 63)] = side[pick(1, 2)];
        for (int i = 0; i < (density >= 2 ? pick(0, 2) : 0); ++i) board[free_square(0, 63)] = side[3];
        for (int i = 0; i < (density >= 3 ? pick(0, 1) + (pick(0, 19) == 0) : 0); ++i)
            board[free_square(0, 63)] = side[4];
    }

    std::string fen;
    // FEN lists the eighth rank first. A run of empty squares is written before the next piece or
    // at the end of the rank: a lone king on e1 gives 4K3.
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char c = board[make_square(file, rank)];
            if (c == ' ') {
                ++empty;
                continue;
            }
            if (empty) fen += std::to_string(empty);
            empty = 0;
            fen += c;
        }
        if (empty) fen += std::to_string(empty);
        if (rank) fen += '/';
    }
    fen += pick(0, 1) ? " w " : " b ";
    std::string rights;
    // A right is given only with king and rook both on their home squares: 4, 7 and 0 are e1, h1
    // and a1; 60, 63 and 56 are e8, h8 and a8.
    if (board[4] == 'K' && board[7] == 'R') rights += 'K';
    if (board[4] == 'K' && board[0] == 'R') rights += 'Q';
    if (board[60] == 'k' && board[63] == 'r') rights += 'k';
    if (board[60] == 'k' && board[56] == 'r') rights += 'q';
    fen += rights.empty() ? "-" : rights;
    // The halfmove clock is small in three positions out of four and from 40 to 110 in the rest,
    // so the symmetry is also tried with a high count.
    fen += " - " + std::to_string(pick(0, 3) ? pick(0, 10) : pick(40, 110));
    return fen;
}

TEST(Symmetry, MirroredPositionsEvaluateAlike) {
    std::mt19937 rng(20261222);
    for (int i = 0; i < 1500; ++i) {
        const std::string fen = random_fen(rng);
        SCOPED_TRACE(fen);
        const int score = evaluate_fen(fen);
        // Copied by value, because the next evaluate_fen sets up its position on the same game
        // board.
        const dynamic_record original = *game_board().current;
        EXPECT_EQ(evaluate_fen(mirror_fen(fen)), score);
        const dynamic_record& m = *game_board().current;
        // The colours change places as well as the ranks, so each field is compared with the other
        // side's, flipped.
        EXPECT_EQ(flip(m.black_attack), original.white_attack);
        EXPECT_EQ(flip(m.white_attack), original.black_attack);
        EXPECT_EQ(flip(m.white_in_check), original.black_in_check);
        EXPECT_EQ(flip(m.black_in_check), original.white_in_check);
        EXPECT_EQ(flip(m.black_xray), original.white_xray);
        EXPECT_EQ(flip(m.white_xray), original.black_xray);
        if (material_phase(original.material) != 0) {
            // Unlike the final score, which must be equal, this one changes sign when the colours
            // are exchanged.
            EXPECT_EQ(m.positional_score, -original.positional_score);
        }
        if (::testing::Test::HasFailure()) break;  // one position is enough to see the fault
    }
}

// Random legal games from the start position, evaluated move by move as the search does; returns the FEN of
// every position reached with its in-game score.
template <Color Us>
bool random_move(std::mt19937& rng) {
    move_entry list[move_list_any_size];
    const bitboard checkers = Us == White ? game_board().current->white_in_check : game_board().current->black_in_check;
    // In check only evasions are generated. Otherwise the inner call writes the captures first and
    // returns their end, where ordinary_moves carries on, so list to end is one unbroken range to
    // shuffle.
    move_entry* end =
        checkers ? evasion_moves<Us>(game_board(), list, ~bitboard{0})
                 : ordinary_moves<Us>(
                       game_board(), engine_worker().moves,
                       capture_moves<Us>(game_board(), list, game_board().position.bitboard[colour_traits<Us>::enemy]));
    std::shuffle(list, end, rng);
    // A generated move may leave the mover's own king attacked. Each is therefore made and
    // evaluated, then the mover's check field is read from the new record; an illegal move is
    // taken back before the next is tried, and a legal one stays on the board.
    for (move_entry* entry = list; entry != end; ++entry) {
        const uint16_t move = *entry & move_code_mask;
        do_move<Us>(game_board(), move);
        valuation(game_board(), engine_worker().eval, valuation_lowest, valuation_highest, move);
        if ((Us == White ? game_board().current->white_in_check : game_board().current->black_in_check) == 0)
            return true;
        cancel_move<Us>(game_board(), move);
    }
    // No move was legal, by mate or stalemate: the board is as it was on entry, and the caller
    // ends the game.
    return false;
}

TEST(Symmetry, PositionsOfRandomGames) {
    testing::ensure_eval_tables();
    initialization_capture();
    std::mt19937 rng(7);
    std::vector<std::pair<std::string, int>> seen;
    char text[128];
    for (int game = 0; game < 12; ++game) {
        law_fen(game_board(), position_original);
        for (int ply = 0; ply < 160 && game_board().current - game_board().dynamic_initial < 250; ++ply) {
            if (!(game_board().position.white_to_move ? random_move<White>(rng) : random_move<Black>(rng))) break;
            // Only the text and the score are kept now. Checking at once would call evaluate_fen,
            // which sets up the shared game board and would destroy the game in progress.
            seen.emplace_back(fen_text(game_board(), text), game_board().current->valuation_score);
        }
    }
    // Guards against games that end early and leave the loop below with little to check; twelve
    // games of 160 plies give at most 1920 positions.
    ASSERT_GT(seen.size(), 500u);
    for (const auto& [fen, in_game] : seen) {
        SCOPED_TRACE(fen);
        // The record kept up by make scores as the position set up from scratch does.
        const int score = evaluate_fen(fen);
        EXPECT_EQ(score, in_game);
        EXPECT_EQ(evaluate_fen(mirror_fen(fen)), score);
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
}  // namespace velkoro
