// Set-up: derived fields of the start position, the plausibility messages and their order, both colours.
#include "board/setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/fen_fixture.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "eval/material_weights.h"
#include "protocol/engine.h"
#include "protocol/uci.h"

namespace velkoro {
namespace {

using testing::ensure_tables;
using testing::load_fen;
using testing::mirror_fen;

// Loads FENs through the position set-up and checks what it derives from them: keys, material,
// castling rights, king squares and whether the position may be searched. The set-up reports
// implausible positions on standard output, so set_up captures that text and returns it, while the
// resulting state stays in game_board() for the test to inspect. The table of faulty positions
// runs twice, as written and with colours exchanged, with the expected text and rights exchanged
// as well.
constexpr const char* start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::string set_up(const std::string& fen) {
    ::testing::internal::CaptureStdout();
    load_fen(fen);
    return ::testing::internal::GetCapturedStdout();
}

TEST(Setup, StartPosition) {
    ensure_tables();
    EXPECT_EQ(set_up(start_fen), "");
    EXPECT_EQ(game_board().border_legitimate, 1);
    EXPECT_EQ(game_board().current->castle, 15);
    EXPECT_EQ(game_board().current->en_passant, 0);
    // Every count at its maximum, phase 32.
    EXPECT_EQ(game_board().current->material, (419903u << 8) + 32);
    EXPECT_EQ(game_board().current->static_score, 0);
    // Besides the pawns, the pawn key takes in the castling rights and both king squares, so a
    // king move changes it too.
    uint64_t pawns = pawn_key_constant ^ zobrist_oo[15] ^ ZOBRIST[white_king][4] ^ ZOBRIST[black_king][60];
    for (int file = 0; file < 8; ++file) pawns ^= ZOBRIST[white_pawn][8 + file] ^ ZOBRIST[black_pawn][48 + file];
    EXPECT_EQ(game_board().current->pawn_key, pawns);
    EXPECT_EQ(game_board().position.white_king_square, 4);
    EXPECT_EQ(game_board().position.black_king_square, 60);
    EXPECT_EQ(game_board().position.occupied, 0xFFFF00000000FFFFULL);
    EXPECT_EQ(game_board().current->white_attack & 0xFF0000ULL, 0xFF0000ULL);  // the attack maps exist

    // The new-game reset puts the same position on the board.
    uint64_t key = game_board().current->key;
    // The key and the board are copied out first, because the reset writes over the same global
    // state.
    uint8_t board[64];
    memcpy(board, game_board().position.board, sizeof board);
    new_game_reset();
    EXPECT_EQ(game_board().current->key, key);
    EXPECT_EQ(memcmp(game_board().position.board, board, sizeof board), 0);
}

TEST(Setup, SideToMoveChangesOnlyTheMainKey) {
    ensure_tables();
    set_up("4k3/pp6/8/8/8/8/6PP/4K2R w K - 0 1");
    uint64_t key = game_board().current->key, pawn_key = game_board().current->pawn_key;
    set_up("4k3/pp6/8/8/8/8/6PP/4K2R b K - 0 1");
    // Equality with this single number shows that the side to move enters the key once and that
    // nothing else differs between the two positions.
    EXPECT_EQ(key ^ game_board().current->key, zobrist_move_white);
    EXPECT_EQ(pawn_key, game_board().current->pawn_key);
}

// The output must match in full, so the order of several messages counts. The castle field holds
// the rights left after contradicted ones are dropped, not those in the FEN.
struct setup_case {
    const char* fen;
    const char* output;
    bool legitimate;
    int castle;
    bool outside_table;
};

// The messages of the mirrored position: colour words exchanged.
std::string mirror_output(std::string text) {
    // The swap goes through placeholders: turning white into black directly and then black into
    // white would leave only white. The two king-capture phrases come first because their wording
    // differs by more than the colour.
    const std::pair<std::string, std::string> swaps[] = {
        {"white capture re", "#1"}, {"black catture re", "#2"}, {"white", "#3"}, {"black", "#4"},
        {"#1", "black catture re"}, {"#2", "white capture re"}, {"#3", "black"}, {"#4", "white"}};
    // Each pair is repeated until its text is gone, which ends because no replacement contains the
    // text it replaces.
    for (const auto& [from, to] : swaps)
        for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    return text;
}

// 14, with only White's king side missing, becomes 11, with only Black's king side missing.
int mirror_castle(int castle) { return ((castle & 3) << 2) | ((castle >> 2) & 3); }

TEST(Setup, MessagesInOrderForBothColours) {
    ensure_tables();
    // Too many pieces of a kind is reported but stays searchable: nine queens pass silently and
    // ten give a message. Only a king that can be captured or a wrong number of kings makes the
    // position illegitimate.
    const setup_case cases[] = {
        {"4k3/8/8/8/8/8/8/NNN1K3 w - - 0 1", "", true, 0, true},
        {"4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1", "", true, 0, true},
        {"k7/8/8/8/QQQQQ3/QQQQ4/8/7K b - - 0 1", "", true, 0, true},
        {"k7/8/8/8/QQQQQ3/QQQQQ3/8/7K b - - 0 1", "error positional: queen white > 9\n", true, 0, true},
        {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", "error positional: pawn white > 8\n", true, 0, false},
        {"4k3/8/8/8/8/NNNNNNNN/NNNNNNNN/4K3 w - - 0 1",
         "error positional: knight white > 10\nerror positional: piece white > 16\n", true, 0, true},
        // Rights that the board contradicts are reported once and dropped.
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", "error positional: castle illegale\n", true, 14, false},
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", "error positional: castle illegale\n", true, 12, false},
        {"P3k3/8/8/8/8/8/8/4K3 w K - 0 1",
         "error positional: pawn rank one or eight\nerror positional: castle illegale\n", true, 0, false},
        // The side to move could take the king: reported, and not searchable.
        {"4k3/8/8/8/8/8/8/4RK2 w - - 0 1", "error positional: white capture re\n", false, 0, false},
        {"4k3/8/8/8/8/8/8/5K2 w - - 0 1", "", true, 0, false},
        // Wrong king counts: reported, and not searchable.
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", "error positional: king white != 1\n", false, 0, false},
        {"k3k3/8/8/8/8/8/8/4K3 w - - 0 1", "error positional: king black != 1\n", false, 0, false},
    };
    for (const setup_case& c : cases) {
        for (bool mirrored : {false, true}) {
            std::string fen = mirrored ? mirror_fen(c.fen) : c.fen;
            std::string expected = mirrored ? mirror_output(c.output) : c.output;
            EXPECT_EQ(set_up(fen), expected) << fen;
            EXPECT_EQ(game_board().border_legitimate, c.legitimate ? 1 : 0) << fen;
            EXPECT_EQ(game_board().current->castle, mirrored ? mirror_castle(c.castle) : c.castle) << fen;
            // The flag is reduced to a yes or no, so the rest of the material word is not compared
            // here.
            EXPECT_EQ((game_board().current->material & material_outside_table) != 0, c.outside_table) << fen;
        }
    }
}

}  // namespace
}  // namespace velkoro
