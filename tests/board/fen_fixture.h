// Test helpers: one-time table set-up, square lists as bitboards, and bare occupancies for slider lookups.
#pragma once

#include <bit>
#include <string>

#include "board/geometry.h"
#include "board/position.h"
#include "protocol/engine.h"
#include "support/fen_board.h"
#include "support/fen_text.h"

namespace velkoro::testing {

inline void ensure_tables() { start_engine(); }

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

// Puts a bare occupancy into game_board().position (all four forms), for slider lookups without pieces.
inline void set_occupancy(bitboard occupied) {
    game_board().position.occupied = occupied;
    game_board().position.occupied_left90 = game_board().position.occupied_left45 =
        game_board().position.occupied_straight45 = 0;
    for (bitboard b = occupied; b; b &= b - 1) {
        int s = std::countr_zero(b);
        game_board().position.occupied_left90 |= 1ULL << left90[s];
        game_board().position.occupied_left45 |= 1ULL << left45[s];
        game_board().position.occupied_straight45 |= 1ULL << straight45[s];
    }
}

// The FEN's position as the position command sets it up, on entry 0 with its key on the repetition stack.
inline void load_fen(const std::string& fen) {
    read_fen(fen);
    game_board().stack[0] = game_board().current->key;
}

// "e7e8q" in the current position -> move code with the right special.
inline uint16_t parse_move(const char* text) {
    int from = square(text), to = square(text + 2);
    int kind = piece_kind(game_board().position.board[from]);
    int special = special_ordinary;
    if (kind == white_king && (to - from == 2 || from - to == 2)) special = special_castling;
    if (kind == white_pawn && file_of(from) != file_of(to) && game_board().position.board[to] == empty_square)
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

}  // namespace velkoro::testing
