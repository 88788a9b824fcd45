// Chess960 make and unmake along random games: the incremental key and sums against a fresh set-up after every
// move, castling of every geometry among the moves, the key foreseen before each make, and the start restored
// exactly once all is taken back.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/fen_fixture.h"
#include "board/make.h"
#include "board/position.h"
#include "board/setup.h"
#include "eval/material_weights.h"
#include "movegen/generators.h"
#include "movegen/legal.h"
#include "protocol/engine.h"

namespace velkoro {
namespace {

using testing::load_fen;
using testing::mirror_fen;

// Start positions with the king on every file from b to g, X-FEN and Shredder-FEN fields.
const char* const starts[] = {
    "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1",
    "rkrnbqnb/pppppppp/8/8/8/8/PPPPPPPP/RKRNBQNB w KQkq - 0 1",
    "nrbbqknr/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKNR w KQkq - 0 1",
    "qrkbbrnn/pppppppp/8/8/8/8/PPPPPPPP/QRKBBRNN w FBfb - 0 1",
    "rbbkqnrn/pppppppp/8/8/8/8/PPPPPPPP/RBBKQNRN w GAga - 0 1",
    "nnrbbkrq/pppppppp/8/8/8/8/PPPPPPPP/NNRBBKRQ w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1",
    "rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1",
};

// Finds the legal moves by trial: make each generated move, test the mover's own king, take it
// back. The take-back happens for illegal moves too, so the board ends as it began, and the key
// prediction is checked for them as well. An empty result means mate or stalemate.
template <Color Us>
std::vector<uint16_t> legal_moves() {
    mobility(game_board());
    move_entry list[move_list_any_size];
    // In check only evasions are generated, with every square allowed by the mask. Otherwise
    // captures fill the list first, and the pointer they return is where the ordinary moves
    // continue.
    if (Us == White ? game_board().current->white_in_check : game_board().current->black_in_check)
        evasion_moves<Us>(game_board(), list, ~bitboard{0});
    else
        ordinary_moves<Us>(
            game_board(), engine_worker().moves,
            capture_moves<Us>(game_board(), list, game_board().position.bitboard[colour_traits<Us>::enemy]));
    std::vector<uint16_t> legal;
    for (const move_entry* p = list; *p; ++p) {
        const uint16_t move = static_cast<uint16_t>(*p & move_code_mask);
        // Must come before the make: it derives the key from the board with the move still
        // unplayed.
        const uint64_t predicted = key_after<Us>(game_board(), move);
        do_move<Us>(game_board(), move);
        EXPECT_EQ(game_board().current->key, predicted) << "key before the make of " << move;
        if (!king_attacked<Us>(game_board().position)) legal.push_back(move);
        cancel_move<Us>(game_board(), move);
    }
    return legal;
}

// A fresh set-up of the board as it stands, with the rights and their rooks of the current record; the position
// and the records are left as they were.
void expect_matches_fresh_setup(const std::string& context) {
    const position_record made = game_board().position;
    dynamic_record* const at = game_board().current;
    // The last record serves as scratch. A game starts at record 0 and lasts at most 120 plies,
    // while the capacity is at least 252, so the records needed for the take-back are not
    // overwritten.
    dynamic_record& scratch = game_board().dynamic_initial[dynamic_capacity - 1];
    scratch = dynamic_record{};
    // The placed pieces alone do not determine these three, so they are carried over; the keys,
    // material and score start from zero and must come from the set-up.
    scratch.castle = at->castle;
    scratch.en_passant = at->en_passant;
    scratch.reversible = at->reversible;
    uint8_t files[4];
    for (int index = 0; index < 4; ++index) files[index] = static_cast<uint8_t>(file_of(made.castling_rook[index]));
    // The set-up fills the record that current points to, so the pointer moves away and the game's
    // own record stays intact for the comparison.
    game_board().current = &scratch;
    ::testing::internal::CaptureStdout();
    bitboard_initialization(game_board(), files);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << context;
    EXPECT_EQ(scratch.castle, at->castle) << context;
    // Compares raw bytes up to castling_rook; that member and whatever follows it are left out.
    EXPECT_EQ(memcmp(&game_board().position, &made, offsetof(position_record, castling_rook)), 0) << context;
    EXPECT_EQ(scratch.key, at->key) << context;
    EXPECT_EQ(scratch.pawn_key, at->pawn_key) << context;
    EXPECT_EQ(scratch.material & ~material_outside_table, at->material & ~material_outside_table) << context;
    EXPECT_EQ(scratch.static_score, at->static_score) << context;
    // The set-up rewrote the live position, so the played one goes back for the next move and the
    // take-back. EXPECT carries on after a failure, so these lines are reached even then.
    game_board().position = made;
    game_board().current = at;
}

TEST(Chess960Make, KeysMatchAFreshSetUpAlongRandomGamesAndUnmakeRestoresTheStart) {
    const testing::chess960_mode mode;
    // The fixed seed makes each run draw the same numbers, so a failing game can be repeated.
    std::mt19937 random(960);
    int castlings = 0;
    for (const char* start : starts) {
        for (const std::string& fen : {std::string(start), mirror_fen(start)}) {
            for (int game = 0; game < 6; ++game) {
                load_fen(fen);
                const position_record start_position = game_board().position;
                const dynamic_record start_record = *game_board().current;
                std::vector<uint16_t> played;
                for (int ply = 0; ply < 120; ++ply) {
                    const bool white = game_board().position.white_to_move;
                    const std::vector<uint16_t> moves = white ? legal_moves<White>() : legal_moves<Black>();
                    if (moves.empty()) break;
                    // Castle whenever it is possible, so that each game meets its geometry.
                    uint16_t move = moves[random() % moves.size()];
                    // If several castlings are possible, the last in the list is played.
                    for (uint16_t m : moves)
                        if (move_special_of(m) == special_castling) move = m;
                    castlings += move_special_of(move) == special_castling;
                    white ? do_white(game_board(), move) : do_black(game_board(), move);
                    played.push_back(move);
                    EXPECT_EQ(game_board().stack[game_board().stack_height], game_board().current->key);
                    expect_matches_fresh_setup(fen + " ply " + std::to_string(ply));
                    // Also catches failures raised inside legal_moves; going on would repeat one
                    // error at every later ply.
                    if (HasFailure()) return;
                }
                // The test runs before the decrement, so the body sees the last index down to 0
                // and an empty game is skipped. White to move means that Black moved last, hence
                // cancel_black.
                for (size_t i = played.size(); i-- > 0;)
                    game_board().position.white_to_move ? cancel_black(game_board(), played[i])
                                                        : cancel_white(game_board(), played[i]);
                EXPECT_EQ(memcmp(&game_board().position, &start_position, sizeof start_position), 0) << fen;
                EXPECT_EQ(game_board().current, game_board().dynamic_initial);
                EXPECT_EQ(game_board().current->key, start_record.key) << fen;
            }
        }
    }
    // Ten starts, each also mirrored, with six games apiece make 120 games; at two castlings a
    // game the most possible is 240.
    EXPECT_GT(castlings, 100);
}

}  // namespace
}  // namespace velkoro
