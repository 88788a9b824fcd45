// The endgame tables against the command-line prober: verdicts of many positions, root moves that keep the
// result, won endings converted against the most stubborn defence and a drawn one held.
#include "search/tablebase.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/make.h"
#include "board/position.h"
#include "movegen/legal.h"
#include "protocol/engine.h"
#include "protocol/fen.h"
#include "protocol/limits.h"
#include "protocol/notation.h"
#include "protocol/position_command.h"
#include "protocol/report.h"
#include "search/root.h"
#include "search/search_support.h"
#include "support/tablebase_support.h"

namespace {

using namespace velkoro;
using namespace velkoro::testing;

// Hand-made positions: every result, the fifty-move counter turning wins and losses into draws, pawns about to
// promote (with and without a capture), en passant on offer, stalemates and a mate on the board.
const char* const hand_made[] = {
    "4k3/8/8/8/8/8/8/4K1R1 w - - 0 1",    // won
    "8/8/8/8/8/2k5/8/K1R5 b - - 0 1",     // lost
    "4k3/8/8/8/8/8/8/4K1R1 w - - 90 1",   // the win comes too late for the fifty-move rule
    "8/8/8/8/8/2k5/8/K1R5 b - - 80 1",    // the loss comes too late
    "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1",  // en passant
    "8/8/3k4/8/2pP4/8/8/3K4 b - d3 0 1",  // en passant
    "4k3/8/8/2Pp4/8/8/8/4K3 w - d6 0 1",  // en passant for White
    "8/8/8/8/1pP5/1K6/8/7k b - c3 0 1",   // only the capture en passant saves the game
    "8/8/7K/8/4pP2/8/7k/8 b - f3 0 1",    // only the capture en passant wins
    "7K/8/8/8/6pP/8/8/1k6 b - h3 0 1",    // the same on the rook's file
    "7K/8/1k6/1Pp5/8/8/8/8 w - c6 0 1",   // the first of them for White
    "8/4P3/8/8/8/8/k7/4K3 w - - 0 1",     // pawn on the seventh
    "1r6/P7/8/8/8/8/k7/4K3 w - - 0 1",    // promotion with or without a capture
    "K7/8/8/8/8/8/5pk1/8 b - - 0 1",      // Black promotes
    "k7/2Q5/8/8/8/8/8/K7 b - - 0 1",      // stalemate
    "k7/P7/1K6/8/8/8/8/8 b - - 0 1",      // stalemate of the lone king
    "4k3/4Q3/4K3/8/8/8/8/8 b - - 0 1",    // checkmate
    "8/8/8/4k3/8/8/8/1BN1K3 w - - 0 1",   // bishop and knight
    "8/8/2k5/2r5/8/8/8/4K1Q1 w - - 0 1",  // queen against rook
    "8/1k6/8/r7/8/8/6R1/3K4 b - - 0 1",   // rook against rook
    "8/8/8/8/8/1k6/2p5/K7 w - - 0 1",     // pawn against the lone king
    "8/1k6/8/8/8/8/6Kp/8 w - - 0 1",      // rook's pawn
    "6k1/8/6K1/6P1/8/8/8/8 b - - 0 1",    // king and pawn
};

// Random legal-looking positions of 3 and 4 men (the prober judges legality), a third with a fifty-move count.
std::vector<std::string> random_positions(int count, unsigned seed) {
    const char* const materials[] = {"KQ/K",  "KR/K",  "KP/K",  "KB/KP", "KN/KP", "KP/KP", "KR/KR",
                                     "KQ/KR", "KBN/K", "KPP/K", "KR/KP", "KQ/KP", "KR/KB", "KR/KN",
                                     "KBB/K", "KNN/K", "KQ/KQ", "KP/KR", "KB/KB", "KRP/K"};
    std::mt19937 rng(seed);
    std::vector<std::string> fens;
    while (static_cast<int>(fens.size()) < count) {
        const std::string material = materials[rng() % std::size(materials)];
        char board[64];
        std::fill_n(board, 64, '.');
        bool white = true, ok = true;
        int kings[2] = {-1, -1};
        for (char c : material) {
            if (c == '/') {
                white = false;
                continue;
            }
            int square = 0;
            do square = static_cast<int>(rng() % 64);
            while (board[square] != '.' || (c == 'P' && (square < 8 || square >= 56)));
            board[square] = white ? c : static_cast<char>(c - 'A' + 'a');
            if (c == 'K') kings[white ? 0 : 1] = square;
        }
        const int file_gap = std::abs(kings[0] % 8 - kings[1] % 8), rank_gap = std::abs(kings[0] / 8 - kings[1] / 8);
        if (file_gap <= 1 && rank_gap <= 1) ok = false;
        if (!ok) continue;
        const std::string placement = placement_of(board);
        const int clock = rng() % 3 == 0 ? static_cast<int>(rng() % 100) : 0;
        fens.push_back(placement + (rng() % 2 ? " w" : " b") + " - - " + std::to_string(clock) + " 1");
    }
    return fens;
}

int clock_of(const std::string& fen) {
    std::istringstream in(fen);
    std::string field;
    for (int i = 0; i < 4; ++i) in >> field;
    int clock = 0;
    in >> clock;
    return clock;
}

std::string current_fen() {
    char text[128];
    return fen_text(game_board(), text);
}

class tablebase_test : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder = tables_folder();
        fathom = fathom_command();
        testing_support::start_search_tables();
        if (tablebase_built() && !folder.empty()) tablebase_load(folder.c_str());
    }
    static void TearDownTestSuite() { tablebase_load(""); }

    void SetUp() override {
        if (!tablebase_built()) GTEST_SKIP() << "built without the table prober (libfathom-dev)";
        if (folder.empty()) GTEST_SKIP() << "no 3- and 4-man tables at $VELKORO_SYZYGY_PATH or ../shared/syzygy";
        if (fathom.empty()) GTEST_SKIP() << "no fathom command (Debian package fathom)";
        ASSERT_EQ(tablebase_largest(), 4);
    }

    // Sets the position up as "position" does; false when the set-up changed its board or side to move.
    static bool set_up(const std::string& command, const std::string& fen) {
        testing_support::start_search_tables();
        positional_initialization(command.c_str());
        return command.find(" moves ") != std::string::npos || first_fields(current_fen(), 2) == first_fields(fen, 2);
    }

    // The engine's best move, as text, after a quiet search of the position the command sets up.
    static std::string engine_move(const std::string& command, const char* go_line) {
        testing_support::start_search_tables();
        positional_initialization(command.c_str());
        search_initialization(go_line);
        report_silent = true;
        search_run(engine_worker());
        report_silent = false;
        char text[8];
        return engine_worker().root.root_move
                   ? move_notation(static_cast<uint32_t>(engine_worker().root.root_move), text)
                   : "";
    }

    struct move_list {
        uint16_t moves[move_list_any_size];
        int count;
        const uint16_t* begin() const { return moves; }
        const uint16_t* end() const { return moves + count; }
        bool empty() const { return count == 0; }
    };
    static move_list legal_now() {
        move_list list;
        list.count = game_board().position.white_to_move ? legal_move_list<White>(game_board(), list.moves)
                                                         : legal_move_list<Black>(game_board(), list.moves);
        return list;
    }

    static bool mated_now() {
        return legal_now().empty() &&
               (game_board().position.white_to_move ? king_attacked<White>(game_board().position)
                                                    : king_attacked<Black>(game_board().position));
    }

    // The defence the tables call most stubborn: the best result for the side to move, and among equal ones the
    // longest way for the other side to zero the counter.
    static std::string stubborn_reply() {
        std::string best;
        int best_result = -3, best_distance = -1;
        for (const uint16_t move : legal_now()) {
            game_board().position.white_to_move ? do_white(game_board(), move) : do_black(game_board(), move);
            int wdl = 0, dtz = 0;
            const bool known = tablebase_verdict(game_board(), wdl, dtz);
            game_board().position.white_to_move ? cancel_black(game_board(), move) : cancel_white(game_board(), move);
            if (!known) continue;
            const int result = -wdl;
            if (result > best_result || (result == best_result && dtz > best_distance)) {
                char text[8];
                best = move_notation(move, text);
                best_result = result;
                best_distance = dtz;
            }
        }
        return best;
    }

    struct game_record {
        bool mated = false;
        int engine_moves = 0;
        int clock_highest = 0;
        int engine_result_lowest = 2;  // the engine side's worst verdict after its own moves
        std::string moves;
    };

    // The engine (with the tables, `go_line` a move) against the stubborn defence from `fen`, for at most
    // `engine_plies` moves of the engine or until one side is mated.
    static game_record play(const std::string& fen, int engine_plies, const char* go_line) {
        game_record game;
        std::string command = "fen " + fen + " moves";
        for (int i = 0; i < engine_plies; ++i) {
            const std::string move = engine_move(command, go_line);
            if (move.empty()) break;
            command += " " + move;
            ++game.engine_moves;
            positional_initialization(command.c_str());
            game.clock_highest = std::max(game.clock_highest, static_cast<int>(game_board().current->reversible));
            if (mated_now()) {
                game.mated = true;
                break;
            }
            int wdl = 0, dtz = 0;
            if (tablebase_verdict(game_board(), wdl, dtz))
                game.engine_result_lowest = std::min(game.engine_result_lowest, -wdl);
            const std::string reply = stubborn_reply();
            if (reply.empty()) break;
            command += " " + reply;
        }
        game.moves = command;
        return game;
    }

    static inline std::string folder, fathom;
};

TEST_F(tablebase_test, verdicts_match_the_command_line_prober) {
    std::vector<std::string> fens(std::begin(hand_made), std::end(hand_made));
    for (const std::string& fen : random_positions(320, 2026)) fens.push_back(fen);
    int compared = 0, probed = 0;
    for (const std::string& fen : fens) {
        const auto answer = fathom_probe(fathom, folder, fen);
        if (!answer) continue;
        if (!set_up("fen " + fen, fen)) continue;
        int wdl = 0, dtz = 0;
        ASSERT_TRUE(tablebase_verdict(game_board(), wdl, dtz)) << fen;
        EXPECT_EQ(wdl, answer->wdl) << fen;
        if (!answer->mated) {
            EXPECT_EQ(dtz, answer->dtz) << fen;
        }
        // The search's probe ignores the counter: it agrees where the counter is 0 (a stalemate is the search's
        // own to find, so it is left out).
        if (clock_of(fen) == 0 && !legal_now().empty()) {
            EXPECT_EQ(tablebase_wdl(game_board()), answer->wdl) << fen;
            ++probed;
        }
        ++compared;
    }
    EXPECT_GE(compared, 250);
    EXPECT_GE(probed, 150);
}

// A probe in the search writes its bound over the position's entry: the move the entry had stays, for the
// node to search first should the bound not decide it next time.
TEST_F(tablebase_test, a_probe_keeps_the_table_move_of_the_entry_it_updates) {
    const char* const fens[] = {
        "4k3/8/8/8/8/8/8/4K1R1 w - - 0 1",   // won: a lower bound
        "8/1k6/8/r7/8/8/6R1/3K4 b - - 0 1",  // drawn: both bounds
    };
    for (const char* fen : fens) {
        testing_support::search_fen(fen);
        search_worker& w = engine_worker();
        const uint64_t key = w.board.current->key;
        const uint16_t move = legal_now().moves[0];
        store_lower(w.table, ply(w), key, 2, move, 0);
        ASSERT_NE(tablebase_node_value(w, -1, 0, 4), probe_miss) << fen;
        const auto e = testing_support::entry_of(key);
        ASSERT_TRUE(e) << fen;
        EXPECT_EQ(testing_support::entries_with_lock(key), 1) << fen;
        EXPECT_GT(e->depth_lower, 2) << fen;
        EXPECT_EQ(e->move, move) << fen;
    }
}

TEST_F(tablebase_test, the_best_move_keeps_the_tables_result) {
    std::vector<std::string> fens(std::begin(hand_made), std::end(hand_made));
    for (const std::string& fen : random_positions(60, 7)) fens.push_back(fen);
    int checked = 0;
    for (const std::string& fen : fens) {
        const auto root = fathom_probe(fathom, folder, fen);
        if (!root || root->mated || !set_up("fen " + fen, fen) || legal_now().empty()) continue;
        const std::string move = engine_move("fen " + fen, "go nodes 3000");
        ASSERT_FALSE(move.empty()) << fen;
        positional_initialization(("fen " + fen + " moves " + move).c_str());
        if (mated_now()) continue;  // a mate keeps any result
        const auto after = fathom_probe(fathom, folder, current_fen());
        ASSERT_TRUE(after) << fen << " " << move;
        EXPECT_EQ(-after->wdl, root->wdl) << fen << " " << move;
        ++checked;
    }
    EXPECT_GE(checked, 50);
}

TEST_F(tablebase_test, won_endings_are_mated_within_the_fifty_move_rule) {
    const char* const wins[] = {
        "8/8/8/4k3/8/8/8/R3K3 w - - 0 1",     // rook
        "8/8/8/4k3/8/8/8/1BN1K3 w - - 0 1",   // bishop and knight
        "8/8/2k5/2r5/8/8/8/4K1Q1 w - - 0 1",  // queen against rook
        "4k1q1/8/8/8/2R5/2K5/8/8 b - - 0 1",  // the same for Black
    };
    for (const char* fen : wins) {
        const game_record game = play(fen, 120, "go nodes 20000");
        EXPECT_TRUE(game.mated) << game.moves;
        EXPECT_LE(game.clock_highest, 100) << game.moves;
    }
}

TEST_F(tablebase_test, a_drawn_rook_ending_stays_drawn) {
    const game_record game = play("8/1k6/8/r7/8/8/6R1/3K4 b - - 0 1", 30, "go nodes 5000");
    EXPECT_EQ(game.engine_moves, 30) << game.moves;
    EXPECT_GE(game.engine_result_lowest, 0) << game.moves;
}

}  // namespace
