// Test helpers for the evaluation: table set-up, FEN positions on the board, colour mirroring of a FEN.
#pragma once

#include <bit>
#include <cctype>
#include <cstring>
#include <sstream>
#include <string>

#include "board/geometry.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "eval/king_pawn_table.h"
#include "eval/material.h"
#include "eval/material_weights.h"
#include "eval/pawn.h"
#include "eval/psqt.h"
#include "protocol/startup.h"
#include "support/fen_text.h"

namespace velkoro::testing {

inline void ensure_eval_tables() { engine_initialization(); }

inline int piece_from_letter(char c, int square) {
    const int own = std::isupper(static_cast<unsigned char>(c)) ? 0 : 8;
    const bool dark = (dark_squares >> square) & 1;
    switch (std::tolower(static_cast<unsigned char>(c))) {
        case 'p': return own + white_pawn;
        case 'n': return own + white_knight;
        case 'k': return own + white_king;
        case 'b': return own + (dark ? white_bishop_dark : white_bishop_light);
        case 'r': return own + white_rook;
        case 'q': return own + white_queen;
    }
    return 0;
}

// Derives everything set-up derives from board, side, castling, en passant and the fifty-move counter.
inline void derive_position() {
    dynamic_record* d = DYNAMIC;
    memset(POSITION.bitboard, 0, sizeof POSITION.bitboard);
    POSITION.occupied_left90 = POSITION.occupied_left45 = POSITION.occupied_straight45 = 0;
    uint64_t key = 0, pawn_key = 0;
    d->material = 0;
    d->static_score = 0;
    for (int s = 0; s < 64; ++s) {
        const int p = POSITION.board[s];
        if (!p) continue;
        d->static_score += static_value[p][s];
        key ^= ZOBRIST[p][s];
        if (p == white_pawn || p == black_pawn) pawn_key ^= ZOBRIST[p][s];
        d->material += value_material_[p];
        POSITION.bitboard[p] |= 1ULL << s;
        POSITION.bitboard[p & 8] |= 1ULL << s;
        POSITION.occupied_left90 |= 1ULL << left90[s];
        POSITION.occupied_left45 |= 1ULL << left45[s];
        POSITION.occupied_straight45 |= 1ULL << straight45[s];
    }
    POSITION.occupied = POSITION.bitboard[0] | POSITION.bitboard[8];
    const bitboard* b = POSITION.bitboard;
    for (int own : {0, 8})
        if (std::popcount(b[own + 7]) > 1 || std::popcount(b[own + 6]) > 2 || std::popcount(b[own + 4]) > 1 ||
            std::popcount(b[own + 5]) > 1 || std::popcount(b[own + 2]) > 2)
            d->material |= material_outside_table;
    POSITION.white_king_square = static_cast<uint8_t>(std::countr_zero(b[white_king]));
    POSITION.black_king_square = static_cast<uint8_t>(std::countr_zero(b[black_king]));
    key ^= zobrist_oo[d->castle];
    if (d->en_passant) key ^= zobrist_ep[d->en_passant & 7];
    d->pawn_key = pawn_key ^ zobrist_oo[d->castle] ^ pawn_key_constant ^ ZOBRIST[white_king][POSITION.white_king_square] ^
                  ZOBRIST[black_king][POSITION.black_king_square];
    if (POSITION.white_to_move) key ^= zobrist_move_white;
    d->key = key;
}

// Puts a FEN position on the board as the current record, after a zeroed previous record.
inline void put_fen(const std::string& fen) {
    ensure_eval_tables();
    std::istringstream in(fen);
    std::string placement, side = "w", castling = "-", passant = "-";
    int reversible = 0;
    in >> placement >> side >> castling >> passant >> reversible;
    memset(&POSITION, 0, sizeof POSITION);
    memset(dynamic_initial, 0, 4 * sizeof(dynamic_record));
    DYNAMIC = dynamic_initial + 1;
    int rank = 7, file = 0;
    for (char c : placement) {
        if (c == '/') {
            --rank;
            file = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            file += c - '0';
        } else {
            const int s = make_square(file, rank);
            POSITION.board[s] = static_cast<uint8_t>(piece_from_letter(c, s));
            ++file;
        }
    }
    POSITION.white_to_move = side == "w";
    uint8_t castle = 0;
    for (char c : castling) castle |= c == 'K' ? 1 : c == 'Q' ? 2 : c == 'k' ? 4 : c == 'q' ? 8 : 0;
    DYNAMIC->castle = castle;
    DYNAMIC->en_passant = passant == "-" ? 0 : static_cast<uint8_t>(make_square(passant[0] - 'a', passant[1] - '1'));
    DYNAMIC->reversible = static_cast<uint8_t>(reversible);
    derive_position();
}


}  // namespace velkoro::testing
