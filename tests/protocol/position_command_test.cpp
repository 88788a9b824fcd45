// The position command: FEN fields, the move list, and input that must leave a defined position.
#include "protocol/position_command.h"

#include <cinttypes>

#include "board/setup.h"
#include "movegen/movegen_support.h"
#include "movegen/perft.h"

namespace velkoro {
namespace {

using namespace testing_support;

void run(const std::string& command) {
    start_engine();
    std::string line = command;
    parse(line.data());
}

int square(const char* name) { return make_square(name[0] - 'a', name[1] - '1'); }
int plies() { return static_cast<int>(DYNAMIC - BOARD.dynamic_initial); }

TEST(position_command, start_position_and_two_moves) {
    run("position startpos moves e2e4 e7e5");
    EXPECT_EQ(POSITION.white_to_move, 1);
    EXPECT_EQ(DYNAMIC->reversible, 0);
    EXPECT_EQ(DYNAMIC->en_passant, 0);  // no White pawn can take on e6
    EXPECT_EQ(BOARD.stack_height, 2);
    EXPECT_EQ(plies(), 2);
    EXPECT_EQ(POSITION.board[square("e5")], black_pawn);
    EXPECT_EQ(STACK[2], DYNAMIC->key);
}

TEST(position_command, fen_fields) {
    const struct {
        const char* fen;
        int white_to_move, castle, en_passant, reversible;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0, 15, 0, 0},  // nothing takes on e3
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", 0, 15, square("e3"), 0},
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", 1, 15, square("d6"), 0},
        // A square that no double step can have passed: wrong rank, or the step's squares not as it leaves them.
        {"4k3/8/8/8/8/8/3P4/4K3 w - e3 0 1", 1, 0, 0, 0},
        {"4k3/4p3/8/3Pp3/8/8/8/4K3 w - e6 0 1", 1, 0, 0, 0},
        {"4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1", 1, 0, 0, 0},
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - z9 0 1", 1, 0, 0, 0},
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e 0 1", 1, 0, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1, 15, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", 1, 12, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", 1, 9, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 1, 0, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w qk - 0 1", 1, 0, 0, 0},  // outside the table: no rights
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkqK - 0 1", 1, 0, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 99 50", 0, 15, 0, 99},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 300 50", 0, 15, 0, 44},  // kept modulo 256
        {"r3k2r/8/8/8/8/8/8/R3K2R b", 0, 0, 0, 0},                  // absent fields
    };
    for (const auto& entry : cases) {
        run(std::string("position fen ") + entry.fen);
        EXPECT_EQ(POSITION.white_to_move, entry.white_to_move) << entry.fen;
        EXPECT_EQ(DYNAMIC->castle, entry.castle) << entry.fen;
        EXPECT_EQ(DYNAMIC->en_passant, entry.en_passant) << entry.fen;
        EXPECT_EQ(DYNAMIC->reversible, entry.reversible) << entry.fen;
        EXPECT_EQ(BOARD.stack_height, 0);
    }
    // An absent side field keeps the side to move.
    run("position fen r3k2r/8/8/8/8/8/8/R3K2R b");
    run("position fen r3k2r/8/8/8/8/8/8/R3K2R");
    EXPECT_EQ(POSITION.white_to_move, 0);
}

TEST(position_command, bishops_are_typed_by_their_square) {
    run("position fen 2b1kb2/8/8/8/8/8/8/2B1KB2 w - - 0 1");
    EXPECT_EQ(POSITION.board[square("c1")], white_bishop_dark);
    EXPECT_EQ(POSITION.board[square("f1")], white_bishop_light);
    EXPECT_EQ(POSITION.board[square("c8")], black_bishop_light);
    EXPECT_EQ(POSITION.board[square("f8")], black_bishop_dark);
}

TEST(position_command, move_tokens) {
    run("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8");
    EXPECT_EQ(BOARD.stack_height, 2);
    EXPECT_EQ(POSITION.board[square("f1")], white_rook);
    EXPECT_EQ(POSITION.board[square("d8")], black_rook);
    EXPECT_EQ(DYNAMIC->move, code("e8c8c"));

    run("position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8Q");  // upper case is no promotion
    EXPECT_EQ(BOARD.stack_height, 0);
    run("position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8b");
    EXPECT_EQ(POSITION.board[square("e8")], white_bishop_light);
    run("position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8q");
    EXPECT_EQ(POSITION.board[square("e8")], white_queen);

    run("position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6");
    EXPECT_EQ(BOARD.stack_height, 5);
    EXPECT_EQ(DYNAMIC->move, code("e5d6e"));
    EXPECT_EQ(POSITION.board[square("d5")], empty_square);

    // Tokens that name no move, or no squares, are skipped and the side to move stays.
    run("position startpos moves e2e5 e2 i2i4 e7e5 e2e4 x");
    EXPECT_EQ(BOARD.stack_height, 1);
    EXPECT_EQ(POSITION.board[square("e4")], white_pawn);
}

TEST(position_command, a_move_that_leaves_the_king_attacked_is_skipped) {
    run("position fen 4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1 moves e2c3 e1d1");  // the knight is pinned
    EXPECT_EQ(BOARD.stack_height, 1);
    EXPECT_EQ(POSITION.board[square("e2")], white_knight);
    EXPECT_EQ(POSITION.board[square("d1")], white_king);
    // In check only evasions count: Kf7 stays on the queen's diagonal, g6 blocks it.
    run("position startpos moves e2e4 f7f6 d1h5 e8f7 g7g6");
    EXPECT_EQ(BOARD.stack_height, 4);
    EXPECT_EQ(POSITION.board[square("g6")], black_pawn);
    EXPECT_EQ(POSITION.board[square("e8")], black_king);
}

TEST(position_command, unusable_positions_play_no_moves) {
    run("position fen 4k3/8/8/8/8/8/4R3/4K3 w - - 0 1 moves e2e8");  // Black's king already attacked
    EXPECT_EQ(BOARD.border_legitimate, 0);
    EXPECT_EQ(BOARD.stack_height, 0);
    EXPECT_EQ(POSITION.board[square("e8")], black_king);
    run("position fen 8/8/8/8/8/8/4P3/8 w - - 0 1 moves e2e4");  // no kings
    EXPECT_EQ(BOARD.stack_height, 0);
}

TEST(position_command, placement_beyond_the_board_is_ignored) {
    run("position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    uint8_t expected[64];
    memcpy(expected, POSITION.board, sizeof expected);
    for (const char* placement : {"4k3QQQ/8/8/8/8/8/8/4K3", "4k3/8/8/8/8/8/8/4K3QQQQQQ", "4k3/8/8/8/8/8/8/4K3/QQQQ/Q",
                                  "4k38Q/8/8/8/8/8/8/4K3", "4k3/8/8/8/8/8/8/4K2/////////Q"}) {
        run(std::string("position fen ") + placement + " w - - 0 1");
        EXPECT_EQ(memcmp(POSITION.board, expected, sizeof expected), 0) << placement;
    }
}

TEST(position_command, first_words_and_short_fens) {
    run("position startpos moves e2e4");
    run("position xyz");  // unknown: the position stays
    EXPECT_EQ(BOARD.stack_height, 1);
    run("position fen");
    EXPECT_EQ(BOARD.stack_height, 1);
    run("position moves e7e5");  // the move list then applies to the current position
    EXPECT_EQ(BOARD.stack_height, 2);
    EXPECT_EQ(POSITION.board[square("e5")], black_pawn);
    run("position fen 4k3/8/8/8/8/8/4P3/4K3 w - - moves e2e4");  // four fields, then the moves
    EXPECT_EQ(BOARD.stack_height, 1);
    EXPECT_EQ(POSITION.board[square("e4")], white_pawn);
}

TEST(position_command, overlong_words_are_cut_without_harm) {
    run("position fen " + std::string(5000, 'K') + " w - - 0 1 moves " + std::string(300, 'e') + " e2e4");
    EXPECT_EQ(BOARD.stack_height, 0);
    run("position startpos moves e2e4" + std::string(3000, '4') + " e7e5");  // read by its first four characters
    EXPECT_EQ(BOARD.stack_height, 2);
    EXPECT_EQ(POSITION.board[square("e5")], black_pawn);
    run("position " + std::string(3000, 's') + " moves d2d4");
    EXPECT_EQ(BOARD.stack_height, 2);
}

// Longer games than the per-ply records hold keep their most recent part, with keys and records in step.
TEST(position_command, a_very_long_game_keeps_its_recent_history) {
    std::string command = "position startpos moves";
    for (int i = 0; i < 300; ++i) command += " g1f3 g8f6 f3g1 f6g8";
    run(command);
    EXPECT_EQ(plies(), BOARD.stack_height);
    EXPECT_LE(BOARD.stack_height, history_limit);
    EXPECT_GE(BOARD.stack_height, history_kept - 1);
    EXPECT_EQ(STACK[BOARD.stack_height], DYNAMIC->key);
    EXPECT_EQ(STACK[BOARD.stack_height - 4], DYNAMIC->key);  // the repetition is still visible
    for (int i = 0; i <= BOARD.stack_height; ++i) ASSERT_EQ(STACK[i], BOARD.dynamic_initial[i].key) << i;
    EXPECT_EQ(DYNAMIC->reversible, 1200 % 256);
    const uint64_t key = DYNAMIC->key;
    run("position startpos");
    EXPECT_EQ(DYNAMIC->key, key);
    run(command);
    EXPECT_EQ(perft(2), 400u);
}

}  // namespace
}  // namespace velkoro
