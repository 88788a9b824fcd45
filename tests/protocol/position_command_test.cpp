// The position command: FEN fields, the move list, and input that must leave a defined position.
#include "protocol/position_command.h"

#include <cinttypes>

#include "board/setup.h"
#include "movegen/movegen_support.h"
#include "movegen/perft.h"
#include "protocol/engine.h"

namespace velkoro {
namespace {

using namespace testing_support;

// Drives the position command through parse and reads the result from game_board: the piece array,
// the record of the current ply, and the stack of position keys. Accepted commands must leave the
// records and the keys in step, with index 0 for the set-up position and one more entry for a
// played move. Refused ones must print one exact line and leave the board alone. The engine start
// is called again for each command, and several tests rely on the position surviving it from one
// command to the next.
void run(const std::string& command) {
    start_engine();
    std::string line = command;
    parse(line.data());
}

// What the command prints.
std::string output_of(const std::string& command) {
    ::testing::internal::CaptureStdout();
    // The engine start falls inside the capture here, so the exact comparisons below need it to
    // print nothing.
    run(command);
    return ::testing::internal::GetCapturedStdout();
}

// A placement is at most 64 letters and 7 slashes, 71 characters, which leaves 56 of the 128 for
// the other fields besides the final null. The result is a string of its own and does not point
// into the local buffer.
std::string fen_now() {
    char fen[128];
    return fen_text(game_board(), fen);
}

// A sentence about the mirrored position: the colours' names exchanged.
std::string colours_exchanged(std::string text) {
    // Turns "White has no king" into "Black has no king". The search finds a capital W or B and
    // then checks for the full word.
    for (size_t at = 0; (at = text.find_first_of("WB", at)) != std::string::npos;) {
        const bool white = text.compare(at, 5, "White") == 0, black = text.compare(at, 5, "Black") == 0;
        if (white || black) text.replace(at, 5, white ? "Black" : "White");
        // Steps over the whole exchanged word. Without that, the next search would find the new
        // word at the same place and exchange it back without end. Another W or B is passed by one
        // character.
        at += white || black ? 5 : 1;
    }
    return text;
}

// Reads a lower-case file letter and a rank digit as numbers from 0: "e3" gives file 4 and rank 2.
int square(const char* name) { return make_square(name[0] - 'a', name[1] - '1'); }
// The distance between two records of the same array, so 0 stands for the set-up position with no
// move played.
int plies() { return static_cast<int>(game_board().current - game_board().dynamic_initial); }

TEST(position_command, start_position_and_two_moves) {
    run("position startpos moves e2e4 e7e5");
    EXPECT_EQ(game_board().position.white_to_move, 1);
    // The last move was a pawn move, which starts the count of reversible plies again.
    EXPECT_EQ(game_board().current->reversible, 0);
    EXPECT_EQ(game_board().current->en_passant, 0);  // no White pawn can take on e6
    EXPECT_EQ(game_board().stack_height, 2);
    EXPECT_EQ(plies(), 2);
    EXPECT_EQ(game_board().position.board[square("e5")], black_pawn);
    // Index 0 holds the key of the start position, so after two moves the current key is at index
    // 2.
    EXPECT_EQ(game_board().stack[2], game_board().current->key);
}

TEST(position_command, fen_fields) {
    const struct {
        const char* fen;
        // The castling rights are bits: kq gives 12, Kq gives 9 and KQkq gives 15, which makes K
        // 1, Q 2, k 4 and q 8. An en passant value of 0 means that no square is kept, also where
        // the FEN names one that no pawn can use.
        int white_to_move, castle, en_passant, reversible;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0, 15, 0, 0},  // nothing takes on e3
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", 0, 15, square("e3"), 0},
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", 1, 15, square("d6"), 0},
        // A square that no double step can have passed: wrong rank, or the step's squares not as it leaves them.
        {"4k3/8/8/8/8/8/3P4/4K3 w - e3 0 1", 1, 0, 0, 0},
        {"4k3/4p3/8/3Pp3/8/8/8/4K3 w - e6 0 1", 1, 0, 0, 0},
        {"4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1", 1, 0, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1, 15, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", 1, 12, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", 1, 9, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 1, 0, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w qk - 0 1", 1, 12, 0, 0},  // any order
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 99 50", 0, 15, 0, 99},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 300 50", 0, 15, 0, 44},  // kept modulo 256
        {"r3k2r/8/8/8/8/8/8/R3K2R b", 0, 0, 0, 0},                  // absent fields
    };
    for (const auto& entry : cases) {
        run(std::string("position fen ") + entry.fen);
        EXPECT_EQ(game_board().position.white_to_move, entry.white_to_move) << entry.fen;
        EXPECT_EQ(game_board().current->castle, entry.castle) << entry.fen;
        EXPECT_EQ(game_board().current->en_passant, entry.en_passant) << entry.fen;
        EXPECT_EQ(game_board().current->reversible, entry.reversible) << entry.fen;
        // A FEN starts a new history, whatever the case before it left on the stack.
        EXPECT_EQ(game_board().stack_height, 0);
    }
    // An absent side field keeps the side to move.
    run("position fen r3k2r/8/8/8/8/8/8/R3K2R b");
    run("position fen r3k2r/8/8/8/8/8/8/R3K2R");
    EXPECT_EQ(game_board().position.white_to_move, 0);
}

// The board has separate piece codes for bishops on light and dark squares, while a FEN has one
// letter for a side's bishops, so the set-up must choose the code from the square.
TEST(position_command, bishops_are_typed_by_their_square) {
    run("position fen 2b1kb2/8/8/8/8/8/8/2B1KB2 w - - 0 1");
    EXPECT_EQ(game_board().position.board[square("c1")], white_bishop_dark);
    EXPECT_EQ(game_board().position.board[square("f1")], white_bishop_light);
    EXPECT_EQ(game_board().position.board[square("c8")], black_bishop_light);
    EXPECT_EQ(game_board().position.board[square("f8")], black_bishop_dark);
}

TEST(position_command, move_tokens) {
    run("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8");
    EXPECT_EQ(game_board().stack_height, 2);
    EXPECT_EQ(game_board().position.board[square("f1")], white_rook);
    EXPECT_EQ(game_board().position.board[square("d8")], black_rook);
    // A castling token names the king's two squares, but the stored move carries a further mark,
    // written as a final c here. The en passant capture below has a final e in the same way.
    EXPECT_EQ(game_board().current->move, code("e8c8c"));

    run("position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8b");
    // The square e8 is light, so a promotion there must create the light-squared bishop.
    EXPECT_EQ(game_board().position.board[square("e8")], white_bishop_light);
    run("position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8q");
    EXPECT_EQ(game_board().position.board[square("e8")], white_queen);

    // The move a7a6 only passes the turn, so that the pawn on e5 is in place when d7d5 steps past
    // it. The capture lands on d6 and must empty d5.
    run("position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6");
    EXPECT_EQ(game_board().stack_height, 5);
    EXPECT_EQ(game_board().current->move, code("e5d6e"));
    EXPECT_EQ(game_board().position.board[square("d5")], empty_square);
}

// The first move that is no legal move ends the list with one line naming it and its number; the position stays
// where the moves before it left it, so that a move meant for one side is never made for the other.
TEST(position_command, the_move_list_stops_at_its_first_illegal_move) {
    // The number in the message counts from 1. In the first row e1e3 is the third move; g1f3 after
    // it would be legal for White but must not be played, so the FEN is the one after two moves.
    // Bytes that cannot be printed are expected as question marks in quotes.
    const struct {
        const char* command;
        const char* refused;  // the word and number the line names; none when every move is played
        const char* fen;      // the position after the command
    } cases[] = {
        {"startpos moves e2e4 e7e5 e1e3 g1f3", "e1e3 (move 3)",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
        {"startpos moves e2e5 e2e4", "e2e5 (move 1)", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"startpos moves e2e4 e2e4", "e2e4 (move 2)", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {"startpos moves e2 e2e4", "e2 (move 1)", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"startpos moves i2i4", "i2i4 (move 1)", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"startpos moves e2e4x", "e2e4x (move 1)", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"startpos moves e2e4 \x01\xff", "\"??\" (move 2)",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        // Upper case is no promotion.
        {"fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8Q", "e7e8Q (move 1)", "k7/4P3/8/8/8/8/8/4K3 w - - 0 1"},
        // The pinned knight may not move; in check only evasions count (Kf7 stays on the queen's diagonal).
        {"fen 4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1 moves e2c3 e1d1", "e2c3 (move 1)", "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1"},
        {"startpos moves e2e4 f7f6 d1h5 e8f7 g7g6", "e8f7 (move 4)",
         "rnbqkbnr/ppppp1pp/5p2/7Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 1 2"},
        {"startpos moves e2e4 f7f6 d1h5 g7g6", nullptr,
         "rnbqkbnr/ppppp2p/5pp1/7Q/4P3/8/PPPP1PPP/RNB1KBNR w KQkq - 0 3"},
    };
    for (const auto& c : cases) {
        const std::string said = output_of(std::string("position ") + c.command);
        // A row without a refused word expects no output at all, so a stray message after a fully
        // played list fails too.
        EXPECT_EQ(said, c.refused ? std::string("info string illegal move ") + c.refused +
                                        " in position: ignored with the moves after it\n"
                                  : "")
            << c.command;
        EXPECT_EQ(fen_now(), c.fen) << c.command;
        // A refused move must not leave a key or a record behind: both counts equal the number of
        // moves really played.
        EXPECT_EQ(game_board().stack_height, plies()) << c.command;
        if (plies()) {
            EXPECT_EQ(game_board().stack[game_board().stack_height], game_board().current->key) << c.command;
        }
    }
}

// A FEN the set-up cannot read is refused whole, in one line that says why: the position and its history stay
// as they were and the moves after it, meant for the refused position, are not played.
TEST(position_command, a_refused_fen_leaves_the_position_as_it_was) {
    const struct {
        // A string rather than a plain pointer, because one row is built at run time from 5000
        // letters. That row expects 1023 squares, the length at which the word is cut before it is
        // counted.
        std::string fen;
        // The squares of a rank are added up without a stop at 8: "4k38Q" is 4, 1, 3, 8 and 1, so
        // 17. In the castling field, K and H name the same right when the rook stands on h1, so
        // "KH" is refused like "HH" as a right given twice.
        const char* why;
    } cases[] = {
        {"rnbqkbn9/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "rank 8 holds 9, which is no piece nor a count of empty squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",
         "rank 1 holds X, which is no piece nor a count of empty squares"},
        {"4k3QQQ/8/8/8/8/8/8/4K3 w - - 0 1", "rank 8 has 11 squares"},
        {"4k38Q/8/8/8/8/8/8/4K3 w - - 0 1", "rank 8 has 17 squares"},
        {"4k3/8/8/8/8/8/8/4K2 w - - 0 1", "rank 1 has 7 squares"},
        {"4k3/8/8/8/8/8/8/4K3/QQQQ/Q w - - 0 1", "it has more than 8 ranks"},
        {"4k3/8/8/4K3 w - - 0 1", "it has only 4 ranks"},
        {std::string(5000, 'K') + " w - - 0 1", "rank 8 has 1023 squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "the side to move x is not w or b"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR white KQkq - 0 1", "the side to move white is not w or b"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkx - 0 1",
         "the castling field KQkx is not - nor each right once as KQkq or rook files"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkqK - 0 1",
         "the castling field KQkqK is not - nor each right once as KQkq or rook files"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w HH - 0 1",
         "the castling field HH is not - nor each right once as KQkq or rook files"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KH - 0 1",
         "the castling field KH is not - nor each right once as KQkq or rook files"},
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - z9 0 1",
         "the en passant field z9 is not - nor a square of the third or sixth rank"},
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e 0 1", "the en passant field e is not - nor a square of the third or sixth rank"},
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e5 0 1",
         "the en passant field e5 is not - nor a square of the third or sixth rank"},
        {"4k3/8/8/8/8/8/8/4K3 w - - x 1", "the half-move clock x is not a whole number"},
        {"4k3/8/8/8/8/8/8/4K3 w - - -1 1", "the half-move clock -1 is not a whole number"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1.5", "the move number 1.5 is not a whole number"},
        {"", "it has no placement"},
        {"moves e2e4", "it has no placement"},
    };
    for (const auto& c : cases) {
        // One played move gives the refusal something to lose: a history of height 1 and a
        // position that is not the start position.
        run("position startpos moves e2e4");
        const std::string before = fen_now();
        const uint64_t key = game_board().current->key;
        // Black is to move after e2e4, so e7e5 would be legal in the position that is kept. If the
        // list were played after the refusal, the FEN, the key and the height below would all
        // differ.
        EXPECT_EQ(output_of("position fen " + c.fen + " moves e7e5"),
                  std::string("info string FEN refused: ") + c.why + "; the position stays as it was\n")
            << c.fen;
        EXPECT_EQ(fen_now(), before) << c.fen;
        EXPECT_EQ(game_board().current->key, key) << c.fen;
        EXPECT_EQ(game_board().stack_height, 1) << c.fen;
    }
}

// What the set-up accepts but no search can use: the reason, and no move played on it.
TEST(position_command, an_unsearchable_position_says_why_and_takes_no_move) {
    const struct {
        const char* fen;
        // A null reason marks the one position that can be searched, as a control that the check
        // does not refuse everything.
        const char* reason;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", nullptr},
        {"4k3/8/8/8/8/8/4R3/4K3 w - - 0 1", "Black's king is in check with White to move"},
        {"4k3/8/8/8/8/8/4r3/4K3 b - - 0 1", "White's king is in check with Black to move"},
        {"4k3/8/8/8/8/8/4P3/8 w - - 0 1", "White has no king"},
        {"8/8/8/8/8/8/4P3/4K3 w - - 0 1", "Black has no king"},
        {"4k3/8/8/8/8/8/8/K3K3 w - - 0 1", "White has more than one king"},
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "a pawn stands on the first or last rank"},
        {"4k3/8/8/8/8/8/8/3pK3 w - - 0 1", "a pawn stands on the first or last rank"},
    };
    for (const auto& c : cases) {
        // Each case is tried again with the colours exchanged, so that a check written for one
        // side alone is found. The expected sentence must then change its colour names too.
        for (const bool mirrored : {false, true}) {
            const std::string fen = mirrored ? mirror_fen(c.fen) : c.fen;
            std::string reason = c.reason ? c.reason : "";
            if (mirrored) reason = colours_exchanged(reason);
            run("position fen " + fen);
            const char* found = unsearchable_reason();
            EXPECT_EQ(found ? found : "", reason) << fen;
            // The searchable position has legal moves among these tokens, such as e1d1, so the
            // demand for 0, meaning no legal move, applies to the other rows.
            if (!c.reason) continue;
            for (const char* move : {"e1d1", "e1e2", "e8d8", "e2e4", "a8a7"}) EXPECT_EQ(legal_move_of_token(move), 0u);
        }
    }
}

TEST(position_command, first_words_and_short_fens) {
    run("position startpos moves e2e4");
    EXPECT_EQ(output_of("position xyz moves e7e5"),
              "info string position xyz refused, not startpos, fen or moves: the position stays as it was\n");
    EXPECT_EQ(output_of("position"),
              "info string position without startpos, fen or moves: the position stays as it was\n");
    // Still the one move from the first line: neither refusal has reset the board, and e7e5 was
    // not played.
    EXPECT_EQ(game_board().stack_height, 1);
    // A word where the list should start: the position is set up, and nothing after the word is played.
    EXPECT_EQ(output_of("position startpos e2e4"),
              "info string position: e2e4 where moves was wanted; nothing after it is played\n");
    // Unlike an unknown first word, a wrong word after startpos comes too late to keep the old
    // game: the new position stands, with no move on it.
    EXPECT_EQ(game_board().stack_height, 0);
    EXPECT_EQ(output_of("position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 junk moves e2e4"),
              "info string position: junk where moves was wanted; nothing after it is played\n");
    EXPECT_EQ(fen_now(), "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    run("position startpos moves e2e4");
    run("position moves e7e5");  // the move list then applies to the current position
    // The e2e4 of the line before still counts, so the list without a set-up brings the height to
    // 2 instead of starting again.
    EXPECT_EQ(game_board().stack_height, 2);
    EXPECT_EQ(game_board().position.board[square("e5")], black_pawn);
    run("position fen 4k3/8/8/8/8/8/4P3/4K3 w - - moves e2e4");  // four fields, then the moves
    EXPECT_EQ(game_board().stack_height, 1);
    EXPECT_EQ(game_board().position.board[square("e4")], white_pawn);
}

TEST(position_command, overlong_words_are_cut_without_harm) {
    // Two moves first, so that the height of 1 checked next can only come from the new command.
    run("position startpos moves e2e4 e7e5");
    // The message shows the first 40 characters of the word with dots after them, in quotes. The
    // overlong word still counts as move 2, and e7e5 behind it is not played.
    EXPECT_EQ(output_of("position startpos moves e2e4 " + std::string(3000, '4') + " e7e5"),
              "info string illegal move \"" + std::string(40, '4') +
                  "...\" (move 2) in position: ignored with the moves after it\n");
    EXPECT_EQ(game_board().stack_height, 1);
    run("position " + std::string(3000, 's') + " moves d2d4");
    // The overlong first word is refused like an unknown one, so d2d4 is not played and e2e4
    // remains the only move.
    EXPECT_EQ(game_board().stack_height, 1);
}

// Longer games than the per-ply records hold keep their most recent part, with keys and records in step.
TEST(position_command, a_very_long_game_keeps_its_recent_history) {
    std::string command = "position startpos moves";
    // Four plies bring both knights home, so the position repeats every 4 plies; 300 rounds make
    // 1200 plies.
    for (int i = 0; i < 300; ++i) command += " g1f3 g8f6 f3g1 f6g8";
    run(command);
    EXPECT_EQ(plies(), game_board().stack_height);
    EXPECT_LE(game_board().stack_height, history_limit);
    // Dropping old plies may not go below the part that must be kept. The lower bound is one less
    // than history_kept because the height counts moves, and the position before the first of them
    // has an entry as well.
    EXPECT_GE(game_board().stack_height, history_kept - 1);
    EXPECT_EQ(game_board().stack[game_board().stack_height], game_board().current->key);
    EXPECT_EQ(game_board().stack[game_board().stack_height - 4],
              game_board().current->key);  // the repetition is still visible
    // Walks through the whole kept part, since dropping old plies from the keys and the records by
    // different amounts would put them out of step. It stops at the first mismatch.
    for (int i = 0; i <= game_board().stack_height; ++i)
        ASSERT_EQ(game_board().stack[i], game_board().dynamic_initial[i].key) << i;
    // Knight moves never reset the count, so it goes on through the dropped plies: 1200 less 4
    // times 256 is 176.
    EXPECT_EQ(game_board().current->reversible, 1200 % 256);
    const uint64_t key = game_board().current->key;
    run("position startpos");
    // The knights are home, White is to move and no castling right was lost, so the key after 1200
    // plies equals that of a fresh start position.
    EXPECT_EQ(game_board().current->key, key);
    run(command);
    // Counts moves from the end of the shortened history, to show that the board can still make
    // and take back moves there: 20 times 20 is 400.
    EXPECT_EQ(perft(game_board(), 2), 400u);
}

}  // namespace
}  // namespace velkoro
