// Test helpers: one-time table set-up, square lists as bitboards, and bare occupancies for slider lookups.
#pragma once

#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/geometry.h"
#include "board/position.h"
#include "board/setup.h"
#include "eval/psqt.h"
#include "protocol/startup.h"
#include "support/fen_text.h"

namespace velkoro::testing {

inline void ensure_tables() { engine_initialization(); }

// "e4" -> 28.
inline int square(const char* name) { return make_square(name[0] - 'a', name[1] - '1'); }

// "a1 b3 c2" -> the bitboard of those squares; "" -> 0.
inline bitboard squares(const char* list) {
    bitboard result = 0;
    for (const char* p = list; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        result |= 1ULL << square(p);
        p += 2;
    }
    return result;
}

// Puts a bare occupancy into POSITION (all four forms), for slider lookups without pieces.
inline void set_occupancy(bitboard occupied) {
    POSITION.occupied = occupied;
    POSITION.occupied_left90 = POSITION.occupied_left45 = POSITION.occupied_straight45 = 0;
    for (bitboard b = occupied; b; b &= b - 1) {
        int s = std::countr_zero(b);
        POSITION.occupied_left90 |= 1ULL << left90[s];
        POSITION.occupied_left45 |= 1ULL << left45[s];
        POSITION.occupied_straight45 |= 1ULL << straight45[s];
    }
}

// Piece code of a FEN letter on a square; bishops by the colour of their square.
inline int piece_of(char letter, int s) {
    bool black = letter >= 'a';
    int kind = 0;
    switch (black ? letter - 'a' + 'A' : letter) {
        case 'P':
            kind = white_pawn;
            break;
        case 'N':
            kind = white_knight;
            break;
        case 'K':
            kind = white_king;
            break;
        case 'B':
            kind = (dark_squares >> s) & 1 ? white_bishop_dark : white_bishop_light;
            break;
        case 'R':
            kind = white_rook;
            break;
        case 'Q':
            kind = white_queen;
            break;
    }
    return kind + (black ? 8 : 0);
}

// Fills the board, side, castling, en passant and fifty-move count from a FEN and runs the set-up on entry 0.
// The test fens are well formed; this is no general reader.
inline void load_fen(const std::string& fen) {
    memset(POSITION.board, 0, sizeof POSITION.board);
    memset(dynamic_initial, 0, 8 * sizeof(dynamic_record));
    DYNAMIC = dynamic_initial;
    stack_height = 0;
    size_t i = 0;
    for (int rank = 7, file = 0; i < fen.size() && fen[i] != ' '; ++i) {
        char c = fen[i];
        if (c == '/') {
            --rank, file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            int s = make_square(file++, rank);
            POSITION.board[s] = static_cast<uint8_t>(piece_of(c, s));
        }
    }
    POSITION.white_to_move = fen.compare(i, 2, " w") == 0 ? 1 : 0;
    i += 3;
    uint8_t castle = 0;
    for (; i < fen.size() && fen[i] != ' '; ++i) {
        if (fen[i] == 'K') castle |= 1;
        if (fen[i] == 'Q') castle |= 2;
        if (fen[i] == 'k') castle |= 4;
        if (fen[i] == 'q') castle |= 8;
    }
    DYNAMIC->castle = castle;
    ++i;
    DYNAMIC->en_passant = fen[i] == '-' ? 0 : static_cast<uint8_t>(square(&fen[i]));
    size_t rest = fen.find(' ', i);
    DYNAMIC->reversible = rest == std::string::npos ? 0 : static_cast<uint8_t>(atoi(fen.c_str() + rest + 1));
    STACK[0] = 0;
    bitboard_initialization();
    STACK[0] = DYNAMIC->key;
}

// "e7e8q" in the current position -> move code with the right special.
inline uint16_t parse_move(const char* text) {
    int from = square(text), to = square(text + 2);
    int kind = piece_kind(POSITION.board[from]);
    int special = special_ordinary;
    if (kind == white_king && (to - from == 2 || from - to == 2)) special = special_castling;
    if (kind == white_pawn && file_of(from) != file_of(to) && POSITION.board[to] == empty_square)
        special = special_en_passant;
    switch (text[4]) {
        case 'n':
            special = special_promote_knight;
            break;
        case 'b':
            special = special_promote_bishop;
            break;
        case 'r':
            special = special_promote_rook;
            break;
        case 'q':
            special = special_promote_queen;
            break;
    }
    return make_move(from, to, special);
}

// A move written for a position, carried to the mirrored position.
inline std::string mirror_move(const std::string& move) {
    std::string m = move;
    m[1] = static_cast<char>('9' - m[1] + '0');
    m[3] = static_cast<char>('9' - m[3] + '0');
    return m;
}

// Piece code after mirroring: colours exchanged, and a bishop changes the colour of its square.
constexpr int mirror_code(int code) {
    if (code == 0) return 0;
    int kind = piece_kind(code);
    if (kind == white_bishop_light)
        kind = white_bishop_dark;
    else if (kind == white_bishop_dark)
        kind = white_bishop_light;
    return kind + (piece_colour(code) ? 0 : 8);
}

}  // namespace velkoro::testing
