// Test positions from FEN: through the engine's own reader, or taken as written where a test needs a board
// the reader would refuse or change.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "board/geometry.h"
#include "board/position.h"
#include "board/setup.h"
#include "board/types.h"
#include "board/zobrist.h"
#include "eval/material_weights.h"
#include "eval/network_state.h"
#include "eval/psqt.h"
#include "protocol/engine.h"
#include "protocol/fen.h"
#include "protocol/startup.h"

namespace velkoro {

// The engine's tables changed as the protocol changes them, with its worker's view of them kept up to date.
inline void table_clear() {
    engine_shared().table.clear();
    engine_worker().table = engine_shared().table.view();
}
inline void table_year_increase() {
    engine_shared().table.year_increase();
    engine_worker().table = engine_shared().table.view();
}
// The age of the next search brought to `years` by ageing the tables search after search.
inline void table_ages_to(int64_t years) {
    while (engine_shared().table.view().YEARS != years) engine_shared().table.year_increase();
    engine_worker().table = engine_shared().table.view();
}
inline bool table_resize_to(int64_t megabytes) {
    const bool resized = engine_shared().table.resize(megabytes);
    engine_worker().table = engine_shared().table.view();
    return resized;
}

}  // namespace velkoro

namespace velkoro::testing {

// The tables the engine builds at start-up; only the first call builds them. The unit tests evaluate with the
// terms, as with Use Network off; a test of the network switches it on itself.
inline void start_engine() {
    static const bool started = [] {
        engine_initialization();
        network_active = false;
        return true;
    }();
    (void)started;
}

// UCI_Chess960 on for the life of the object, off again after it, so no other test meets the mode.
struct chess960_mode {
    chess960_mode() {
        start_engine();  // its option defaults would turn the mode off again
        chess960 = true;
    }
    ~chess960_mode() { chess960 = false; }
    chess960_mode(const chess960_mode&) = delete;
    chess960_mode& operator=(const chess960_mode&) = delete;
};

// The position as "position fen" sets it up: on dynamic_initial[0], through set-up's checks, with the attack
// maps and the full evaluation.
inline void read_fen(const std::string& fen) {
    start_engine();
    law_fen(game_board(), fen.c_str());
}

// As read_fen, with the position's record moved to dynamic_initial[1] after a zeroed one, for code that reads
// the record before the current one.
inline void read_fen_after_zero_parent(const std::string& fen) {
    read_fen(fen);
    game_board().record_copy(0, 1);
    memset(&game_board().dynamic_initial[0], 0, sizeof(dynamic_record));
    game_board().current = game_board().dynamic_initial + 1;
}

// Piece code of a FEN letter on a square, bishops by the colour of their square; 0 for anything else.
inline uint8_t piece_of_letter(char letter, int square) {
    const int own = letter >= 'a' ? 8 : 0;
    const bool dark = (dark_squares >> square) & 1;
    switch (letter | 0x20) {
        case 'p':
            return static_cast<uint8_t>(own + white_pawn);
        case 'n':
            return static_cast<uint8_t>(own + white_knight);
        case 'k':
            return static_cast<uint8_t>(own + white_king);
        case 'b':
            return static_cast<uint8_t>(own + (dark ? white_bishop_dark : white_bishop_light));
        case 'r':
            return static_cast<uint8_t>(own + white_rook);
        case 'q':
            return static_cast<uint8_t>(own + white_queen);
    }
    return 0;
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

// A move code carried to the mirrored position: both squares change rank, the rest of the word stays.
constexpr uint32_t mirror_squares(uint32_t move) { return move ^ ((56u << 6) | 56u); }

// The fields of a FEN taken as written: each castling letter gives its right whatever the board says, and the
// en passant field is the square named. Missing fields: White to move, no rights, no square, count 0.
struct fen_fields {
    uint8_t board[64] = {};
    bool white_to_move = true;
    uint8_t castle = 0;
    uint8_t en_passant = 0;
    int reversible = 0;
};

// The test fens are well formed; this is no general reader.
inline fen_fields fields_of(const std::string& fen) {
    fen_fields f;
    std::istringstream in(fen);
    std::string placement, side = "w", castling = "-", passant = "-";
    in >> placement >> side >> castling >> passant >> f.reversible;
    int rank = 7, file = 0;
    for (char c : placement) {
        if (c == '/') {
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            const int s = make_square(file++, rank);
            f.board[s] = piece_of_letter(c, s);
        }
    }
    f.white_to_move = side != "b";
    for (char c : castling) f.castle |= c == 'K' ? 1 : c == 'Q' ? 2 : c == 'k' ? 4 : c == 'q' ? 8 : 0;
    if (passant.size() >= 2 && passant != "-")
        f.en_passant = static_cast<uint8_t>(make_square(passant[0] - 'a', passant[1] - '1'));
    return f;
}

// Puts the fields on the board as the current record, dynamic_initial[1] after a zeroed one, and derives what
// set-up derives (bitboards, king squares, material, static score, keys) without its checks, so that castling
// rights the board contradicts stay; no attack maps, no evaluation.
inline void place_fields(const fen_fields& f) {
    start_engine();
    memset(&game_board().position, 0, sizeof game_board().position);
    castling_geometry_standard(game_board().position);
    memset(game_board().dynamic_initial, 0, 4 * sizeof(dynamic_record));
    game_board().current = game_board().dynamic_initial + 1;
    dynamic_record* d = game_board().current;
    d->castle = f.castle;
    d->en_passant = f.en_passant;
    d->reversible = static_cast<uint8_t>(f.reversible);
    game_board().position.white_to_move = f.white_to_move;
    uint64_t key = 0, pawn_key = 0;
    for (int s = 0; s < 64; ++s) {
        const int p = f.board[s];
        game_board().position.board[s] = static_cast<uint8_t>(p);
        if (!p) continue;
        d->static_score += static_value[p][s];
        key ^= ZOBRIST[p][s];
        if (p == white_pawn || p == black_pawn) pawn_key ^= ZOBRIST[p][s];
        d->material += value_material_[p];
        game_board().position.bitboard[p] |= 1ULL << s;
        game_board().position.bitboard[p & 8] |= 1ULL << s;
        game_board().position.occupied_left90 |= 1ULL << left90[s];
        game_board().position.occupied_left45 |= 1ULL << left45[s];
        game_board().position.occupied_straight45 |= 1ULL << straight45[s];
    }
    game_board().position.occupied =
        game_board().position.bitboard[white_occupancy] | game_board().position.bitboard[black_occupancy];
    const bitboard* b = game_board().position.bitboard;
    for (int own : {0, 8})
        if (std::popcount(b[own + white_queen]) > 1 || std::popcount(b[own + white_rook]) > 2 ||
            std::popcount(b[own + white_bishop_light]) > 1 || std::popcount(b[own + white_bishop_dark]) > 1 ||
            std::popcount(b[own + white_knight]) > 2)
            d->material |= material_outside_table;
    game_board().position.white_king_square = static_cast<uint8_t>(std::countr_zero(b[white_king]) & 63);
    game_board().position.black_king_square = static_cast<uint8_t>(std::countr_zero(b[black_king]) & 63);
    key ^= zobrist_oo[d->castle];
    if (d->en_passant) key ^= zobrist_ep[d->en_passant & 7];
    d->pawn_key = pawn_key ^ zobrist_oo[d->castle] ^ pawn_key_constant ^
                  ZOBRIST[white_king][game_board().position.white_king_square] ^
                  ZOBRIST[black_king][game_board().position.black_king_square];
    if (game_board().position.white_to_move) key ^= zobrist_move_white;
    d->key = key;
}

inline void place_fen(const std::string& fen) { place_fields(fields_of(fen)); }

}  // namespace velkoro::testing
