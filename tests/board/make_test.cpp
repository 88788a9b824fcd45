// Make and unmake: exact round trips, incremental fields against a fresh set-up, special moves, both colours.
#include "board/make.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen_fixture.h"
#include "board/position.h"
#include "board/setup.h"
#include "eval/material_weights.h"
#include "protocol/engine.h"

namespace velkoro {
namespace {

using testing::ensure_tables;
using testing::load_fen;
using testing::mirror_code;
using testing::mirror_fen;
using testing::mirror_move;
using testing::parse_move;
using testing::square;

// Plays moves on the shared game_board() and checks that making and unmaking them keeps the
// position, the record stack and the hash keys consistent. Short lines are loaded from a FEN,
// played move by move, compared after each move with a set-up from scratch, and then taken back in
// reverse order. The same lines run with colours exchanged, so the White and Black routines are
// held to the same results. The later tests use play, which leaves the final state on the board
// for checks of single fields. The tables must be set up before a position is loaded.
void make(uint16_t move) {
    game_board().position.white_to_move ? do_white(game_board(), move) : do_black(game_board(), move);
}
void unmake(uint16_t move) {
    // Making a move passes the turn, so the side to move is now the opponent of the one that
    // moved: White to move means a Black move is taken back.
    game_board().position.white_to_move ? cancel_black(game_board(), move) : cancel_white(game_board(), move);
}

// Runs the set-up on a copy of the current state and compares; leaves the position as it found it.
void expect_matches_fresh_setup(const std::string& context) {
    // The set-up works on the global board, so the position, the record pointer and the stack
    // height are saved here and put back at the end. Without that, the rest of the line would go
    // on from the set-up's state.
    const position_record made = game_board().position;
    dynamic_record* const at = game_board().current;
    const int height = game_board().stack_height;
    // The last record of the array serves as scratch space, far from the few records at the front
    // that the short test lines use.
    dynamic_record& scratch = game_board().dynamic_initial[dynamic_capacity - 1];
    scratch = dynamic_record{};
    // Castling rights, the en passant square and the move counter cannot be read off the pieces,
    // so the set-up needs them as input. They are copied before it runs, because the keys depend
    // on the first two.
    scratch.castle = at->castle;
    scratch.en_passant = at->en_passant;
    scratch.reversible = at->reversible;
    game_board().current = &scratch;
    ::testing::internal::CaptureStdout();
    bitboard_initialization(game_board());
    // Silence is a check too: the set-up prints a message for rights that the board contradicts,
    // so a right that make failed to clear after a rook was captured would show up here.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << context;
    // Compares the whole position byte for byte, so a rotated occupancy or piece list that make
    // left stale is caught even if the board array is right.
    EXPECT_EQ(memcmp(&game_board().position, &made, sizeof made), 0) << context;
    EXPECT_EQ(scratch.key, at->key) << context;
    EXPECT_EQ(scratch.pawn_key, at->pawn_key) << context;
    // Make marks any promotion to an existing piece kind as outside the table; only the sums must agree.
    EXPECT_EQ(scratch.material & ~material_outside_table, at->material & ~material_outside_table) << context;
    EXPECT_EQ(scratch.static_score, at->static_score) << context;
    game_board().position = made;
    game_board().current = at;
    game_board().stack_height = height;
}

// Splits at white space; an empty text gives an empty list, and the line then has no moves.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The moves are separated by spaces and each is parsed only when its turn comes, since parse_move
// looks at the board to recognise castling and en passant.
struct line_case {
    const char* fen;
    const char* moves;
};

// Between them the lines cover en passant by both colours, castling on both wings, rooks captured
// on their home squares, promotions with and without capture, and a promoted queen that moves on.
const line_case lines[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4 a7a6 e4e5 d7d5 e5d6 c7d6 g1f3 g8f6"},
    {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "e1g1 e8c8"},
    {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "e1c1 e8g8"},
    {"r3k2r/8/8/8/8/8/6B1/R3K2R w KQkq - 0 1", "g2a8 h8h1 e1e2"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8 e8e7 h1h8"},
    {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "d4e3"},
    {"1n2k1r1/P6P/8/8/8/8/8/4K3 w - - 0 1", "a7a8q"},
    {"1n2k1r1/P6P/8/8/8/8/8/4K3 w - - 0 1", "a7a8r"},
    {"1n2k1r1/P6P/8/8/8/8/8/4K3 w - - 0 1", "a7a8b"},
    {"1n2k1r1/P6P/8/8/8/8/8/4K3 w - - 0 1", "a7a8n"},
    {"1n2k1r1/P6P/8/8/8/8/8/4K3 w - - 0 1", "a7b8q"},
    {"1n2k1r1/P6P/8/8/8/8/8/4K3 w - - 0 1", "a7b8r"},
    {"1n2k1r1/P6P/8/8/8/8/8/4K3 w - - 0 1", "a7b8b"},
    {"1n2k1r1/P6P/8/8/8/8/8/4K3 w - - 0 1", "h7g8n"},
    {"r3k3/1P6/8/8/8/8/8/4K3 w q - 0 1", "b7a8q"},
    {"4k3/P7/8/8/8/8/8/Q3K3 w - - 0 1", "a7a8q e8d7 a8b8"},
};

// Plays the line, checking each make against a fresh set-up, then takes it all back and compares bit for bit.
void play_and_take_back(const std::string& fen, const std::vector<std::string>& moves) {
    load_fen(fen);
    const position_record start = game_board().position;
    // A copy of the record's contents as well as its address: the address shows that unmake steps
    // back to the right entry, the copy that the entry itself was not altered.
    const dynamic_record start_record = *game_board().current;
    dynamic_record* const start_at = game_board().current;
    const int start_height = game_board().stack_height;
    std::vector<uint16_t> made;
    for (const std::string& m : moves) {
        uint16_t move = parse_move(m.c_str());
        // The predicted key has to be computed before the move is made, because key_after starts
        // from the position in which the move is still to be played.
        const uint64_t predicted = game_board().position.white_to_move ? key_after<White>(game_board(), move)
                                                                       : key_after<Black>(game_board(), move);
        make(move);
        EXPECT_EQ(game_board().current->key, predicted) << fen << " " << m;
        made.push_back(move);
        // One move uses one record and one repetition entry: after three moves, current is
        // start_at + 3 and the height has grown by 3.
        EXPECT_EQ(game_board().current, start_at + made.size()) << fen << " " << m;
        EXPECT_EQ(game_board().stack_height, start_height + static_cast<int>(made.size()));
        EXPECT_EQ(game_board().stack[game_board().stack_height], game_board().current->key);
        EXPECT_EQ(game_board().current->move, move);
        expect_matches_fresh_setup(fen + " after " + m);
    }
    // Moves come back last first, as each unmake expects the position its own make produced.
    // Testing i before lowering it runs the unsigned index down to 0 and skips an empty list.
    for (size_t i = made.size(); i-- > 0;) unmake(made[i]);
    EXPECT_EQ(memcmp(&game_board().position, &start, sizeof start), 0) << fen;
    EXPECT_EQ(game_board().current, start_at);
    EXPECT_EQ(game_board().stack_height, start_height);
    EXPECT_EQ(memcmp(game_board().current, &start_record, sizeof start_record), 0) << fen;
}

TEST(Make, LinesRoundTripAndMatchSetupForBothColours) {
    ensure_tables();
    for (const line_case& line : lines) {
        std::vector<std::string> moves = words(line.moves), mirrored;
        for (const std::string& m : moves) mirrored.push_back(mirror_move(m));
        play_and_take_back(line.fen, moves);
        play_and_take_back(mirror_fen(line.fen), mirrored);
    }
}

// What one move does, compared between a position and its mirror.
TEST(Make, MirroredMovesGiveMirroredResults) {
    ensure_tables();
    for (const line_case& line : lines) {
        std::vector<std::string> moves = words(line.moves);
        load_fen(line.fen);
        for (const std::string& m : moves) make(parse_move(m.c_str()));
        // Copies are needed, since loading the mirrored FEN overwrites the same global board and
        // records.
        const position_record plain = game_board().position;
        const dynamic_record record = *game_board().current;
        load_fen(mirror_fen(line.fen));
        for (const std::string& m : moves) make(parse_move(mirror_move(m).c_str()));
        for (int s = 0; s < 64; ++s)
            EXPECT_EQ(game_board().position.board[s ^ 56], mirror_code(plain.board[s])) << line.fen;
        EXPECT_EQ(game_board().position.white_to_move, plain.white_to_move ^ 1);
        // The static score is counted from one fixed side, not from the side to move, so
        // exchanging the colours negates it.
        EXPECT_EQ(game_board().current->static_score, -record.static_score) << line.fen;
        // White's rights are the low two bits and Black's the next two, so the pairs change
        // places: 9 (binary 1001) becomes 6 (0110).
        EXPECT_EQ(game_board().current->castle, ((record.castle & 3) << 2) | (record.castle >> 2)) << line.fen;
        // 0 means no en passant square and has to stay 0, as flipping it would give 56. A real
        // square changes rank: e3 = 20 becomes 44 = e6.
        EXPECT_EQ(game_board().current->en_passant, record.en_passant ? record.en_passant ^ 56 : 0) << line.fen;
        EXPECT_EQ(game_board().current->captured, mirror_code(record.captured)) << line.fen;
        EXPECT_EQ(game_board().current->reversible, record.reversible);
        EXPECT_EQ(game_board().current->material >> 31, record.material >> 31) << line.fen;
    }
}

void play(const char* fen, const char* moves) {
    load_fen(fen);
    for (const std::string& m : words(moves)) make(parse_move(m.c_str()));
}

TEST(Make, EnPassantSquareOnlyWhenAnEnemyPawnCanTake) {
    ensure_tables();
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    play(start, "e2e4");
    EXPECT_EQ(game_board().current->en_passant, 0);
    play(start, "e2e4 a7a6 e4e5 d7d5");
    EXPECT_EQ(game_board().current->en_passant, square("d6"));
    play(start, "e2e4 a7a6 e4e5 d7d5 e5d6");
    EXPECT_EQ(game_board().current->en_passant, 0);
    // The captured field stays 0 for en passant although a pawn left d5, so the field alone does
    // not tell whether a pawn was taken.
    EXPECT_EQ(game_board().current->captured, 0);
    EXPECT_EQ(game_board().position.board[square("d5")], empty_square);
}

TEST(Make, CastlingRightsFollowKingAndRookSquares) {
    ensure_tables();
    const char* corners = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    play(corners, "e1e2");
    // The bits are 1 and 2 for White's king and queen side, 4 and 8 for Black's. A king move drops
    // both of its own, so 15 becomes 12.
    EXPECT_EQ(game_board().current->castle, 12);
    play(corners, "a1b1 h8h7");
    EXPECT_EQ(game_board().current->castle, 1 | 8);
    play(corners, "h1h8");
    // One rook capture costs both sides a right: the rook has left h1 (1) and the one on h8 (4) is
    // gone, so 15 - 1 - 4 = 10.
    EXPECT_EQ(game_board().current->castle, 2 | 8);
    play(corners, "e1g1");
    EXPECT_EQ(game_board().position.board[square("f1")], white_rook);
    EXPECT_EQ(game_board().position.board[square("h1")], empty_square);
    EXPECT_EQ(game_board().position.white_king_square, square("g1"));
    EXPECT_EQ(game_board().current->castle, 12);
    // The FEN starts the counter at 0 and a counted move would make it 1, so castling is not
    // counted as reversible.
    EXPECT_EQ(game_board().current->reversible, 0);
}

TEST(Make, PromotionPiecesAndMaterialFlag) {
    ensure_tables();
    const char* promote = "1n2k1r1/P6P/8/8/8/8/8/4K3 w - - 0 1";
    play(promote, "a7a8b");
    // Bishops have separate codes for light and dark squares, so the promotion square decides the
    // piece: a8 is light, b8 and a1 are dark.
    EXPECT_EQ(game_board().position.board[square("a8")], white_bishop_light);
    play(promote, "a7b8b");
    EXPECT_EQ(game_board().position.board[square("b8")], white_bishop_dark);
    EXPECT_EQ(game_board().current->captured, black_knight);
    EXPECT_EQ(game_board().current->material & material_outside_table, 0u);
    play("4k3/8/8/8/8/8/p7/4K2B b - - 0 1", "a2a1b");
    EXPECT_EQ(game_board().position.board[square("a1")], black_bishop_dark);
    // A second queen leaves the material table.
    play("4k3/P7/8/8/8/8/8/Q3K3 w - - 0 1", "a7a8q");
    EXPECT_NE(game_board().current->material & material_outside_table, 0u);
}

TEST(Make, FiftyMoveCounter) {
    ensure_tables();
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 5 1";
    play(start, "g1f3 g8f6 f3g1");
    // Three knight moves on top of the FEN's 5 give 8; below, a pawn move and a capture each bring
    // the counter back to 0.
    EXPECT_EQ(game_board().current->reversible, 8);
    play(start, "g1f3 e7e5");
    EXPECT_EQ(game_board().current->reversible, 0);
    play(start, "g1f3 e7e5 f3e5");
    EXPECT_EQ(game_board().current->reversible, 0);
    play(start, "g1f3 e7e5 f3e5 b8c6");
    EXPECT_EQ(game_board().current->reversible, 1);
}

TEST(Make, CountsNodesPerColour) {
    ensure_tables();
    // The counters run on across positions, so moves made by earlier tests would be included
    // without this reset.
    game_board().move_white_number = game_board().move_black_number = 0;
    play("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4 e7e5 g1f3");
    EXPECT_EQ(game_board().move_white_number, 2u);
    EXPECT_EQ(game_board().move_black_number, 1u);
}

}  // namespace
}  // namespace velkoro
