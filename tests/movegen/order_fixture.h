// Test support for move ordering: a board built straight from FEN, mirrored boards, moves played on the board
// array alone, and positions from random games.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/position.h"
#include "movegen/generators.h"
#include "protocol/engine.h"
#include "support/fen_board.h"

namespace order_fixture {

using namespace velkoro;

// Board, side to move, castling rights and en passant square, taken as written.
using fen_state = velkoro::testing::fen_fields;

inline void tables_once() { velkoro::testing::start_engine(); }

inline int bishop_code(int colour_offset, int square) {
    return colour_offset + (((dark_squares >> square) & 1) ? white_bishop_dark : white_bishop_light);
}

inline fen_state parse_fen(const std::string& fen) { return velkoro::testing::fields_of(fen); }

// Placement and side to move, for failure messages.
inline std::string to_fen(const fen_state& s) {
    static constexpr char letters[] = ".PNKBBRQ.pnkbbrq";
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int gap = 0;
        for (int file = 0; file < 8; ++file) {
            const int p = s.board[make_square(file, rank)];
            if (!p) {
                ++gap;
                continue;
            }
            if (gap) fen += static_cast<char>('0' + gap), gap = 0;
            fen += letters[p];
        }
        if (gap) fen += static_cast<char>('0' + gap);
        if (rank) fen += '/';
    }
    return fen + (s.white_to_move ? " w" : " b");
}

// Ranks reversed and colours exchanged.
inline fen_state mirror(const fen_state& s) {
    fen_state m;
    for (int sq = 0; sq < 64; ++sq) {
        m.board[sq ^ 56] = static_cast<uint8_t>(velkoro::testing::mirror_code(s.board[sq]));
    }
    m.white_to_move = !s.white_to_move;
    m.castle = static_cast<uint8_t>(((s.castle & 3) << 2) | ((s.castle >> 2) & 3));
    m.en_passant = s.en_passant ? static_cast<uint8_t>(s.en_passant ^ 56) : 0;
    return m;
}
inline uint32_t mirror_move(uint32_t move) { return velkoro::testing::mirror_squares(move); }

// Puts the state into game_board().position and a clean current record after a zeroed one, then fills the attack maps.
inline void load(const fen_state& s) {
    velkoro::testing::place_fields(s);
    mobility(game_board());
}

inline fen_state load_fen(const std::string& fen) {
    const fen_state s = parse_fen(fen);
    load(s);
    return s;
}

// The state after a pseudo-legal move, worked out on the board array alone.
inline fen_state play(const fen_state& s, uint32_t move) {
    fen_state n = s;
    const int from = move_from(move), to = move_to(move), special = move_special_of(move);
    const int piece = s.board[from];
    const int colour = piece & 8;
    n.board[from] = 0;
    n.board[to] = static_cast<uint8_t>(piece);
    n.en_passant = 0;
    if (special == special_en_passant) n.board[to ^ 8] = 0;
    if (special >= special_promote_knight) {
        static constexpr int kinds[8] = {0, 0, 0, 0, white_knight, 0, white_rook, white_queen};
        n.board[to] =
            static_cast<uint8_t>(special == special_promote_bishop ? bishop_code(colour, to) : colour + kinds[special]);
    }
    if (special == special_castling) {
        const int base = to & 56;
        if ((to & 7) == 6) {
            n.board[base + 5] = n.board[base + 7];
            n.board[base + 7] = 0;
        }
        if ((to & 7) == 2) {
            n.board[base + 3] = n.board[base];
            n.board[base] = 0;
        }
    }
    if (piece_kind(piece) == white_pawn && (from ^ to) == 16) {
        // Only set when a pawn of theirs can take, as the engine does.
        const int pass = (from + to) / 2;
        const int enemy_pawn = (colour ^ 8) + white_pawn;
        if ((file_of(to) > 0 && s.board[to - 1] == enemy_pawn) || (file_of(to) < 7 && s.board[to + 1] == enemy_pawn))
            n.en_passant = static_cast<uint8_t>(pass);
    }
    static constexpr uint8_t keeps[64] = {13, 15, 15, 15, 12, 15, 15, 14, 15, 15, 15, 15, 15, 15, 15, 15,
                                          15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
                                          15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
                                          15, 15, 15, 15, 15, 15, 15, 15, 7,  15, 15, 15, 3,  15, 15, 11};
    n.castle = static_cast<uint8_t>(s.castle & keeps[from] & keeps[to]);
    n.white_to_move = !s.white_to_move;
    return n;
}

// Whether the side to move in the loaded position is in check.
inline bool in_check() {
    return game_board().position.white_to_move ? game_board().current->white_in_check != 0
                                               : game_board().current->black_in_check != 0;
}

// Whether the side that just moved left its king attacked (valid after load of the new state).
inline bool mover_in_check() {
    return game_board().position.white_to_move ? game_board().current->black_in_check != 0
                                               : game_board().current->white_in_check != 0;
}

// Pseudo-legal moves of the loaded position from the engine's generators.
inline std::vector<uint32_t> generated_moves() {
    move_entry list[move_list_any_size];
    move_entry* end = list;
    const bool white = game_board().position.white_to_move;
    if (in_check()) {
        end = white ? evasion_white(game_board(), list, ~bitboard{0}) : evasion_black(game_board(), list, ~bitboard{0});
    } else {
        end = white ? capture_white(game_board(), list, game_board().position.bitboard[8])
                    : capture_black(game_board(), list, game_board().position.bitboard[0]);
        end = white ? ordinary_white(game_board(), engine_worker().moves, end)
                    : ordinary_black(game_board(), engine_worker().moves, end);
    }
    std::vector<uint32_t> moves;
    for (move_entry* w = list; w != end; ++w) moves.push_back(*w & move_code_mask);
    return moves;
}

inline std::vector<uint32_t> legal_moves(const fen_state& s) {
    load(s);
    std::vector<uint32_t> legal;
    for (uint32_t m : generated_moves()) {
        load(play(s, m));
        if (!mover_in_check()) legal.push_back(m);
    }
    load(s);
    return legal;
}

// Positions met in random games from the start position, the start position included.
inline std::vector<fen_state> random_positions(int count, uint32_t seed) {
    std::mt19937 random(seed);
    const fen_state start = parse_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    std::vector<fen_state> positions;
    fen_state s = start;
    int ply = 0;
    while (static_cast<int>(positions.size()) < count) {
        positions.push_back(s);
        const std::vector<uint32_t> moves = legal_moves(s);
        if (moves.empty() || ply > 160) {
            s = start;
            ply = 0;
            continue;
        }
        s = play(s, moves[random() % moves.size()]);
        ++ply;
    }
    return positions;
}

}  // namespace order_fixture
